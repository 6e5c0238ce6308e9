#include "OrletCore/platform/PageMemory.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstring>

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

} // namespace
