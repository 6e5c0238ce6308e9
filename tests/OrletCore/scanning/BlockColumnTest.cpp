#include "OrletCore/scanning/BlockColumn.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {
using namespace OrletCore;

constexpr std::size_t perBlock = (std::size_t{1} << 20) / sizeof(std::uint64_t);

// Values pushed one by one and appended in runs that straddle block ends read back in order,
// runs never cross a block end, and giving a block back keeps the values of the others.
TEST(BlockColumn, KeepsValuesAcrossBlockEndsAndAfterGivingABlockBack)
{
    BlockColumn<std::uint64_t> column;
    for (std::uint64_t v = 0; v < perBlock - 3; ++v) column.push_back(v);
    std::vector<std::uint64_t> run;
    for (std::uint64_t v = perBlock - 3; v < 2 * perBlock + 5; ++v) run.push_back(v);
    column.append(run.data(), run.size());
    column.push_back(2 * perBlock + 5);
    ASSERT_EQ(column.size(), 2 * perBlock + 6);
    for (std::size_t i = 0; i < column.size(); ++i) ASSERT_EQ(column[i], i);

    std::vector<std::pair<std::uint64_t, std::size_t>> runs; // (first value, length)
    column.forEachRun(perBlock - 2, perBlock + 4, [&](const std::uint64_t* values, std::size_t count) {
        runs.emplace_back(values[0], count);
        for (std::size_t k = 0; k < count; ++k) ASSERT_EQ(values[k], values[0] + k);
    });
    EXPECT_EQ(runs, (std::vector<std::pair<std::uint64_t, std::size_t>>{
                        {perBlock - 2, 2}, {perBlock, perBlock}, {2 * perBlock, 2}}));

    ASSERT_EQ(column.blockCount(), 3u);
    EXPECT_EQ(BlockColumn<std::uint64_t>::blockOf(perBlock - 1), 0u);
    EXPECT_EQ(BlockColumn<std::uint64_t>::blockOf(perBlock), 1u);
    column.releaseBlock(0);
    for (std::size_t i = perBlock; i < column.size(); ++i) ASSERT_EQ(column[i], i);
    column.releaseBlock(2); // the rest goes with the column
}

} // namespace
