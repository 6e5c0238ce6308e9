#pragma once

#include <string>

namespace OrletTest {

// Sets or clears the immutable attribute of a file or folder; false when this file system or
// process cannot.
bool setImmutable(const std::string& path, bool on);

} // namespace OrletTest
