// What asking whether a file shares storage with another adds to building its deletion item and
// to finding its duplicate group, on the file system that holds ROOT.
//
//   tool_shared_storage ROOT [--files N] [--rounds K]
//
// Scans ROOT, then builds the map's deletion item for up to N of its files (default 5,000, taken
// evenly over the tree's order) on a fresh tree, where each item asks the file system, and on a
// tree that has every answer already, and times the question alone. Then searches ROOT, taken as
// the home folder, for duplicates of one byte or more, on a fresh tree and on one that has the
// answers, and times the question alone for every copy of the groups on a fresh tree. Prints the
// medians over K rounds (default 5), each on new scans and each running the two passes in the
// other order, in microseconds per item or per copy.
#include "OrletCore/deletion/DeletionItem.hpp"
#include "OrletCore/finders/DuplicateFinder.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/scanning/ScanCancellation.hpp"
#include "OrletCore/scanning/Walker.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {
using namespace OrletCore;
using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// A total shared out over a count; 0 for none.
double per(double total, std::size_t count)
{
    return count == 0 ? 0 : total / static_cast<double>(count);
}

double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

FileTree scan(const std::string& root)
{
    const ScanCancellation never;
    return Walker::walk(root, std::nullopt, never, 0.25, {}).tree;
}

// Up to `most` files of the tree (no folders or symbolic links), evenly over its order.
std::vector<std::int64_t> someFiles(const FileTree& tree, std::size_t most)
{
    std::vector<std::int64_t> files;
    for (std::int64_t i = 1; i < tree.count(); ++i)
        if (!tree.isFolder(i) && !tree.flags(i).contains(NodeFlags::symlink)) files.push_back(i);
    if (files.size() <= most) return files;
    std::vector<std::int64_t> some;
    for (std::size_t k = 0; k < most; ++k) some.push_back(files[k * files.size() / most]);
    return some;
}

// The time each item took, in microseconds, for the files that share storage and those that do not.
struct ItemTimes {
    double sharing = 0, other = 0;
    std::size_t sharingCount = 0, otherCount = 0;
    double perItem() const { return per(sharing + other, sharingCount + otherCount); }
};

ItemTimes buildItems(const FileTree& tree, const std::vector<std::int64_t>& files, const SafetyPolicy& policy)
{
    ItemTimes times;
    for (const std::int64_t i : files) {
        const auto start = Clock::now();
        const auto item = DeletionItem::fromTree(tree, i, DeletionModule::map, policy);
        const double took = microseconds(Clock::now() - start);
        if (item && item->note == "May share storage; moving it may free less") {
            times.sharing += took;
            ++times.sharingCount;
        } else {
            times.other += took;
            ++times.otherCount;
        }
    }
    return times;
}

int usage()
{
    std::fprintf(stderr, "usage: tool_shared_storage ROOT [--files N] [--rounds K]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    const std::string root = argv[1];
    std::size_t most = 5000;
    int rounds = 5;
    for (int k = 2; k < argc; ++k) {
        const std::string a = argv[k];
        if ((a != "--files" && a != "--rounds") || k + 1 == argc) return usage();
        const std::string n = argv[++k];
        long long v = 0;
        if (std::from_chars(n.data(), n.data() + n.size(), v).ec != std::errc{} || v < 1) return usage();
        if (a == "--files") most = static_cast<std::size_t>(v);
        else rounds = static_cast<int>(v);
    }
    const SafetyPolicy policy({.home = root,
                               .applicationFolders = std::nullopt,
                               .systemRoots = {},
                               .canonicalizer = PathCanonicalizer(""),
                               .dataHome = std::nullopt},
                              {});

    std::vector<double> asked, kept, askedSharing, askedOther, itemQuestion;
    std::vector<double> searchAsked, searchKept, question;
    std::size_t items = 0, sharing = 0, groups = 0, copies = 0;
    for (int round = 0; round < rounds; ++round) {
        // Two fresh trees: on one every answer is asked first, alone; then the items are built on
        // both, in turns, so that neither pass always runs first.
        const FileTree fresh = scan(root);
        const FileTree answered = scan(root);
        const std::vector<std::int64_t> files = someFiles(fresh, most);
        auto start = Clock::now();
        for (const std::int64_t i : files) (void)answered.mayShareBlocks(i);
        itemQuestion.push_back(per(microseconds(Clock::now() - start), files.size()));
        ItemTimes first, again;
        if (round % 2 == 0) {
            first = buildItems(fresh, files, policy);
            again = buildItems(answered, files, policy);
        } else {
            again = buildItems(answered, files, policy);
            first = buildItems(fresh, files, policy);
        }
        asked.push_back(first.perItem());
        kept.push_back(again.perItem());
        askedSharing.push_back(per(first.sharing, first.sharingCount));
        askedOther.push_back(per(first.other, first.otherCount));
        items = files.size();
        sharing = first.sharingCount;

        // The same for a search: once on a fresh tree, asking about each group's copies, and once
        // on a tree that has every answer, in turns.
        const DuplicateFinder finder(1);
        const FileTree searched = scan(root);
        const FileTree known = scan(root);
        const std::vector<DuplicateGroup> found = finder.run(known, root);
        groups = found.size();
        copies = 0;
        for (const DuplicateGroup& group : found) copies += group.files.size();
        const auto search = [&](const FileTree& tree) {
            const auto begin = Clock::now();
            (void)finder.run(tree, root);
            return microseconds(Clock::now() - begin) / 1000;
        };
        if (round % 2 == 0) {
            searchAsked.push_back(search(searched));
            searchKept.push_back(search(known));
        } else {
            searchKept.push_back(search(known));
            searchAsked.push_back(search(searched));
        }
        const FileTree unasked = scan(root);
        start = Clock::now();
        for (const DuplicateGroup& group : found)
            for (const DuplicateFile& file : group.files) (void)unasked.mayShareBlocks(file.index);
        question.push_back(per(microseconds(Clock::now() - start), copies));
    }
    std::printf("deletion items: %zu files, %zu of them sharing storage: %.1f us per item asking, %.1f us with the "
                "answer kept, so asking adds %.1f us (asking: %.1f us per sharing file, %.1f us per other); the "
                "question alone %.1f us per file\n",
                items, sharing, median(asked), median(kept), median(asked) - median(kept), median(askedSharing),
                median(askedOther), median(itemQuestion));
    std::printf("duplicates: %zu groups, %zu copies: search %.1f ms asking, %.1f ms with the answers kept, so asking "
                "adds %.1f us per copy; the question alone %.1f us per copy\n",
                groups, copies, median(searchAsked), median(searchKept),
                per((median(searchAsked) - median(searchKept)) * 1000, copies),
                median(question));
    return 0;
}
