/*
 * Checks how addTableSpans cuts an address range at page-table boundaries, comparing the lengths
 * of the pieces with a table of cases and walking them to see that they join without gaps.
 */
#include "OrletCore/scanning/FreshColumn.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
using namespace OrletCore;

// A range is cut at every page table's boundary and nowhere else, and the pieces cover it exactly.
TEST(TableSpans, PiecesEndAtEveryPageTableBoundary)
{
    // The base is a multiple of the span, so offsets from it are offsets from a boundary. The
    // addresses are only compared, never read.
    constexpr std::uintptr_t span = platform::pageTableSpan, base = 64 * span;
    const struct {
        std::uintptr_t from;
        std::size_t bytes;
        std::vector<std::size_t> pieces;
    } cases[] = {
        {base, 0, {}},
        {base + 100, 4096, {4096}},
        {base, span, {span}},
        {base, 2 * span, {span, span}},
        {base + span - 8, 16, {8, 8}},
        {base + 3, 2 * span, {span - 3, span, 3}},
    };
    for (const auto& c : cases) {
        std::vector<TableSpan> spans;
        addTableSpans(reinterpret_cast<std::byte*>(c.from), c.bytes, spans);
        std::vector<std::size_t> pieces;
        std::uintptr_t at = c.from;
        for (const TableSpan& s : spans) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.first), at) << "the pieces follow one another";
            // Uses the last byte, not the end: a piece that ends on a boundary has its end under
            // the next table.
            EXPECT_EQ(at / span, (at + s.bytes - 1) / span) << "a piece lies under one table";
            pieces.push_back(s.bytes);
            at += s.bytes;
        }
        EXPECT_EQ(pieces, c.pieces) << c.from - base << "+" << c.bytes;
    }
}

} // namespace
