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
#include "tests/support/RunProgram.hpp"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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

template <typename T>
std::size_t bytesOf(const TreeColumn<T>& v)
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

    const auto oracle = OrletTest::diskOracle(root);
    const auto found = oracle.entries;
    const std::uint64_t expected = oracle.fileBytes;
    const bool same = found == entries && expected == bytes;
    std::printf("find %lld entries, du less folders %llu bytes: %s\n", static_cast<long long>(found),
                static_cast<unsigned long long>(expected), same ? "agree" : "DISAGREE");
    return same ? 0 : 1;
}
