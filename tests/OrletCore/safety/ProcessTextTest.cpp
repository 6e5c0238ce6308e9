#include "OrletCore/safety/ProcessText.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace OrletCore;

TEST(ProcessText, ArgumentsSplitAtEachNul)
{
    using namespace std::string_literals;
    const struct {
        std::string area;
        std::vector<std::string> arguments;
    } cases[] = {
        {""s, {}},
        {"a"s, {"a"}},
        {"a\0"s, {"a"}},
        {"a\0b\0"s, {"a", "b"}},
        {"a\0\0b\0"s, {"a", "", "b"}},  // an empty argument
        {"a\0bc"s, {"a", "bc"}},        // cut at the end of the area
        {"ps: idle worker"s, {"ps: idle worker"}}, // a process that rewrote its arguments
        {"\xff\xfe\0"s, {"\xff\xfe"}},  // bytes stay as they are
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessText::arguments(c.area), c.arguments) << ::testing::PrintToString(c.area);
}

// The state and the kernel's mark of its own threads, in the fields of a stat line, which are
// counted from the name's last parenthesis.
TEST(ProcessText, StatLinesAreReadAfterTheNamesLastParenthesis)
{
    const struct {
        const char* stat;
        std::optional<char> state;
        bool isKernelThread;
    } cases[] = {
        {"2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 0\n", 'S', true},
        {"3 (bash) Z 1 3 3 34816 3 4194560 2000 0 0 0 0 0\n", 'Z', false},
        {"4 (a) S 1 2 (b)) X 0 0 0 0 -1 2129984 0 0\n", 'X', true}, // parentheses and blanks in the name
        {"5 (x) S 0 0 0 0 -1 2129984 0) S 1 5 5 0 -1 4194560 0\n", 'S', false}, // a name that looks like the fields
        {"6 (short) S 0 0", 'S', false},
        {"7 (cut)", std::nullopt, false},
        {"8 no name", std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProcessText::statState(c.stat), c.state) << c.stat;
        EXPECT_EQ(ProcessText::statMarksKernelThread(c.stat), c.isKernelThread) << c.stat;
    }
}

} // namespace
