#include "OrletCore/finders/DuplicateFinder.hpp"

#include "OrletCore/finders/ContentPartition.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/support/Check.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "OrletCore/support/Text.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace OrletCore {
namespace {

using Members = std::vector<std::uint32_t>;
using platform::ReadPattern;

constexpr std::uint64_t sampleBytes = DuplicateFinder::sampleBytes;
constexpr std::size_t manyFilesChunk = 256 << 10;
constexpr std::size_t mostThreads = 8;

// The state byte of the candidate walk.
enum : std::uint8_t { outsideHome = 0, searched = 1, leftOut = 2 };

bool beginsWithDot(std::string_view name) { return !name.empty() && name.front() == '.'; }

// Descriptors a search may hold at once: a quarter of what the process may open.
std::size_t defaultOpenFiles()
{
    return std::clamp<std::size_t>(platform::openFileLimit() / 4, 16, 1024);
}

// Reads the files of one size class: every read goes through the operations, and a handle is
// opened only for a file that is still the one its stamp names.
class ClassReader {
public:
    ClassReader(const DuplicateFinder::Operations& operations, std::span<const DuplicateFile> files,
                std::size_t openFiles, std::size_t bufferBytes,
                std::size_t threads)
        : operations_(operations), files_(files), openFiles_(std::max<std::size_t>(openFiles, 1)),
          bufferBytes_(bufferBytes), threads_(threads), handles_(files.size(), -1)
    {
    }
    ~ClassReader()
    {
        for (const int handle : handles_)
            if (handle >= 0) operations_.close(handle);
    }
    ClassReader(const ClassReader&) = delete;
    ClassReader& operator=(const ClassReader&) = delete;

    // The files in groups of equal head and tail samples, in the order of their first files.
    std::vector<Members> sampleGroups(std::uint64_t length)
    {
        Members all(files_.size());
        for (std::uint32_t m = 0; m < all.size(); ++m) all[m] = m;
        const auto readSample = [&](std::uint32_t m, std::span<char> into) -> std::optional<std::size_t> {
            const auto handle = operations_.open(files_[m].path, files_[m].stamp, ReadPattern::random);
            if (!handle) return std::nullopt;
            std::optional<std::size_t> sample;
            if (length <= 2 * sampleBytes) {
                // Head and tail overlap or touch: one read, then the tail moved up behind the head.
                sample = operations_.read(*handle, 0, into.first(static_cast<std::size_t>(length)));
                if (sample && length > sampleBytes) {
                    const std::size_t head = std::min<std::size_t>(*sample, sampleBytes);
                    const std::size_t tailStart = static_cast<std::size_t>(length - sampleBytes);
                    const std::size_t tail = *sample > tailStart ? *sample - tailStart : 0;
                    std::memmove(into.data() + head, into.data() + tailStart, tail);
                    sample = head + tail;
                }
            } else {
                sample = operations_.read(*handle, 0, into.first(sampleBytes));
                if (sample) {
                    const auto tail = operations_.read(*handle, length - sampleBytes, into.subspan(*sample, sampleBytes));
                    sample = tail ? std::optional<std::size_t>(*sample + *tail) : std::nullopt;
                }
            }
            operations_.close(*handle);
            return sample;
        };
        return ContentPartition::split(all, 2 * sampleBytes, bufferBytes_, threads_, readSample);
    }

    // Splits `group` by the bytes from `begin` to `end`, all members read together chunk by
    // chunk: the sets of identical files, each of two or more, in the order of their first
    // files. Nothing once `stop` answers true before the last chunk. The handles of the group
    // stay open for `settle`.
    std::optional<std::vector<Members>> refine(const Members& group, std::uint64_t begin, std::uint64_t end,
                                const std::function<bool()>& stop)
    {
        std::vector<Members> sets{group};
        const bool keepOpen = group.size() <= openFiles_;
        if (keepOpen)
            for (const std::uint32_t m : group) {
                const auto handle = operations_.open(files_[m].path, files_[m].stamp, ReadPattern::sequential);
                handles_[m] = handle.value_or(-1);
            }
        std::uint64_t offset = begin;
        const auto readChunk = [&](std::uint32_t m, std::span<char> into) -> std::optional<std::size_t> {
            if (keepOpen) {
                if (handles_[m] < 0) return std::nullopt;
                return operations_.read(handles_[m], offset, into);
            }
            const auto handle = operations_.open(files_[m].path, files_[m].stamp, ReadPattern::sequential);
            if (!handle) return std::nullopt;
            const auto read = operations_.read(*handle, offset, into);
            operations_.close(*handle);
            return read;
        };

        bool stopped = false;
        while (offset < end && !sets.empty()) {
            if (stop()) {
                stopped = true;
                break;
            }
            std::size_t active = 0;
            for (const Members& set : sets) active += set.size();
            const std::uint64_t piece = std::min<std::uint64_t>(chunkFor(active), end - offset);
            std::vector<Members> next;
            for (const Members& set : sets)
                for (Members& part : ContentPartition::split(set, piece, bufferBytes_, threads_, readChunk)) {
                    if (part.size() >= 2) next.push_back(std::move(part));
                    else release(part);
                }
            sets = std::move(next);
            offset += piece;
        }
        if (stopped) {
            release(group);
            return std::nullopt;
        }
        std::sort(sets.begin(), sets.end(), [](const Members& a, const Members& b) { return a.front() < b.front(); });
        return sets;
    }

    // Keeps of each set of `group` the members that are still as lstat found them before they
    // were read: their length and modification time those of their stamps, their change time
    // the one seen with the stamp. A file written to while it was compared has moved its change
    // time on, even when the writer set its modification time back, so its bytes may have been
    // read half old and half new. Sets left with fewer than two members go; every handle of the
    // group is closed.
    std::vector<Members> settle(const std::vector<Members>& sets, const Members& group)
    {
        std::vector<Members> kept;
        for (const Members& set : sets) {
            Members still;
            for (const std::uint32_t m : set)
                if (unchanged(m)) still.push_back(m);
            if (still.size() >= 2) kept.push_back(std::move(still));
        }
        release(group);
        return kept;
    }

private:
    // Asks the member's open handle, or a fresh one when none is held, what the file is now.
    bool unchanged(std::uint32_t m)
    {
        const DuplicateFile& file = files_[m];
        int handle = handles_[m];
        const bool fresh = handle < 0;
        if (fresh) {
            const auto opened = operations_.open(file.path, file.stamp, ReadPattern::random);
            if (!opened) return false;
            handle = *opened;
        }
        const std::optional<platform::FileStatus> now = operations_.handleStatus(handle);
        if (fresh) operations_.close(handle);
        if (!now) return false;
        const FileStamp stamp = FileStamp::fromStatus(*now);
        return stamp.size == file.stamp.size && stamp.modified == file.stamp.modified &&
               stamp.changed == file.stamp.changed;
    }

    // The piece each of `active` files is read in: whole comparison chunks for a few files, and
    // pieces that stay in the processor's caches between the read and the comparison for many.
    static std::size_t chunkFor(std::size_t active)
    {
        return active <= 8 ? DuplicateFinder::compareChunk : manyFilesChunk;
    }

    void release(std::span<const std::uint32_t> members)
    {
        for (const std::uint32_t m : members)
            if (handles_[m] >= 0) {
                operations_.close(handles_[m]);
                handles_[m] = -1;
            }
    }

    const DuplicateFinder::Operations& operations_;
    std::span<const DuplicateFile> files_;
    std::size_t openFiles_;
    std::size_t bufferBytes_;
    std::size_t threads_;
    std::vector<int> handles_;
};

// One size class: its length and its candidates in candidate order.
struct SizeClass {
    std::uint64_t length = 0;
    std::vector<std::int64_t> nodes;
};

// What one size class yields, once a thread has searched it.
struct ClassOutcome {
    std::vector<DuplicateGroup> groups;
    bool done = false;
};

// Searches one size class: the files that still are what the scan saw (each file once, however
// many paths reach it), grouped by sample, then by all their bytes.
std::vector<DuplicateGroup> searchClass(const FileTree& tree, const SizeClass& sizeClass,
                                        const DuplicateFinder::Operations& operations, std::size_t openFiles,
                                        std::size_t bufferBytes, std::size_t threads,
                                        const std::function<bool()>& stop)
{
    const PathCanonicalizer& canonicalizer = PathCanonicalizer::shared();
    const std::uint64_t length = sizeClass.length;
    std::vector<DuplicateFile> files;
    std::unordered_set<FileIdentity> seen;
    for (const std::int64_t node : sizeClass.nodes) {
        // The raw name bytes reach the disk: a name that is not UTF-8 names its own file.
        std::string path = canonicalizer.visiblePath(tree.walkedPathBytes(node));
        const auto status = operations.status(path);
        if (!status) continue;
        const FileStamp stamp = FileStamp::fromStatus(*status);
        if (stamp.identity.inode != tree.inode(node) || stamp.size != length) continue;
        if (!seen.insert(stamp.identity).second) continue;
        files.push_back({.index = node, .path = std::move(path), .stamp = stamp, .modified = tree.modified(node)});
    }

    std::vector<DuplicateGroup> groups;
    if (files.size() < 2) return groups;
    ClassReader reader(operations, files, openFiles, bufferBytes, threads);
    for (const Members& sample : reader.sampleGroups(length)) {
        if (sample.size() < 2) continue;
        if (stop()) break;
        // Up to two samples long, head and tail are the whole file.
        const auto sets = length <= 2 * sampleBytes
                              ? std::optional<std::vector<Members>>(std::vector<Members>{sample})
                              : reader.refine(sample, sampleBytes, length - sampleBytes, stop);
        if (!sets) break;
        for (const Members& cluster : reader.settle(*sets, sample)) {
            DuplicateGroup group{.bytes = length, .files = {}, .suggestedKeep = {}};
            for (const std::uint32_t m : cluster) {
                group.files.push_back(files[m]);
                // Asked of the copies of a group only, not of every file compared.
                group.files.back().mayShareBlocks = tree.mayShareBlocks(files[m].index);
            }
            group.suggestedKeep = DuplicateFinder::suggestKeep(group.files);
            groups.push_back(std::move(group));
        }
    }
    return groups;
}

} // namespace

std::string DuplicateGroup::id() const
{
    if (files.empty()) return {};
    return std::min_element(files.begin(), files.end(), [](const DuplicateFile& a, const DuplicateFile& b) {
               return a.path < b.path;
           })->path;
}

std::uint64_t DuplicateGroup::reclaimableEstimate() const
{
    if (files.empty()) return 0;
    return static_cast<std::uint64_t>(files.size() - 1) * bytes;
}

std::optional<std::vector<DeletionItem>> DuplicateGroup::deletionItems(const std::set<std::string>& ticked,
                                                                       const SafetyPolicy& policy) const
{
    const DuplicateFile* stays = nullptr;
    for (const DuplicateFile& file : files) {
        if (ticked.contains(file.path)) continue;
        if (stays == nullptr || file.path == suggestedKeep) stays = &file;
        if (file.path == suggestedKeep) break;
    }
    if (stays == nullptr) return std::nullopt;

    std::vector<DeletionItem> items;
    for (const DuplicateFile& file : files) {
        if (!ticked.contains(file.path)) continue;
        DeletionItem item;
        item.id = DeletionItem::identifier(DeletionModule::duplicates, file.path);
        item.module = DeletionModule::duplicates;
        item.title = Text::decodeLossy(PathComponents::lastComponent(file.path));
        item.detail = Text::decodeLossy(file.path);
        item.url = file.path;
        item.root = AllowedRoot::homeItem;
        item.scanStamp = file.stamp;
        item.estimatedBytes = bytes;
        item.keep = KeptCopy{.path = stays->path, .stamp = stays->stamp};
        if (file.mayShareBlocks) item.note = "May share storage; moving it may free less";
        item.preselected = false;
        if (const SafetyDecision decision = policy.check(file.path, AllowedRoot::homeItem, file.stamp);
            !decision.isAllowed())
            item.blockedReason = *decision.refusal();
        else
            item.blockedReason = DeletionItem::unrecordableReason(file.path);
        items.push_back(std::move(item));
    }
    return items;
}

void DuplicateGroup::markBlocked(const SafetyPolicy& policy)
{
    for (DuplicateFile& file : files) {
        file.blockedReason = policy.protectionReason(file.path, file.stamp.identity);
        if (!file.blockedReason) file.blockedReason = policy.rootReason(file.path, AllowedRoot::homeItem, false);
        if (!file.blockedReason) file.blockedReason = DeletionItem::unrecordableReason(file.path);
    }
}

DuplicateFinder::Operations DuplicateFinder::Operations::live()
{
    return {
        .status = [](const std::string& path) { return platform::linkStatus(path).ok(); },
        .handleStatus = [](int handle) { return platform::openedStatus(handle).ok(); },
        .open = [](const std::string& path, const FileStamp& expected, ReadPattern pattern) -> std::optional<int> {
            auto opened = platform::openWithStatus(path, pattern);
            if (!opened) return std::nullopt;
            const platform::FileStatus& status = opened->status;
            const std::uint64_t length = status.size < 0 ? 0 : static_cast<std::uint64_t>(status.size);
            // The file lstat saw, not one put in its place since.
            if (!status.isRegular() || status.device != expected.identity.device ||
                status.inode != expected.identity.inode || length != expected.size)
                return std::nullopt;
            return opened->descriptor.release();
        },
        .read = [](int handle, std::uint64_t offset, std::span<char> into) {
            return platform::readRange(handle, offset, into).ok();
        },
        .close = [](int handle) { platform::FileDescriptor{handle}.reset(); },
    };
}

DuplicateFinder::DuplicateFinder(std::uint64_t minimumBytes) : DuplicateFinder(minimumBytes, Operations::live(), Limits{})
{
}

DuplicateFinder::DuplicateFinder(std::uint64_t minimumBytes, Operations operations, Limits limits)
    : minimumBytes_(minimumBytes), operations_(std::move(operations)), limits_(limits)
{
    if (limits_.threads == 0) limits_.threads = std::clamp<std::size_t>(platform::processorCount(), 1, mostThreads);
    if (limits_.openFiles == 0) limits_.openFiles = defaultOpenFiles();
    limits_.bufferBytes = std::max<std::size_t>(limits_.bufferBytes, 4 * sampleBytes);
}

std::vector<std::int64_t> DuplicateFinder::candidates(const FileTree& tree, const std::string& home) const
{
    std::vector<std::int64_t> result;
    const std::int64_t count = tree.count();
    if (count == 0) return result;
    const PathCanonicalizer& canonicalizer = PathCanonicalizer::shared();
    std::vector<std::uint8_t> state(static_cast<std::size_t>(count), outsideHome);

    const std::optional<std::int64_t> homeNode = tree.indexOfPath(home, canonicalizer);
    if (homeNode) {
        state[static_cast<std::size_t>(*homeNode)] = searched;
    } else {
        const std::string rootPath = canonicalizer.visiblePath(tree.walkedPath(0));
        const std::string prefix = home + "/";
        const std::string_view rel =
            rootPath.starts_with(prefix) ? std::string_view(rootPath).substr(prefix.size()) : std::string_view();
        if (rel.empty()) return result;
        for (std::size_t start = 0; start <= rel.size();) {
            const std::size_t slash = std::min(rel.find('/', start), rel.size());
            const std::string_view part = rel.substr(start, slash - start);
            if (beginsWithDot(part) || part == "node_modules") return result;
            start = slash + 1;
        }
        if (rel.starts_with("Library")) return result;
        state[0] = searched;
    }

    const auto& parents = tree.parentIndex();
    const auto& flags = tree.nodeFlags();
    const auto& logical = tree.logicalBytes();
    constexpr std::uint8_t neverCandidate = 4 | 16 | 32; // symlink, dataless, counted elsewhere
    for (std::int64_t i = 1; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const std::uint32_t parent = parents[at];
        if (parent == FileTree::noParent) continue;
        if (!homeNode || i != *homeNode) state[at] = state[parent];
        if (state[at] != searched) continue;
        const std::string_view name = tree.nameBytes(i);
        const NodeFlags nodeFlags = NodeFlags(flags[at]);
        if (!nodeFlags.contains(NodeFlags::folder)) {
            if (!beginsWithDot(name) && (flags[at] & neverCandidate) == 0 && logical[at] >= minimumBytes_)
                result.push_back(i);
        } else if (nodeFlags.contains(NodeFlags::package) || beginsWithDot(name) || name == "node_modules" ||
                   (homeNode && static_cast<std::int64_t>(parent) == *homeNode && name == "Library")) {
            state[at] = leftOut;
        }
    }
    return result;
}

std::vector<DuplicateGroup> DuplicateFinder::run(const FileTree& tree, const std::string& home,
                                                 const Progress& progress, const IsCancelled& isCancelled) const
{
    // Cloud placeholders do not exist here, so no read can start a download.
    const auto report = [&](const DuplicateProgress& value) {
        if (progress) progress(value);
    };
    const auto cancelled = [&] { return isCancelled && isCancelled(); };

    std::vector<SizeClass> classes;
    {
        std::vector<std::int64_t> nodes = candidates(tree, home);
        std::stable_sort(nodes.begin(), nodes.end(),
                         [&](std::int64_t a, std::int64_t b) { return tree.logical(a) > tree.logical(b); });
        for (std::size_t k = 0; k < nodes.size();) {
            SizeClass sizeClass{.length = tree.logical(nodes[k]), .nodes = {}};
            for (; k < nodes.size() && tree.logical(nodes[k]) == sizeClass.length; ++k)
                sizeClass.nodes.push_back(nodes[k]);
            if (sizeClass.nodes.size() >= 2) classes.push_back(std::move(sizeClass));
        }
    }
    DuplicateProgress status;
    for (const SizeClass& sizeClass : classes)
        status.bytesToCompare += sizeClass.length * static_cast<std::uint64_t>(sizeClass.nodes.size());
    report(status);

    std::vector<DuplicateGroup> groups;
    const auto finishClass = [&](const SizeClass& sizeClass, std::vector<DuplicateGroup>& found) {
        for (DuplicateGroup& group : found) groups.push_back(std::move(group));
        status.bytesCompared += sizeClass.length * static_cast<std::uint64_t>(sizeClass.nodes.size());
        status.groupsFound = static_cast<std::int64_t>(groups.size());
        report(status);
    };

    const std::size_t threads = std::min(limits_.threads, classes.size());
    if (threads <= 1) {
        for (const SizeClass& sizeClass : classes) {
            if (cancelled()) break;
            auto found = searchClass(tree, sizeClass, operations_, limits_.openFiles, limits_.bufferBytes,
                                     limits_.threads, cancelled);
            finishClass(sizeClass, found);
        }
    } else {
        // Threads take the classes in order; this thread hands out their results in that order
        // and watches for cancellation while it waits.
        std::vector<ClassOutcome> outcomes(classes.size());
        std::mutex lock;
        std::condition_variable finished;
        std::atomic<std::size_t> nextClass{0};
        std::atomic<bool> stop{false};
        const auto stopped = [&] { return stop.load(std::memory_order_relaxed); };
        std::vector<platform::NamedThread> workers;
        for (std::size_t t = 0; t < threads; ++t)
            workers.emplace_back("orlet.duplicates." + std::to_string(t + 1), platform::NamedThread::defaultStack, [&] {
                // Every class taken is marked done, so the hand-out never waits for one in vain.
                for (std::size_t k = nextClass++; k < classes.size(); k = nextClass++) {
                    std::vector<DuplicateGroup> found;
                    if (!stopped())
                        found = searchClass(tree, classes[k], operations_, limits_.openFiles / threads,
                                            limits_.bufferBytes / threads, limits_.threads / threads, stopped);
                    const std::lock_guard guard(lock);
                    outcomes[k] = {std::move(found), true};
                    finished.notify_all();
                }
            });
        for (std::size_t k = 0; k < classes.size(); ++k) {
            if (cancelled()) break;
            std::unique_lock guard(lock);
            while (!outcomes[k].done) {
                if (stop) {
                    finished.wait(guard);
                } else if (finished.wait_for(guard, std::chrono::milliseconds(20)) == std::cv_status::timeout) {
                    guard.unlock();
                    if (cancelled()) stop = true;
                    guard.lock();
                }
            }
            auto found = std::move(outcomes[k].groups);
            guard.unlock();
            finishClass(classes[k], found);
            if (stop) break;
        }
        stop = true;
        for (platform::NamedThread& worker : workers) worker.join();
    }

    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        return a.reclaimableEstimate() > b.reclaimableEstimate();
    });
    return groups;
}

std::vector<std::vector<DuplicateFile>> DuplicateFinder::identicalClusters(std::span<const DuplicateFile> files,
                                                                           const IsCancelled& isCancelled,
                                                                           const Operations& operations)
{
    const auto cancelled = [&] { return isCancelled && isCancelled(); };
    std::vector<std::vector<DuplicateFile>> clusters;
    if (files.empty() || cancelled()) return clusters;

    // Files of another length than the first differ from it; each length is split on its own.
    // Each file's change time is taken with a fresh lstat, which must still agree with its stamp.
    struct SameLength {
        Members numbers;
        std::vector<DuplicateFile> files;
    };
    std::vector<SameLength> byLength;
    std::vector<std::uint32_t> alone;
    for (std::uint32_t m = 0; m < files.size(); ++m) {
        const auto status = operations.status(files[m].path);
        const std::optional<FileStamp> fresh =
            status ? std::optional<FileStamp>(FileStamp::fromStatus(*status)) : std::nullopt;
        if (!fresh || !fresh->isUnchanged(files[m].stamp)) {
            alone.push_back(m);
            continue;
        }
        auto same = std::find_if(byLength.begin(), byLength.end(), [&](const SameLength& entry) {
            return entry.files.front().stamp.size == files[m].stamp.size;
        });
        if (same == byLength.end()) same = byLength.insert(byLength.end(), SameLength{});
        same->numbers.push_back(m);
        same->files.push_back(files[m]);
        same->files.back().stamp.changed = fresh->changed;
    }

    std::vector<std::pair<std::uint32_t, std::vector<DuplicateFile>>> found; // first file, cluster
    for (const std::uint32_t m : alone) found.emplace_back(m, std::vector<DuplicateFile>{files[m]});
    for (const auto& [numbers, sameLength] : byLength) {
        const std::uint64_t length = sameLength.front().stamp.size;
        ClassReader reader(operations, sameLength, defaultOpenFiles(), Limits{}.bufferBytes, 1);
        Members all(sameLength.size());
        for (std::uint32_t m = 0; m < all.size(); ++m) all[m] = m;
        auto sets = length == 0 ? std::optional<std::vector<Members>>(std::vector<Members>{all})
                                : reader.refine(all, 0, length, cancelled);
        if (!sets) return {};
        *sets = reader.settle(*sets, all);
        // Whoever is in no set of two or more stands alone.
        std::vector<bool> placed(all.size(), false);
        for (const Members& set : *sets) {
            std::vector<DuplicateFile> cluster;
            for (const std::uint32_t m : set) {
                placed[m] = true;
                cluster.push_back(sameLength[m]);
            }
            found.emplace_back(numbers[set.front()], std::move(cluster));
        }
        for (std::uint32_t m = 0; m < all.size(); ++m)
            if (!placed[m]) found.emplace_back(numbers[m], std::vector<DuplicateFile>{sameLength[m]});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : found) clusters.push_back(std::move(entry.second));
    return clusters;
}

bool DuplicateFinder::bytesEqual(const std::string& a, const std::string& b)
{
    const auto first = platform::openWithStatus(a, ReadPattern::sequential);
    const auto second = platform::openWithStatus(b, ReadPattern::sequential);
    if (!first || !second) return false;
    std::vector<char> left(compareChunk), right(compareChunk);
    for (std::uint64_t offset = 0;; offset += compareChunk) {
        const auto l = platform::readRange(first->descriptor.get(), offset, left);
        const auto r = platform::readRange(second->descriptor.get(), offset, right);
        if (!l || !r || *l != *r || std::memcmp(left.data(), right.data(), *l) != 0) return false;
        // A short piece is the end of both files.
        if (*l < compareChunk) return true;
    }
}

std::string DuplicateFinder::suggestKeep(std::span<const DuplicateFile> files)
{
    ORLET_CHECK(!files.empty(), "suggestKeep needs at least one file");
    const DuplicateFile* best = &files.front();
    std::size_t bestCharacters = Text::graphemeCount(best->path);
    for (const DuplicateFile& file : files.subspan(1)) {
        const std::size_t characters = Text::graphemeCount(file.path);
        const bool better = file.stamp.modified != best->stamp.modified
                                ? file.stamp.modified > best->stamp.modified
                                : characters != bestCharacters ? characters < bestCharacters : file.path < best->path;
        if (better) {
            best = &file;
            bestCharacters = characters;
        }
    }
    return best->path;
}

} // namespace OrletCore
