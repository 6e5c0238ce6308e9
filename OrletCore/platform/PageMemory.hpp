#pragma once

#include <cstddef>
#include <vector>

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

// Mapped pages whose values nobody reads any more, kept to be moved under memory that is about to
// be written for the first time. Moving a resident page's mapping costs a small part of what
// faulting in a fresh page does (the system finds, zeroes and maps a page per fault), so memory
// that is filled as other memory is given back reuses the given-back pages. What is not used is
// unmapped at the end.
class SparePages {
public:
    SparePages() = default;
    SparePages(const SparePages&) = delete;
    SparePages& operator=(const SparePages&) = delete;
    SparePages(SparePages&& other) noexcept;
    SparePages& operator=(SparePages&& other) noexcept;
    ~SparePages() { release(); }

    // Takes a mapping of whole pages made by `mapPages`, of which the first `written` bytes have
    // been written (and so are resident); only those are moved elsewhere.
    void add(std::byte* pages, std::size_t bytes, std::size_t written);
    // Moves spare pages under the whole pages within a range of this process's mapped memory,
    // whose values are all unset, as far as the spare pages go. The range's bytes are unset
    // afterwards too, and every page of it stays writable.
    void placeUnder(std::byte* memory, std::size_t bytes);
    // The written bytes not yet moved.
    std::size_t bytes() const { return bytes_; }
    // Unmaps every spare page, and what is left of the mappings whose written pages were moved.
    void release();

private:
    struct Mapping {
        std::byte* pages;
        std::size_t bytes;
        std::size_t written; // whole pages
    };
    std::vector<Mapping> spare_, rest_;
    std::size_t bytes_ = 0;
};

} // namespace OrletCore::platform
