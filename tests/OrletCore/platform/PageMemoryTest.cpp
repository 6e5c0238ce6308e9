#include "OrletCore/platform/PageMemory.hpp"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <utility>

namespace {
using namespace OrletCore::platform;

// Only the whole pages inside the range read as zero afterwards; the bytes around them, in the
// pages the range only partly covers, keep their values, and the memory stays writable.
TEST(DiscardPages, ZeroesOnlyTheWholePagesWithinTheRange)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::size_t pages = 6;
    struct Case {
        std::size_t from;
        std::size_t bytes;
        std::size_t firstZeroed; // whole pages
        std::size_t zeroed;
    };
    const Case cases[] = {
        {0, pages * page, 0, pages},          // every page
        {page, 2 * page, 1, 2},               // aligned inside
        {1, 3 * page, 1, 2},                  // a ragged start loses its first page
        {page, 3 * page - 1, 1, 2},           // a ragged end loses its last page
        {page - 1, 2 * page + 2, 1, 2},       // ragged at both ends
        {page + 10, page - 20, 0, 0},         // inside one page: nothing
        {2 * page, 0, 0, 0},                  // empty
    };
    for (const Case& c : cases) {
        std::byte* const memory = mapPages(pages * page);
        std::memset(memory, 0xAB, pages * page);
        discardPages(memory + c.from, c.bytes);
        for (std::size_t at = 0; at < pages * page; ++at) {
            const bool zeroed = at >= c.firstZeroed * page && at < (c.firstZeroed + c.zeroed) * page;
            ASSERT_EQ(memory[at], zeroed ? std::byte{0} : std::byte{0xAB}) << "byte " << at << " after " << c.from << "+" << c.bytes;
        }
        std::memset(memory, 0x11, pages * page);
        EXPECT_EQ(memory[c.firstZeroed * page], std::byte{0x11});
        unmapPages(memory, pages * page);
    }
}

// Spare pages are moved, with what they hold, under the whole pages of a range only: the bytes
// around them keep their values, a spare mapping larger than the range is split and its written
// rest serves the next range, and the pages it never wrote are not moved.
TEST(SparePages, MoveUnderWholePagesOnlyAndServeSeveralRanges)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    SparePages spare;
    std::byte* const first = mapPages(4 * page);
    std::memset(first, 0xC1, 3 * page); // the fourth page is never written
    spare.add(first, 4 * page, 3 * page - 10);
    std::byte* const second = mapPages(2 * page);
    std::memset(second, 0xC2, 2 * page);
    spare.add(second, 2 * page, 2 * page);
    EXPECT_EQ(spare.bytes(), 5 * page);

    constexpr std::size_t pages = 8;
    std::byte* const memory = mapPages(pages * page);
    std::memset(memory, 0xAB, pages * page);
    // From the middle of page 0 to the middle of page 4: pages 1 to 3 come from the last spare
    // mapping added first, then from the other.
    spare.placeUnder(memory + page / 2, 4 * page);
    const auto expect = [&](std::size_t p, std::byte value) {
        for (std::size_t at = p * page; at < (p + 1) * page; ++at)
            ASSERT_EQ(memory[at], value) << "page " << p << " byte " << at - p * page;
    };
    expect(0, std::byte{0xAB});
    expect(1, std::byte{0xC2});
    expect(2, std::byte{0xC2});
    expect(3, std::byte{0xC1});
    expect(4, std::byte{0xAB});
    EXPECT_EQ(spare.bytes(), 2 * page);

    // The written rest of the first mapping, two pages; its unwritten page is not moved.
    spare.placeUnder(memory + 4 * page, 4 * page);
    expect(4, std::byte{0xC1});
    expect(5, std::byte{0xC1});
    expect(6, std::byte{0xAB});
    expect(7, std::byte{0xAB});
    EXPECT_EQ(spare.bytes(), 0u);
    spare.placeUnder(memory, pages * page); // nothing left: the range stays as it is
    expect(0, std::byte{0xAB});

    std::memset(memory, 0x11, pages * page); // every page stays writable
    for (std::size_t p = 0; p < pages; ++p) expect(p, std::byte{0x11});
    unmapPages(memory, pages * page);
    SparePages moved = std::move(spare);
    moved.release();
}

// Giving the spare pages back unmaps every mapping held, whether spare, never written, or left over
// after its written pages moved, and also when several lie side by side and go in one unmapping.
TEST(SparePages, ReleaseUnmapsEveryMappingHeld)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto anyMapped = [&](std::byte* at, std::size_t pages) {
        for (std::size_t p = 0; p < pages; ++p)
            if (::msync(at + p * page, page, MS_ASYNC) == 0) return true;
        return false;
    };
    std::byte* const sideBySide = mapPages(6 * page); // three mappings of two pages each
    std::memset(sideBySide, 0xC1, 6 * page);
    std::byte* const alone = mapPages(3 * page);
    std::memset(alone, 0xC2, page);
    std::byte* const unwritten = mapPages(2 * page);

    SparePages spare;
    spare.add(sideBySide + 4 * page, 2 * page, 2 * page);
    spare.add(alone, 3 * page, page);
    spare.add(sideBySide, 2 * page, page);
    spare.add(unwritten, 2 * page, 0);
    spare.add(sideBySide + 2 * page, 2 * page, 2 * page);
    std::byte* const memory = mapPages(page);
    spare.placeUnder(memory, page); // one page moves away: what is left of its mapping stays held
    spare.release();
    EXPECT_EQ(spare.bytes(), 0u);
    EXPECT_FALSE(anyMapped(sideBySide, 6));
    EXPECT_FALSE(anyMapped(alone, 3));
    EXPECT_FALSE(anyMapped(unwritten, 2));
    EXPECT_TRUE(anyMapped(memory, 1)); // the page moved in belongs to the range now
    unmapPages(memory, page);
}

} // namespace
