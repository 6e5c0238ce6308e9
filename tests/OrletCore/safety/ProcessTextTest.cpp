#include "OrletCore/safety/ProcessText.hpp"

#include <gtest/gtest.h>

#include <cstdint>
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

// The first field of a thread's "syscall" entry: the number of the call it waits in, -1 when it
// is blocked outside one, nothing while it runs. The wait rule of the descriptor folders counts
// the threads that wait in a call taking a descriptor by it.
TEST(ProcessText, CallInProgressIsTheFirstFieldAsANumber)
{
    const struct {
        const char* syscall;
        std::optional<std::int64_t> call;
    } cases[] = {
        {"43 0x3 0x0 0x0 0x0 0x0 0x0 0x7ffd1c2b8a40 0x7f0c3e0f1b7a\n", 43}, // accept
        {"257 0xffffff9c 0x55d0 0x0 0x0 0x0 0x0 0x7ffd 0x7f0c\n", 257},     // openat
        {"-1 0x7ffd1c2b8a40 0x7f0c3e0f1b7a\n", -1},
        {"7\n", 7},
        {"7", 7},
        {"running\n", std::nullopt},
        {"running", std::nullopt},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"4x 0x0\n", std::nullopt},
        {" 43 0x3\n", std::nullopt}, // no number where the first field begins
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessText::callInProgress(c.syscall), c.call) << c.syscall;
}

// A memory-map line names a file when its path is absolute; the device's numbers are hexadecimal,
// the inode decimal, and the path runs to the end of the line, blanks included.
TEST(ProcessText, MapsLineNamesTheFileOfALineWithAnAbsolutePath)
{
    struct Mapped {
        const char* path;
        unsigned major, minor;
        std::uint64_t inode;
    };
    const struct {
        const char* line;
        std::optional<Mapped> file;
    } cases[] = {
        {"55d0c0a00000-55d0c0a2c000 r--p 00000000 08:02 173521                     /usr/bin/bash",
         Mapped{"/usr/bin/bash", 8, 2, 173521}},
        {"7f0c3e000000-7f0c3e022000 r--p 00000000 fd:1a 4242 /lib/x86_64-linux-gnu/libc.so.6",
         Mapped{"/lib/x86_64-linux-gnu/libc.so.6", 0xfd, 0x1a, 4242}},
        {"7f0c3e200000-7f0c3e201000 rw-s 00000000 00:05 12 /dev/shm/a name with  blanks",
         Mapped{"/dev/shm/a name with  blanks", 0, 5, 12}},
        {"7f0c3e300000-7f0c3e301000 r--p 00000000 08:02 99 /tmp/gone.so (deleted)",
         Mapped{"/tmp/gone.so (deleted)", 8, 2, 99}},
        {"7f0c3e400000-7f0c3e421000 rw-p 00000000 00:00 0 ", std::nullopt},             // anonymous
        {"7ffd1c299000-7ffd1c2ba000 rw-p 00000000 00:00 0                  [stack]", std::nullopt},
        {"7f0c3e500000-7f0c3e501000 r--p 00000000 08:02 99 relative/path", std::nullopt},
        {"7f0c3e600000-7f0c3e601000 r--p 00000000 0802 99 /no/colon", std::nullopt},
        {"7f0c3e700000-7f0c3e701000 r--p 00000000 08:zz 99 /bad/minor", std::nullopt},
        {"7f0c3e800000-7f0c3e801000 r--p 00000000 08:02 9x /bad/inode", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto file = ProcessText::mapsLine(c.line);
        ASSERT_EQ(file.has_value(), c.file.has_value()) << c.line;
        if (!file) continue;
        EXPECT_EQ(file->path, c.file->path) << c.line;
        EXPECT_EQ(file->major, c.file->major) << c.line;
        EXPECT_EQ(file->minor, c.file->minor) << c.line;
        EXPECT_EQ(file->inode, c.file->inode) << c.line;
    }
}

// The parent and the effective user of a status listing: the second number of "Uid:", whatever
// blanks stand between the fields; a field that is missing or no number is nothing.
TEST(ProcessText, StatusFieldsAreTheParentAndTheEffectiveUser)
{
    const struct {
        const char* status;
        std::optional<std::int32_t> ppid;
        std::optional<std::uint32_t> uid;
    } cases[] = {
        {"Name:\tbash\nState:\tS (sleeping)\nPPid:\t1\nUid:\t1000\t1001\t1000\t1000\nGid:\t5\t5\t5\t5\n", 1, 1001},
        {"PPid:  42\nUid:  0  0  0  0", 42, 0u},
        {"Uid:\t7\t8\t9\t9\nPPid:\t3\n", 3, 8u},
        {"Name:\tkthreadd\nPPid:\t0\n", 0, std::nullopt},
        {"PPid:\tx\nUid:\t1000\n", std::nullopt, std::nullopt}, // no number, no second number
        {"PPid:\n", std::nullopt, std::nullopt},
        {"PPid 3\nUid 4 4\n", std::nullopt, std::nullopt},       // no colons
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const ProcessText::StatusFields fields = ProcessText::statusFields(c.status);
        EXPECT_EQ(fields.ppid, c.ppid) << c.status;
        EXPECT_EQ(fields.uid, c.uid) << c.status;
    }
}

} // namespace
