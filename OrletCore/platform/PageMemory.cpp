/*
 * Hands out anonymous page mappings and recycles written pages by moving their mappings instead of
 * copying bytes. SparePages keeps mappings with written pages in spare_ and those with none left
 * in rest_; placeUnder takes from the back of spare_ and passes used-up mappings on to rest_, and
 * release unmaps both lists. bytes_ is the sum of the written sizes in spare_, so a change to that
 * list must adjust it too.
 */
#include "OrletCore/platform/PageMemory.hpp"

#include "OrletCore/support/Check.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace OrletCore::platform {

std::byte* mapPages(std::size_t bytes)
{
    void* const pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ORLET_CHECK(pages != MAP_FAILED, "out of memory for mapped pages");
    return static_cast<std::byte*>(pages);
}

void unmapPages(std::byte* pages, std::size_t bytes)
{
    if (pages != nullptr) ::munmap(pages, bytes);
}

namespace {

// The whole pages within a range, as [first, end).
struct WholePages {
    std::uintptr_t first;
    std::uintptr_t end;
};

std::uintptr_t pageBytes()
{
    static const auto bytes = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return bytes;
}

WholePages wholePagesWithin(std::byte* memory, std::size_t bytes)
{
    const std::uintptr_t page = pageBytes();
    const auto at = reinterpret_cast<std::uintptr_t>(memory);
    // The start rounds up and the end rounds down, which needs a power-of-two page size. With
    // 4096-byte pages, 0x3000 bytes at 0x1100 give [0x2000, 0x4000); 0x200 bytes there give first
    // 0x2000 above end 0x1000, so callers must test first < end before they subtract.
    return {(at + page - 1) & ~(page - 1), (at + bytes) & ~(page - 1)};
}

} // namespace

void discardPages(std::byte* memory, std::size_t bytes)
{
    const WholePages pages = wholePagesWithin(memory, bytes);
    if (pages.first < pages.end) ::madvise(reinterpret_cast<void*>(pages.first), pages.end - pages.first, MADV_DONTNEED);
}

SparePages::SparePages(SparePages&& other) noexcept
    : spare_(std::exchange(other.spare_, {})), rest_(std::exchange(other.rest_, {})),
      bytes_(std::exchange(other.bytes_, 0))
{
}

SparePages& SparePages::operator=(SparePages&& other) noexcept
{
    if (this != &other) {
        // This object's own mappings must go first, since overwriting the lists would lose their
        // addresses.
        release();
        spare_ = std::exchange(other.spare_, {});
        rest_ = std::exchange(other.rest_, {});
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

void SparePages::add(std::byte* pages, std::size_t bytes, std::size_t written)
{
    if (pages == nullptr || bytes == 0) return;
    // With 4096-byte pages, 5000 written bytes become 8192, since a partly written page is
    // resident as a whole.
    written = std::min(bytes, (written + pageBytes() - 1) / pageBytes() * pageBytes()); // whole pages
    if (written == 0) {
        rest_.push_back({pages, bytes, 0});
        return;
    }
    spare_.push_back({pages, bytes, written});
    bytes_ += written;
}

void SparePages::placeUnder(std::byte* memory, std::size_t bytes)
{
    const WholePages pages = wholePagesWithin(memory, bytes);
    for (std::uintptr_t at = pages.first; at < pages.end && !spare_.empty();) {
        Mapping& spare = spare_.back();
        const std::size_t moved = std::min<std::size_t>(spare.written, pages.end - at);
        void* const to = reinterpret_cast<void*>(at);
        // The pages that were there are unmapped as the spare ones take their place; should the
        // system refuse, they stay as they were and are faulted in as they are written.
        if (::mremap(spare.pages, moved, moved, MREMAP_MAYMOVE | MREMAP_FIXED, to) != to) return;
        at += moved;
        bytes_ -= moved;
        // The moved addresses no longer belong to this mapping; left in it, they would let release
        // unmap whatever is mapped there later.
        spare.pages += moved;
        spare.bytes -= moved;
        spare.written -= moved;
        // Written bytes remain only when the range is full, so the loop ends here and the next
        // call goes on with this mapping.
        if (spare.written > 0) continue;
        if (spare.bytes > 0) rest_.push_back(spare);
        spare_.pop_back();
    }
}

void SparePages::release()
{
    // Mappings that lie side by side are unmapped together: each unmapping interrupts every
    // processor that runs this process.
    std::vector<Mapping> all = std::exchange(spare_, {});
    all.insert(all.end(), rest_.begin(), rest_.end());
    rest_.clear();
    std::sort(all.begin(), all.end(), [](const Mapping& a, const Mapping& b) { return a.pages < b.pages; });
    for (std::size_t k = 0; k < all.size();) {
        std::byte* const first = all[k].pages;
        std::byte* end = first + all[k].bytes;
        for (++k; k < all.size() && all[k].pages == end; ++k) end += all[k].bytes;
        unmapPages(first, static_cast<std::size_t>(end - first));
    }
    bytes_ = 0;
}

} // namespace OrletCore::platform
