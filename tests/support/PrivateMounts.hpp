#pragma once

#include <cstddef>
#include <string>

namespace OrletTest {

// True when a child process can get a mount namespace of its own here (root, or a user namespace
// that allows it); tests that mount skip otherwise.
bool canMakePrivateMounts();

// Moves the calling process into a mount namespace of its own, whose mounts no other process
// sees and which go when it ends. For death-test children, which then mount what they need.
bool enterPrivateMounts();

// Mounts an empty tmpfs of `bytes` bytes at the folder: a small file system to fill up.
bool mountSmallTmpfs(const std::string& folder, std::size_t bytes);

} // namespace OrletTest
