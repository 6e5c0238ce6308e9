// The finder's fast search held to a plain reading of its rules: sample every file of a size
// class by head and tail, then compare each file with the first file of every cluster so far.
// Both run over the same made-up disks, with traps (same length, head and tail, another middle),
// files that cannot be opened or read, files changed since the scan, one file reached by two
// paths, and cancellation at class boundaries; they must give the same groups in the same order
// and the same progress.
#include "OrletCore/finders/DuplicateFinder.hpp"

#include "tests/support/FakeContentDisk.hpp"
#include "tests/support/TreeFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <unordered_set>

namespace {
using namespace OrletCore;
using OrletTest::FakeContentDisk;

// Both files open as what their stamps name, and hold the same bytes, read 1 MiB at a time.
bool plainBytesEqual(const DuplicateFinder::Operations& ops, const DuplicateFile& a, const DuplicateFile& b)
{
    const auto left = ops.open(a.path, a.stamp, platform::ReadPattern::sequential);
    const auto right = ops.open(b.path, b.stamp, platform::ReadPattern::sequential);
    bool equal = false;
    if (left && right) {
        std::vector<char> x(DuplicateFinder::compareChunk), y(DuplicateFinder::compareChunk);
        for (std::uint64_t offset = 0;; offset += x.size()) {
            const auto l = ops.read(*left, offset, x);
            const auto r = ops.read(*right, offset, y);
            if (!l || !r || *l != *r || std::memcmp(x.data(), y.data(), *l) != 0) break;
            if (*l == 0) {
                equal = true;
                break;
            }
        }
    }
    if (left) ops.close(*left);
    if (right) ops.close(*right);
    return equal;
}

std::vector<DuplicateGroup> plainRun(const DuplicateFinder& finder, const DuplicateFinder::Operations& ops,
                                     const FileTree& tree, const std::string& home,
                                     const DuplicateFinder::Progress& progress,
                                     const DuplicateFinder::IsCancelled& isCancelled)
{
    std::map<std::uint64_t, std::vector<std::int64_t>, std::greater<>> classes;
    for (const std::int64_t i : finder.candidates(tree, home)) classes[tree.logical(i)].push_back(i);
    std::erase_if(classes, [](const auto& entry) { return entry.second.size() < 2; });
    DuplicateProgress status;
    for (const auto& [length, nodes] : classes) status.bytesToCompare += length * nodes.size();
    progress(status);

    std::vector<DuplicateGroup> groups;
    for (const auto& [length, nodes] : classes) {
        if (isCancelled()) break;
        std::vector<DuplicateFile> files;
        std::unordered_set<FileIdentity> seen;
        for (const std::int64_t i : nodes) {
            const std::string path = PathCanonicalizer::shared().visiblePath(tree.walkedPathBytes(i));
            const auto status = ops.status(path);
            if (!status) continue;
            const FileStamp stamp = FileStamp::fromStatus(*status);
            if (stamp.identity.inode != tree.inode(i) || stamp.size != length) continue;
            if (!seen.insert(stamp.identity).second) continue;
            files.push_back({i, path, stamp, tree.modified(i), tree.flags(i).contains(NodeFlags::mayShareBlocks),
                             std::nullopt});
        }
        // Samples, grouped in the order of their first files.
        std::vector<std::pair<std::string, std::vector<DuplicateFile>>> samples;
        for (const DuplicateFile& file : files) {
            const auto handle = ops.open(file.path, file.stamp, platform::ReadPattern::random);
            if (!handle) continue;
            std::string sample(4096, '\0');
            auto head = ops.read(*handle, 0, sample);
            std::optional<std::size_t> tail = 0;
            std::string end(4096, '\0');
            if (head && length >= 4097) tail = ops.read(*handle, length - 4096, end);
            ops.close(*handle);
            if (!head || !tail) continue;
            sample = sample.substr(0, *head) + end.substr(0, *tail);
            auto same = std::find_if(samples.begin(), samples.end(), [&](const auto& s) { return s.first == sample; });
            if (same == samples.end()) same = samples.insert(samples.end(), {sample, {}});
            same->second.push_back(file);
        }
        for (const auto& [sample, members] : samples) {
            if (members.size() < 2) continue;
            std::vector<std::vector<DuplicateFile>> clusters;
            for (const DuplicateFile& file : members) {
                if (isCancelled()) break;
                auto equal = std::find_if(clusters.begin(), clusters.end(),
                                          [&](const auto& c) { return plainBytesEqual(ops, c.front(), file); });
                if (equal != clusters.end()) equal->push_back(file);
                else clusters.push_back({file});
            }
            for (auto& cluster : clusters)
                if (cluster.size() >= 2)
                    groups.push_back({length, cluster, DuplicateFinder::suggestKeep(cluster)});
        }
        status.bytesCompared += length * nodes.size();
        status.groupsFound = static_cast<std::int64_t>(groups.size());
        progress(status);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.reclaimableEstimate() > b.reclaimableEstimate();
    });
    return groups;
}

// A made-up home folder: families of copies, traps and faults, in a handful of folders.
struct Corpus {
    FileTree tree{"/"};
    FakeContentDisk disk;
    std::uint64_t candidateBytes = 0;
};

std::unique_ptr<Corpus> makeCorpus(std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    const auto below = [&](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random); };
    const std::vector<std::uint64_t> lengths = {1, 4095, 4096, 4097, 8191, 8192, 8193, 12288, 70'000, 200'003, 1'300'000};
    auto corpus = std::make_unique<Corpus>();
    std::vector<OrletTest::TreeEntry> entries;
    std::uint64_t inode = 100;
    const std::string home = "/fake/home";

    const auto randomBytes = [&](std::uint64_t n) {
        std::string bytes(n, '\0');
        // Few distinct byte values, so chunks often agree where they were not made to.
        for (char& c : bytes) c = static_cast<char>('a' + below(2));
        return bytes;
    };
    const auto place = [&](const std::string& content, std::uint64_t treeLength) {
        const std::string name = "f" + std::to_string(entries.size());
        const std::string path = std::string(below(3) == 0 ? "Documents/" : below(2) ? "Music/deep/" : "") + name;
        entries.push_back({.path = path, .allocated = content.size(),
                           .flags = below(5) == 0 ? NodeFlags::mayShareBlocks : NodeFlags{},
                           .logical = treeLength, .inode = ++inode,
                           .modifiedMinutes = static_cast<std::int32_t>(below(3))});
        FakeContentDisk::File file;
        file.stamp = {.identity = {7, inode}, .size = content.size(),
                      .modified = {static_cast<std::int64_t>(below(3)), 0}, .isDirectory = false};
        file.content = content;
        return &corpus->disk.add(home + "/" + path, std::move(file));
    };

    // Families of one length and one base content: variants that differ from the base in one
    // byte (in the middle, or within the head or tail sample), each with one or more copies. The
    // files are placed in a shuffled order, so the sets of one length interleave in the tree.
    std::vector<std::pair<std::string, std::uint64_t>> toPlace;
    const std::size_t families = 10 + below(8);
    for (std::size_t f = 0; f < families; ++f) {
        const std::uint64_t length = lengths[below(lengths.size())];
        const std::string base = randomBytes(length);
        const std::size_t variants = 1 + below(3);
        for (std::size_t v = 0; v < variants; ++v) {
            std::string content = base;
            if (v > 0 && length > 2) content[1 + below(length - 2)] ^= static_cast<char>(v);
            for (std::size_t c = 1 + below(4); c > 0; --c) toPlace.emplace_back(content, length);
        }
    }
    std::shuffle(toPlace.begin(), toPlace.end(), random);
    for (const auto& [content, length] : toPlace) {
        FakeContentDisk::File* file = place(content, length);
        switch (below(16)) {
        case 0: file->opens = false; break;
        case 1: file->failsFrom = below(length); break;
        case 2: file->stamp.identity.inode += 1'000'000; break; // replaced since the scan
        case 3: file->stamp.size += 1; file->content += "x"; break; // grew since the scan
        case 4: { // the same file again at a second path, as a bind mount shows it
            const std::string again = "Mounted/" + entries.back().path;
            entries.push_back({.path = again, .allocated = length, .logical = length, .inode = inode});
            corpus->disk.add(home + "/" + again, *file);
            break;
        }
        default: break;
        }
    }
    corpus->tree = OrletTest::makeTree(home, entries);
    for (const auto& e : entries) corpus->candidateBytes += e.logical;
    return corpus;
}

TEST(DuplicateFinderDifferential, FastSearchMatchesThePlainPlan)
{
    const DuplicateFinder::Limits limitSets[] = {
        {.threads = 1, .openFiles = 1000, .bufferBytes = 64u << 20},
        {.threads = 4, .openFiles = 1000, .bufferBytes = 64u << 20},
        {.threads = 1, .openFiles = 2, .bufferBytes = 64u << 10}, // batches, dropped first pieces
        {.threads = 3, .openFiles = 5, .bufferBytes = 200u << 10},
    };
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        const auto corpus = makeCorpus(seed);
        const DuplicateFinder::Limits& limits = limitSets[seed % std::size(limitSets)];
        const auto ops = corpus->disk.operations();
        const DuplicateFinder finder(1, ops, limits);
        // Stop after a number of finished classes (or never).
        const std::size_t cancelAfter = seed % 3 == 0 ? 1 + seed % 4 : 1000;

        std::vector<DuplicateProgress> expectedProgress, actualProgress;
        const auto expected = plainRun(
            finder, ops, corpus->tree, "/fake/home", [&](const DuplicateProgress& p) { expectedProgress.push_back(p); },
            [&] { return expectedProgress.size() > cancelAfter; });
        const auto actual = finder.run(
            corpus->tree, "/fake/home", [&](const DuplicateProgress& p) { actualProgress.push_back(p); },
            [&] { return actualProgress.size() > cancelAfter; });

        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_EQ(actual, expected);
        EXPECT_EQ(actualProgress, expectedProgress);
        EXPECT_EQ(corpus->disk.openNow(), 0u);
        EXPECT_LE(corpus->disk.mostOpen(), std::max(limits.openFiles, limits.threads));
        if (seed == 1) {
            EXPECT_FALSE(expected.empty());
        }
    }
}

TEST(DuplicateFinderDifferential, ReadsEachByteOnceWhenTheBuffersSuffice)
{
    for (std::uint64_t seed = 100; seed < 110; ++seed) {
        const auto corpus = makeCorpus(seed);
        const DuplicateFinder finder(1, corpus->disk.operations(), {.threads = 2, .openFiles = 64, .bufferBytes = 64u << 20});
        finder.run(corpus->tree, "/fake/home");
        for (std::int64_t i = 1; i < corpus->tree.count(); ++i) {
            if (corpus->tree.isFolder(i)) continue;
            const std::string path = corpus->tree.path(i, PathCanonicalizer::shared());
            EXPECT_LE(corpus->disk.bytesRead(path), corpus->tree.logical(i)) << path << " seed " << seed;
        }
    }
}

} // namespace
