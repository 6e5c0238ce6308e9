#pragma once

#include <cstddef>

namespace OrletCore::platform {

// Memory taken straight from the system in whole pages, outside the heap, so that releasing it
// gives it back to the system at once. A page counts as resident only once it is written.
// Mapping stops the process when the system has no memory left.
std::byte* mapPages(std::size_t bytes);
void unmapPages(std::byte* pages, std::size_t bytes);

class ParallelTeam;

// Writes a zero into every page of freshly allocated memory, on the team's threads. The first
// write to a page costs a fault, and faults are taken much faster side by side than one after the
// other, so a large buffer that one thread is about to fill is faulted in this way first.
void prefaultPages(std::byte* memory, std::size_t bytes, ParallelTeam& team);

} // namespace OrletCore::platform
