#pragma once

#include <cstdint>

namespace VeltraneOrlet {

// Which of a series of requests is the newest: every request takes the next number. Used on one
// thread, two ways: what a request brings back applies only while its number is still the
// newest; or, where requests wait for the one running (the two lists the model refreshes, Large &
// Old and Tidy), what it brings back is kept, and the work runs once more when a newer request came
// in the meantime.
class Latest {
public:
    using Number = std::uint64_t;

    // A new request: a number above every number given before.
    Number next() { return ++newest_; }
    bool isNewest(Number number) const { return number == newest_; }

private:
    Number newest_ = 0;
};

} // namespace VeltraneOrlet
