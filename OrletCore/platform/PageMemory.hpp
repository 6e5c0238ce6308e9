#pragma once

#include <cstddef>

namespace OrletCore::platform {

// Memory taken straight from the system in whole pages, outside the heap, so that releasing it
// gives it back to the system at once. A page counts as resident only once it is written.
// Mapping stops the process when the system has no memory left.
std::byte* mapPages(std::size_t bytes);
void unmapPages(std::byte* pages, std::size_t bytes);

// Gives the memory of the whole pages within a range back to the system and leaves them mapped,
// reading as zero. Unlike unmapping, this takes the address space's lock only to read, so several
// threads can give memory back side by side; unmapping a range emptied this way is then cheap.
void discardPages(std::byte* memory, std::size_t bytes);

// The memory one page table maps. Work on the pages of one such span takes turns on that table's
// lock, so threads that work on pages side by side should each take spans of their own.
constexpr std::size_t pageTableSpan = std::size_t{1} << 21;

} // namespace OrletCore::platform
