#pragma once

#include <chrono>
#include <thread>

namespace OrletTest {

// Waits until the clock has begun its next whole second, and the file system's coarser clock has
// followed. A journal entry's time holds whole seconds, and put back takes an item born within
// the second of its entry for another file: a test that puts back what it has just made moves it
// to the Trash only after this.
inline void waitForTheNextSecond()
{
    using namespace std::chrono;
    std::this_thread::sleep_until(floor<seconds>(system_clock::now()) + seconds(1) + milliseconds(50));
}

} // namespace OrletTest
