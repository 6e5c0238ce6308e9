// Walks a root and prints what the walk found and what it cost.
//
//   tool_walk ROOT [--workers N] [--repeat K] [--check]
//
// Prints entries (nodes, the root included), bytes (the root's allocated total), the duration of
// each walk, the progress calls, the walk's peak memory and the tree's own bytes per node. With
// --check it also asks find and du (as "find ROOT -xdev" and "du -sxB1 ROOT" less the folders' own
// blocks) and exits with status 1 when they disagree.
#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/scanning/Walker.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {
using namespace OrletCore;

// A line of /proc/self/status in bytes ("VmHWM", "VmRSS").
std::uint64_t statusBytes(const std::string& key)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(key + ":")) continue;
        std::istringstream fields(line.substr(key.size() + 1));
        std::uint64_t kib = 0;
        fields >> kib;
        return kib * 1024;
    }
    return 0;
}

// Lets the peak resident size start again from the current one.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string output(std::vector<std::string> argv)
{
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    if (spawned == 0) ::waitpid(pid, nullptr, 0);
    return text;
}

std::uint64_t sumLines(const std::string& text)
{
    std::uint64_t sum = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::uint64_t v = 0;
        std::from_chars(line.data(), line.data() + line.size(), v);
        sum += v;
    }
    return sum;
}

template <typename T>
std::size_t bytesOf(const std::vector<T>& v)
{
    return v.capacity() * sizeof(T);
}

std::size_t columnBytes(const FileTree& t)
{
    return bytesOf(t.names()) + bytesOf(t.nameStart()) + bytesOf(t.nameLength()) + bytesOf(t.parentIndex()) +
           bytesOf(t.allocatedBytes()) + bytesOf(t.logicalBytes()) + bytesOf(t.modifiedMinutes()) +
           bytesOf(t.inodes()) + bytesOf(t.linkCounts()) + bytesOf(t.nodeFlags()) + bytesOf(t.kinds()) +
           bytesOf(t.descendantCounts()) + bytesOf(t.childStart()) + bytesOf(t.childList());
}

int usage()
{
    std::fprintf(stderr, "usage: tool_walk ROOT [--workers N] [--repeat K] [--check]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    const std::string root = argv[1];
    std::optional<std::int64_t> workers;
    int repeat = 1;
    bool check = false;
    for (int k = 2; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--check") check = true;
        else if ((a == "--workers" || a == "--repeat") && k + 1 < argc) {
            std::int64_t v = 0;
            const std::string n = argv[++k];
            if (std::from_chars(n.data(), n.data() + n.size(), v).ec != std::errc{}) return usage();
            if (a == "--workers") workers = v;
            else repeat = static_cast<int>(v);
        } else return usage();
    }

    std::int64_t entries = 0;
    std::uint64_t bytes = 0;
    for (int run = 0; run < repeat; ++run) {
        const ScanCancellation never;
        std::int64_t progressCalls = 0;
        resetPeak();
        const std::uint64_t before = statusBytes("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        Walker::Result r = Walker::walk(root, workers, never, 0.25, [&](const ScanProgress&) { ++progressCalls; });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::uint64_t peak = statusBytes("VmHWM") - before;
        entries = r.tree.count();
        bytes = r.tree.allocated(0);
        std::printf("entries %lld bytes %llu duration %.3f s progress calls %lld workers %lld peak %.1f MiB "
                    "(%.1f bytes/entry) tree %.1f bytes/node unreadable %lld other volumes %lld\n",
                    static_cast<long long>(entries), static_cast<unsigned long long>(bytes), seconds,
                    static_cast<long long>(progressCalls),
                    static_cast<long long>(Walker::workerCount(workers, platform::processorCount())),
                    static_cast<double>(peak) / (1024.0 * 1024.0), static_cast<double>(peak) / static_cast<double>(entries),
                    static_cast<double>(columnBytes(r.tree)) / static_cast<double>(entries),
                    static_cast<long long>(r.tree.unreadableCount()), static_cast<long long>(r.tree.otherVolumeCount()));
    }
    if (!check) return 0;

    const auto found = static_cast<std::int64_t>(output({"find", root, "-xdev", "-printf", "x"}).size());
    const std::uint64_t du = sumLines(output({"du", "-sxB1", root}));
    const std::uint64_t folderBlocks = sumLines(output({"find", root, "-xdev", "-type", "d", "-printf", "%b\n"}));
    const std::uint64_t expected = du - folderBlocks * 512;
    const bool same = found == entries && expected == bytes;
    std::printf("find %lld entries, du less folders %llu bytes: %s\n", static_cast<long long>(found),
                static_cast<unsigned long long>(expected), same ? "agree" : "DISAGREE");
    return same ? 0 : 1;
}
