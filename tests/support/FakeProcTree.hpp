#pragma once

#include "OrletCore/safety/ProcessReader.hpp"
#include "tests/support/TempDir.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace OrletTest {

// A folder shaped like the kernel's process table, for driving the process reader: numbered
// process folders with "status", "comm", "fd/", "exe", "cwd", "cmdline" and "maps". Descriptor
// links point at real files in the test's own folders, so following them gives real identities.
class FakeProcTree {
public:
    explicit FakeProcTree(const TempDir& base);

    const std::string& root() const { return root_; }
    OrletCore::ProcessReader reader() const { return OrletCore::ProcessReader(root_); }

    // A process with a status, a command name and an empty descriptor folder.
    void addProcess(std::int32_t pid, std::string_view name = "fake", std::int32_t ppid = 1, std::uint32_t uid = 1000);

    void openFile(std::int32_t pid, int descriptor, const std::string& target);
    // A descriptor entry whose file cannot be examined: its link leads through a plain file.
    void unreadableDescriptor(std::int32_t pid, int descriptor);
    // Takes the descriptor folder away, so the list cannot be read.
    void hideDescriptors(std::int32_t pid);

    void setExecutable(std::int32_t pid, const std::string& target);
    void setWorkingFolder(std::int32_t pid, const std::string& target);
    void setArguments(std::int32_t pid, std::string_view area);
    void setMaps(std::int32_t pid, std::string_view listing);
    void write(std::int32_t pid, std::string_view entry, std::string_view contents);

    std::string processFolder(std::int32_t pid) const;

private:
    std::string root_;
};

// One line of a memory-map listing for a file with the given device numbers and inode.
std::string mapsLine(std::uint64_t start, unsigned major, unsigned minor, std::uint64_t inode, std::string_view path);

} // namespace OrletTest
