/*
 * Builds a folder of plain files and symbolic links laid out like /proc, so that a process reader
 * can be driven with made-up processes. addProcess makes the process folder and its "fd" folder
 * and has to run first: the writers and link makers create no folders and throw when theirs is
 * absent. Text entries go through one writer that replaces earlier contents, while a link of a
 * given name can be made only once.
 */
#include "tests/support/FakeProcTree.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace OrletTest {

FakeProcTree::FakeProcTree(const TempDir& base) : root_(base.makeFolder("proc")) {}

std::string FakeProcTree::processFolder(std::int32_t pid) const
{
    return root_ + "/" + std::to_string(pid);
}

void FakeProcTree::write(std::int32_t pid, std::string_view entry, std::string_view contents)
{
    const std::string path = processFolder(pid) + "/" + std::string(entry);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot write " + path);
    std::fwrite(contents.data(), 1, contents.size(), file);
    std::fclose(file);
}

void FakeProcTree::addProcess(std::int32_t pid, std::string_view name, std::int32_t ppid, std::uint32_t uid)
{
    std::filesystem::create_directories(processFolder(pid) + "/fd");
    // The id goes in the second Uid column, the effective one, and the others stay 0: a uid of
    // 1000 reads "0 1000 0 0", so a reader that takes the wrong column sees root.
    write(pid, "status",
          "Name:\t" + std::string(name) + "\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t" + std::to_string(pid) +
              "\nPid:\t" + std::to_string(pid) + "\nPPid:\t" + std::to_string(ppid) + "\nUid:\t0\t" +
              std::to_string(uid) + "\t0\t0\nGid:\t0\t0\t0\t0\n");
    write(pid, "comm", std::string(name) + "\n");
}

void FakeProcTree::openFile(std::int32_t pid, int descriptor, const std::string& target)
{
    const std::string link = processFolder(pid) + "/fd/" + std::to_string(descriptor);
    // The target is stored as given and need not exist.
    if (::symlink(target.c_str(), link.c_str()) != 0) throw std::runtime_error("symlink failed: " + link);
}

void FakeProcTree::unreadableDescriptor(std::int32_t pid, int descriptor)
{
    // "status" is a regular file, so a path that goes on below it fails with ENOTDIR when
    // followed, while the link itself can still be listed and read.
    openFile(pid, descriptor, processFolder(pid) + "/status/not-a-folder");
}

void FakeProcTree::hideDescriptors(std::int32_t pid)
{
    removeTree(processFolder(pid) + "/fd");
}

void FakeProcTree::setExecutable(std::int32_t pid, const std::string& target)
{
    const std::string link = processFolder(pid) + "/exe";
    if (::symlink(target.c_str(), link.c_str()) != 0) throw std::runtime_error("symlink failed: " + link);
}

void FakeProcTree::setWorkingFolder(std::int32_t pid, const std::string& target)
{
    const std::string link = processFolder(pid) + "/cwd";
    if (::symlink(target.c_str(), link.c_str()) != 0) throw std::runtime_error("symlink failed: " + link);
}

void FakeProcTree::setArguments(std::int32_t pid, std::string_view area)
{
    write(pid, "cmdline", area);
}

void FakeProcTree::setMaps(std::int32_t pid, std::string_view listing)
{
    write(pid, "maps", listing);
}

std::string mapsLine(std::uint64_t start, unsigned major, unsigned minor, std::uint64_t inode, std::string_view path)
{
    char head[128];
    std::snprintf(head, sizeof head, "%012llx-%012llx r--p 00000000 %02x:%02x %llu",
                  static_cast<unsigned long long>(start), static_cast<unsigned long long>(start + 0x1000), major,
                  minor, static_cast<unsigned long long>(inode));
    std::string line = head;
    if (!path.empty()) {
        // Pads so that the path starts at offset 73: a head of 48 characters gets 25 spaces, and
        // one of 72 or more gets a single space.
        line.append(line.size() < 72 ? 73 - line.size() : 1, ' ');
        line += path;
    }
    return line + "\n";
}

} // namespace OrletTest
