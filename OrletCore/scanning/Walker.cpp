#include "OrletCore/scanning/Walker.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/Parallel.hpp"
#include "OrletCore/scanning/BlockColumn.hpp"
#include "OrletCore/scanning/FreshColumn.hpp"
#include "OrletCore/support/Check.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "OrletCore/support/Text.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <numeric>
#include <span>
#include <tuple>
#include <utility>

namespace OrletCore {

using platform::DirectoryEntry;
using platform::DirectoryReader;
using platform::DirectorySource;
using platform::EntryType;
using platform::ItemStatus;

// Everything one worker listed, its work units one after the other.
struct Walker::WorkerColumns {
    BlockColumn<std::uint8_t> names;
    BlockColumn<std::uint16_t> nameLength;
    BlockColumn<std::int32_t> parent;     // local to the unit; -1 for entries of the unit's own folder
    BlockColumn<std::uint64_t> allocated;
    BlockColumn<std::uint64_t> logical;
    BlockColumn<std::int32_t> modified;
    BlockColumn<std::uint64_t> inode;
    BlockColumn<std::uint16_t> links;
    BlockColumn<std::uint8_t> flags;
    BlockColumn<std::uint8_t> kinds;
};

// What one work unit produced: a run of its worker's columns, and what it found on the way.
struct Walker::Chunk {
    std::int64_t id = 0;
    std::int64_t externalChunk = 0; // the unit's own folder: chunk 0 is the tree's own root
    std::int32_t externalLocal = 0;
    NodeFlags externalFlags{};      // to add to that folder's node
    std::size_t worker = 0;
    std::size_t first = 0;          // the unit's entries in the worker's columns
    std::size_t count = 0;
    std::size_t namesFirst = 0;     // the unit's name bytes in the worker's names
    std::size_t namesCount = 0;
    std::int64_t unreadable = 0;
    std::int64_t dataless = 0;
    std::int64_t otherVolume = 0;
    std::vector<std::int32_t> aliasLocals;
    std::vector<std::int32_t> protectedLocals; // entries whose name has a protected ending
    std::vector<std::int32_t> unlistedLocals; // -1 for the unit's own folder
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t workerStack = 1024 * 1024;
constexpr std::int64_t flushAfter = 4095;
// From this many entries on, the columns are gathered side by side.
constexpr std::size_t gatherParallelEntries = std::size_t{1} << 16;

// A folder handed to the shared queue.
struct WorkUnit {
    std::int64_t chunkID = 0;
    std::string path; // raw bytes, as walked
    platform::FolderHandle from; // the folder that listed it, when still open
    std::int64_t parentChunk = 0;
    std::int32_t parentLocal = 0;
    std::int64_t depth = 0;
    std::int64_t slot = -1;
};

// A folder a worker keeps for itself.
struct Pending {
    std::string path;
    platform::FolderHandle from; // the folder that listed it, when still open
    std::int32_t local = -1; // -1: the unit's own folder
    std::int64_t depth = 0;
    std::int64_t slot = -1;
};

struct State {
    State(std::int64_t workers, std::uint64_t device, const ScanCancellation& cancel, const DirectorySource& from)
        : workerCount(workers), rootDevice(device), cancellation(cancel), source(from)
    {
    }

    std::mutex mutex;
    std::condition_variable workAvailable; // idle workers wait here
    std::condition_variable wake;          // the calling thread waits here
    std::vector<WorkUnit> queue;           // taken newest first
    std::atomic<std::int64_t> queued{0};   // the queue's length, readable without the lock
    std::int64_t active = 0;
    std::int64_t nextChunkID = 2;
    std::vector<Walker::Chunk> chunks;
    std::vector<std::unique_ptr<Walker::WorkerColumns>> columns; // one per worker
    bool finished = false;
    bool large = false; // the walk has found enough entries for the team to make its tree
    std::int64_t entries = 0;
    std::uint64_t bytes = 0;
    std::int64_t unreadable = 0;
    // The top-level slots, one per direct entry of the root, in listing order.
    std::vector<std::string> slotNames;
    std::vector<std::uint8_t> slotIsFolder;
    std::vector<std::uint64_t> slotBytes;

    const std::int64_t workerCount;
    const std::uint64_t rootDevice;
    const ScanCancellation& cancellation;
    const DirectorySource& source;
};

// Reads one work unit into a chunk.
class UnitReader {
public:
    UnitReader(State& state, DirectoryReader& reader, Walker::WorkerColumns& columns, std::size_t worker,
               WorkUnit&& unit)
        : s_(state), reader_(reader), columns_(columns)
    {
        chunk_.id = unit.chunkID;
        chunk_.worker = worker;
        chunk_.first = columns_.parent.size();
        chunk_.namesFirst = columns_.names.size();
        chunk_.externalChunk = unit.parentChunk;
        chunk_.externalLocal = unit.parentLocal;
        stack_.push_back({std::move(unit.path), std::move(unit.from), -1, unit.depth, unit.slot});
    }

    Walker::Chunk run()
    {
        while (!stack_.empty()) {
            Pending folder = std::move(stack_.back());
            stack_.pop_back();
            if (s_.cancellation.isCancelled()) {
                chunk_.unlistedLocals.push_back(folder.local);
                for (const Pending& left : stack_) chunk_.unlistedLocals.push_back(left.local);
                stack_.clear();
                break;
            }
            if (!stack_.empty() && s_.queued.load(std::memory_order_relaxed) < s_.workerCount) share();
            readFolder(folder);
        }
        flush();
        chunk_.count = columns_.parent.size() - chunk_.first;
        chunk_.namesCount = columns_.names.size() - chunk_.namesFirst;
        return std::move(chunk_);
    }

private:
    // Hands the oldest folders this worker kept for itself to the shared queue while the queue runs
    // short, so that no worker idles while another still holds a backlog.
    void share()
    {
        std::size_t given = 0;
        {
            const std::lock_guard lock(s_.mutex);
            while (given < stack_.size() && static_cast<std::int64_t>(s_.queue.size()) < 2 * s_.workerCount) {
                Pending& p = stack_[given++];
                s_.queue.push_back(
                    {s_.nextChunkID++, std::move(p.path), std::move(p.from), chunk_.id, p.local, p.depth, p.slot});
            }
            s_.queued.store(static_cast<std::int64_t>(s_.queue.size()), std::memory_order_relaxed);
        }
        stack_.erase(stack_.begin(), stack_.begin() + static_cast<std::ptrdiff_t>(given));
        for (std::size_t k = 0; k < given; ++k) s_.workAvailable.notify_one();
    }

    void mark(std::int32_t local, NodeFlags flag)
    {
        if (local < 0) chunk_.externalFlags.insert(flag);
        else columns_.flags[chunk_.first + static_cast<std::size_t>(local)] |= flag.rawValue();
    }

    void readFolder(Pending& folder)
    {
        const auto opened = reader_.open(folder.path, folder.from);
        folder.from.reset();
        current_.reset();
        currentHeld_ = false;
        if (!opened) {
            mark(folder.local, NodeFlags::unreadable);
            ++chunk_.unreadable;
            return;
        }
        if (opened->device && *opened->device != s_.rootDevice) { // a mount that appeared after it was listed
            reader_.close();
            mark(folder.local, NodeFlags::otherVolume);
            ++chunk_.otherVolume;
            return;
        }
        for (;;) {
            const DirectoryReader::Batch batch = reader_.read();
            for (const DirectoryEntry& entry : batch.entries) parseEntry(entry, folder);
            if (batch.failed) {
                mark(folder.local, NodeFlags::unreadable);
                ++chunk_.unreadable;
                break;
            }
            if (batch.entries.empty()) break;
            if (batchEntries_ > flushAfter) flush();
            if (s_.cancellation.isCancelled()) {
                chunk_.unlistedLocals.push_back(folder.local);
                break;
            }
        }
        reader_.close();
        current_.reset();
    }

    void parseEntry(const DirectoryEntry& entry, const Pending& folder)
    {
        if (entry.error || entry.name.empty()) {
            ++chunk_.unreadable;
            return;
        }
        const ItemStatus& st = entry.status;
        const bool isFolder = st.type == EntryType::directory;
        // The decoded name: the raw bytes themselves when they are valid UTF-8.
        std::string decodedStorage;
        std::string_view text = entry.name;
        if (!Text::isValidUtf8(text)) text = decodedStorage = Text::decodeLossy(entry.name);

        NodeFlags f;
        if (isFolder) f.insert(NodeFlags::folder);
        else if (st.type == EntryType::symlink) f.insert(NodeFlags::symlink);
        if (st.dataless) {
            f.insert(NodeFlags::dataless);
            ++chunk_.dataless;
        }
        if (st.mayShareBlocks) f.insert(NodeFlags::mayShareBlocks);
        const bool isPackage = isFolder && FileKinds::isPackage(text);
        if (isPackage) f.insert(NodeFlags::package);
        // A mount point (another device, or a bind mount of this one) is decided here, before it
        // could be queued.
        const bool otherVolume = isFolder && (st.device != s_.rootDevice || st.mountRoot);
        if (otherVolume) {
            f.insert(NodeFlags::otherVolume);
            ++chunk_.otherVolume;
        }

        const std::size_t length = std::min<std::size_t>(entry.name.size(), std::numeric_limits<std::uint16_t>::max());
        Walker::WorkerColumns& c = columns_;
        ORLET_CHECK(c.parent.size() - chunk_.first < static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()),
                    "a work unit outgrew 32-bit local indices");
        c.nameLength.push_back(static_cast<std::uint16_t>(length));
        c.names.append(reinterpret_cast<const std::uint8_t*>(entry.name.data()), length);
        c.parent.push_back(folder.local);
        const std::uint64_t allocated = isFolder ? 0 : st.allocated;
        c.allocated.push_back(allocated);
        c.logical.push_back(isFolder || st.size < 0 ? 0 : static_cast<std::uint64_t>(st.size));
        c.modified.push_back(minutesSince1970(st.modifiedSeconds));
        c.inode.push_back(st.inode);
        c.links.push_back(isFolder ? 1 : static_cast<std::uint16_t>(std::min<std::uint64_t>(st.linkCount, 65'535)));
        c.flags.push_back(f.rawValue());
        c.kinds.push_back(FileKinds::rawValue(FileKinds::classify(text, isFolder, isPackage)));
        const auto local = static_cast<std::int32_t>(c.parent.size() - 1 - chunk_.first);
        if (!isFolder && st.type != EntryType::symlink && st.alias) chunk_.aliasLocals.push_back(local);
        if (FileTree::isProtectedName(entry.name.substr(0, length))) chunk_.protectedLocals.push_back(local);

        std::int64_t slot = folder.slot;
        if (chunk_.id == 1 && folder.depth == 0 && folder.local == -1) {
            const std::lock_guard lock(s_.mutex);
            s_.slotNames.emplace_back(text);
            s_.slotIsFolder.push_back(isFolder ? 1 : 0);
            s_.slotBytes.push_back(0);
            slot = static_cast<std::int64_t>(s_.slotNames.size()) - 1;
        }

        ++batchEntries_;
        if (st.linkCount < 2 && allocated > 0) {
            batchBytes_ += allocated;
            if (!slotBatch_.empty() && slotBatch_.back().first == slot) slotBatch_.back().second += allocated;
            else slotBatch_.emplace_back(slot, allocated);
        }

        if (!isFolder || st.dataless || otherVolume) return;
        std::string path;
        path.reserve(folder.path.size() + 1 + entry.name.size());
        if (folder.path != "/") path = folder.path;
        path += '/';
        path += entry.name; // raw bytes, so a name that is not valid UTF-8 still opens
        const std::int64_t depth = folder.depth + 1;
        if (!currentHeld_) {
            current_ = reader_.hold();
            currentHeld_ = true;
        }
        std::unique_lock lock(s_.mutex);
        if (depth < 3 || static_cast<std::int64_t>(s_.queue.size()) < 2 * s_.workerCount) {
            s_.queue.push_back({s_.nextChunkID++, std::move(path), current_, chunk_.id, local, depth, slot});
            s_.queued.store(static_cast<std::int64_t>(s_.queue.size()), std::memory_order_relaxed);
            lock.unlock();
            s_.workAvailable.notify_one();
        } else {
            lock.unlock();
            stack_.push_back({std::move(path), current_, local, depth, slot});
        }
    }

    void flush()
    {
        {
            const std::lock_guard lock(s_.mutex);
            s_.unreadable += chunk_.unreadable - flushedUnreadable_;
            s_.entries += batchEntries_;
            s_.bytes += batchBytes_;
            if (!s_.large && s_.entries >= static_cast<std::int64_t>(gatherParallelEntries)) {
                s_.large = true;
                s_.wake.notify_one();
            }
            for (const auto& [slot, bytes] : slotBatch_)
                if (slot >= 0 && slot < static_cast<std::int64_t>(s_.slotBytes.size()))
                    s_.slotBytes[static_cast<std::size_t>(slot)] += bytes;
        }
        flushedUnreadable_ = chunk_.unreadable;
        batchEntries_ = 0;
        batchBytes_ = 0;
        slotBatch_.clear();
    }

    State& s_;
    DirectoryReader& reader_;
    Walker::WorkerColumns& columns_;
    Walker::Chunk chunk_;
    std::vector<Pending> stack_; // taken newest first
    // The folder being read, kept open for its subfolders once the first one is found.
    platform::FolderHandle current_;
    bool currentHeld_ = false;
    std::int64_t batchEntries_ = 0;
    std::uint64_t batchBytes_ = 0;
    std::vector<std::pair<std::int64_t, std::uint64_t>> slotBatch_;
    std::int64_t flushedUnreadable_ = 0;
};

void worker(State& s, std::size_t index)
{
    const std::unique_ptr<DirectoryReader> reader = s.source.makeReader();
    Walker::WorkerColumns& columns = *s.columns[index];
    std::unique_lock lock(s.mutex);
    for (;;) {
        while (s.queue.empty()) {
            if (s.active == 0 || s.finished) {
                s.finished = true;
                s.workAvailable.notify_all();
                s.wake.notify_all();
                return;
            }
            s.workAvailable.wait(lock);
        }
        WorkUnit unit = std::move(s.queue.back());
        s.queue.pop_back();
        s.queued.store(static_cast<std::int64_t>(s.queue.size()), std::memory_order_relaxed);
        ++s.active;
        lock.unlock();
        Walker::Chunk chunk = UnitReader(s, *reader, columns, index, std::move(unit)).run();
        lock.lock();
        s.chunks.push_back(std::move(chunk));
        --s.active;
        if (s.queue.empty() && s.active == 0) {
            s.finished = true;
            s.workAvailable.notify_all();
            s.wake.notify_all();
        }
    }
}

// Builds progress snapshots on the calling thread. Slot names never change once listed, so each
// is copied out of the shared state once; only the counters and the slots' bytes are copied
// under the lock.
class Snapshots {
public:
    explicit Snapshots(Clock::time_point start) : start_(start) {}

    // Called with the state's lock held.
    void capture(const State& s)
    {
        entries_ = s.entries;
        bytes_ = s.bytes;
        unreadable_ = s.unreadable;
        for (std::size_t k = names_.size(); k < s.slotNames.size(); ++k) {
            names_.push_back(s.slotNames[k]);
            isFolder_.push_back(s.slotIsFolder[k]);
        }
        slotBytes_ = s.slotBytes;
    }

    ScanProgress make() const
    {
        ScanProgress p;
        p.entries = entries_;
        p.bytes = bytes_;
        p.unreadable = unreadable_;
        p.elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
        std::vector<std::size_t> order(slotBytes_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return slotBytes_[a] > slotBytes_[b]; });
        p.topLevel.reserve(order.size());
        for (const std::size_t k : order) p.topLevel.push_back({names_[k], slotBytes_[k], isFolder_[k] != 0});
        return p;
    }

private:
    Clock::time_point start_;
    std::int64_t entries_ = 0;
    std::uint64_t bytes_ = 0;
    std::int64_t unreadable_ = 0;
    std::vector<std::string> names_;
    std::vector<std::uint8_t> isFolder_;
    std::vector<std::uint64_t> slotBytes_;
};

// Where one unit's values of a column lie: `count` values from `first` in its worker's column,
// copied to the tree's column from `into` on.
struct Placement {
    std::size_t first = 0;
    std::size_t count = 0;
    std::size_t into = 0;
};

// A column copied as it stands.
struct Unchanged {};

// One of the tree's columns and the workers' column it is filled from, value by value through
// `convert` unless that is `Unchanged`.
template <typename T, typename U, typename Convert = Unchanged>
struct ColumnCopy {
    TreeColumn<U>& into;
    BlockColumn<T> Walker::WorkerColumns::*from;
    Convert convert{};
};

template <typename T, typename U, typename Convert>
void copyUnit(const ColumnCopy<T, U, Convert>& copy, const Walker::WorkerColumns& worker, const Walker::Chunk& chunk,
              const Placement& p)
{
    U* out = copy.into.data() + p.into;
    (worker.*copy.from).forEachRun(p.first, p.count, [&](const T* values, std::size_t n) {
        if constexpr (std::is_same_v<Convert, Unchanged>) std::memcpy(out, values, n * sizeof(T));
        else
            for (std::size_t v = 0; v < n; ++v) out[v] = copy.convert(chunk, values[v]);
        out += n;
    });
}

// Fills some of the tree's columns from the workers', groups of units side by side, then hands the
// workers' blocks of those columns to `spare`, to be moved under the next columns before they are
// filled: only a few bytes per entry are held twice at a time, and few fresh pages are faulted in.
template <typename Place, typename... Copies>
void gatherColumns(std::size_t size, const std::vector<Walker::Chunk>& chunks, std::span<const std::size_t> groupStart,
                   std::vector<std::unique_ptr<Walker::WorkerColumns>>& workers, platform::ParallelTeam& team,
                   platform::SparePages& spare, const Place& place, const Copies&... copies)
{
    (growUnset(copies.into, size, spare), ...);
    team.forEachIndex(groupStart.size() - 1, 1, [&](std::size_t g) {
        for (std::size_t k = groupStart[g]; k < groupStart[g + 1]; ++k) {
            const Walker::Chunk& chunk = chunks[k];
            const Placement p = place(chunk);
            (copyUnit(copies, *workers[chunk.worker], chunk, p), ...);
        }
    });
    for (const auto& worker : workers) (((*worker).*copies.from).spareAll(spare), ...);
}

} // namespace

std::int64_t Walker::workerCount(std::optional<std::int64_t> workers, std::int64_t processors)
{
    if (workers) return std::max<std::int64_t>(*workers, 1);
    return std::max<std::int64_t>(processors - 2, 2);
}

Walker::Result Walker::walk(const std::string& root, std::optional<std::int64_t> workers,
                            const ScanCancellation& cancellation, double progressInterval, const Progress& progress,
                            const DirectorySource& source)
{
    const std::string rootPath = source.resolve(root).value_or(root);
    const std::optional<ItemStatus> status = source.examine(rootPath);
    FileTree::Columns columns;
    FileTree::Counts counts;
    const bool isFolder = status && status->type == EntryType::directory;

    columns.nameStart.push_back(0);
    columns.nameLength.push_back(0);
    columns.parentIndex.push_back(FileTree::noParent);
    if (!status) {
        columns.allocatedBytes.push_back(0);
        columns.logicalBytes.push_back(0);
        columns.modifiedMinutes.push_back(0);
        columns.inodes.push_back(0);
        columns.linkCounts.push_back(1);
        columns.nodeFlags.push_back((NodeFlags::folder | NodeFlags::unreadable).rawValue());
        columns.kinds.push_back(FileKinds::rawValue(FileKind::folder));
        counts.unreadable = 1;
        return {FileTree::fromColumns(rootPath, root, std::move(columns), counts), false};
    }
    const std::string_view rootName = PathComponents::lastComponent(rootPath);
    columns.allocatedBytes.push_back(isFolder ? 0 : status->allocated);
    columns.logicalBytes.push_back(status->size < 0 ? 0 : static_cast<std::uint64_t>(status->size));
    columns.modifiedMinutes.push_back(minutesSince1970(status->modifiedSeconds));
    columns.inodes.push_back(status->inode);
    columns.linkCounts.push_back(static_cast<std::uint16_t>(std::min<std::uint64_t>(status->linkCount, 65'535)));
    columns.nodeFlags.push_back(isFolder ? NodeFlags::folder.rawValue() : 0);
    columns.kinds.push_back(FileKinds::rawValue(FileKinds::classify(Text::decodeLossy(rootName), isFolder, false)));
    counts.device = status->device;
    if (!isFolder) return {FileTree::fromColumns(rootPath, root, std::move(columns), counts), false};

    const std::int64_t count = workerCount(workers, platform::processorCount());
    State state(count, counts.device, cancellation, source);
    state.queue.push_back({1, rootPath, nullptr, 0, 0, 0, -1});

    const Clock::time_point start = Clock::now();
    std::vector<platform::NamedThread> threads;
    threads.reserve(static_cast<std::size_t>(count));
    for (std::int64_t k = 0; k < count; ++k) state.columns.push_back(std::make_unique<WorkerColumns>());
    for (std::int64_t k = 0; k < count; ++k)
        threads.emplace_back("orlet.walker." + std::to_string(k), workerStack,
                             [&state, k] { worker(state, static_cast<std::size_t>(k)); });
    // The team that gathers the columns and finishes a large tree starts, the first time, while the
    // walkers work, once the walk has found that many entries; its threads sleep until then. A small
    // tree is made on this thread alone, and its walk starts no team.
    bool teamStarted = false;

    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(std::max(progressInterval, 0.001)));
    Snapshots snapshots(start);
    std::vector<Chunk> chunks;
    {
        std::unique_lock lock(state.mutex);
        // Woken only when the walk finishes or has grown large enough for the team to start; a
        // snapshot is taken once per interval, not per unit.
        for (Clock::time_point next = start + interval; !state.finished;
             next = std::max(next + interval, Clock::now())) {
            const auto woken = [&] { return state.finished || (state.large && !teamStarted); };
            while (state.wake.wait_until(lock, next, woken) && !state.finished) {
                teamStarted = true;
                lock.unlock();
                platform::ParallelTeam::shared();
                lock.lock();
            }
            if (state.finished) break;
            if (!progress) continue;
            snapshots.capture(state);
            lock.unlock();
            progress(snapshots.make());
            lock.lock();
        }
        chunks = std::move(state.chunks);
        if (progress) snapshots.capture(state);
    }
    // Every worker has ended before the columns are gathered: on a small tree a worker may start
    // only after the walk has finished, and it looks up its columns as it starts.
    for (platform::NamedThread& t : threads) t.join();
    if (progress) progress(snapshots.make());

    std::size_t entries = 0;
    for (const Chunk& c : chunks) entries += c.count;
    platform::ParallelTeam& alone = platform::ParallelTeam::alone();
    merge(chunks, state.columns, columns, counts,
          entries < gatherParallelEntries ? alone : platform::ParallelTeam::shared());
    return {FileTree::fromColumns(rootPath, root, std::move(columns), counts,
                                  entries < FileTree::parallelNodes ? alone : platform::ParallelTeam::shared()),
            cancellation.isCancelled()};
}

void Walker::merge(std::vector<Chunk>& chunks, std::vector<std::unique_ptr<WorkerColumns>>& workers,
                   FileTree::Columns& gathered, FileTree::Counts& counts, platform::ParallelTeam& team)
{
    std::sort(chunks.begin(), chunks.end(), [](const Chunk& a, const Chunk& b) { return a.id < b.id; });
    // Every queued unit returns one chunk, so the ids run from 1 without gaps.
    std::vector<std::uint64_t> base(chunks.size() + 1, 0), namesBase(chunks.size() + 1, 0);
    std::uint64_t total = static_cast<std::uint64_t>(gathered.parentIndex.size());
    std::uint64_t nameBytes = gathered.names.size();
    for (const Chunk& c : chunks) {
        ORLET_CHECK(c.id >= 1 && static_cast<std::size_t>(c.id) < base.size(), "a walk lost a work unit");
        base[static_cast<std::size_t>(c.id)] = total;
        namesBase[static_cast<std::size_t>(c.id)] = nameBytes;
        total += c.count;
        nameBytes += c.namesCount;
    }
    ORLET_CHECK(total < FileTree::noParent, "the tree outgrew 32-bit node indices");
    ORLET_CHECK(nameBytes <= std::numeric_limits<std::uint32_t>::max(), "the tree's name bytes outgrew 32-bit offsets");
    const auto external = [&](const Chunk& c) {
        return static_cast<std::uint32_t>(base[static_cast<std::size_t>(c.externalChunk)] +
                                          static_cast<std::uint64_t>(c.externalLocal));
    };
    const auto entries = [&](const Chunk& c) {
        return Placement{c.first, c.count, base[static_cast<std::size_t>(c.id)]};
    };
    const auto names = [&](const Chunk& c) {
        return Placement{c.namesFirst, c.namesCount, namesBase[static_cast<std::size_t>(c.id)]};
    };
    // On a tree whose columns are mappings of their own, the workers' pages are moved under the
    // columns filled after them and under the tree's own; on a smaller one they are given back on
    // a thread of their own while the next columns are filled. The few of a small walk are given
    // back all at once when the columns are filled, on a thread the walk does not wait for.
    platform::SparePages& spare = gathered.spare;
    const bool reusePages = LeaveUnset<std::uint32_t>::ownMapping(total);
    const bool smallWalk = total < gatherParallelEntries;
    platform::SparePages releasing;
    platform::NamedThread release;
    const auto giveBackUnlessReused = [&] {
        if (reusePages || smallWalk) return;
        if (release.joinable()) release.join();
        releasing = std::move(spare);
        release = platform::NamedThread("orlet.release", platform::NamedThread::defaultStack,
                                        [&releasing] { releasing.release(); });
    };
    // Runs of units of about the same number of entries, so the copies spread evenly.
    std::vector<std::size_t> groupStart{0};
    const std::uint64_t perGroup = std::max<std::uint64_t>(total / (8 * platform::processorCount()), 1 << 14);
    for (std::size_t k = 0, inGroup = 0; k < chunks.size(); ++k) {
        if ((inGroup += chunks[k].count) < perGroup) continue;
        groupStart.push_back(k + 1);
        inGroup = 0;
    }
    if (groupStart.back() != chunks.size()) groupStart.push_back(chunks.size());
    const auto gather = [&](std::size_t size, const auto& place, const auto&... copies) {
        gatherColumns(size, chunks, groupStart, workers, team, spare, place, copies...);
        giveBackUnlessReused();
    };
    const auto parents = [&](const Chunk& c, std::int32_t p) {
        return p < 0 ? external(c) : static_cast<std::uint32_t>(base[static_cast<std::size_t>(c.id)] + static_cast<std::uint64_t>(p));
    };
    // A unit's names lie one after the other, so where each starts follows from their lengths.
    const auto nameStarts = [&] {
        growUnset(gathered.nameStart, total, spare);
        team.forEachIndex(groupStart.size() - 1, 1, [&](std::size_t g) {
            for (std::size_t k = groupStart[g]; k < groupStart[g + 1]; ++k) {
                const std::size_t first = base[static_cast<std::size_t>(chunks[k].id)];
                auto start = static_cast<std::uint32_t>(namesBase[static_cast<std::size_t>(chunks[k].id)]);
                for (std::size_t i = first; i < first + chunks[k].count; ++i) {
                    gathered.nameStart[i] = start;
                    start += gathered.nameLength[i];
                }
            }
        });
    };
    // The columns are filled a few at a time, each batch giving the workers' blocks back when it is
    // done, so that the tree's columns grow while the workers' shrink. Narrow columns go together,
    // holding no more twice than one wide column does.
    using W = WorkerColumns;
    const std::function<void()> columns[] = {
        [&] {
            gather(total, entries, ColumnCopy{gathered.parentIndex, &W::parent, parents},
                   ColumnCopy{gathered.nameLength, &W::nameLength}, ColumnCopy{gathered.linkCounts, &W::links});
        },
        [&] { gather(nameBytes, names, ColumnCopy{gathered.names, &W::names}); },
        nameStarts,
        [&] { gather(total, entries, ColumnCopy{gathered.allocatedBytes, &W::allocated}); },
        [&] { gather(total, entries, ColumnCopy{gathered.logicalBytes, &W::logical}); },
        [&] { gather(total, entries, ColumnCopy{gathered.inodes, &W::inode}); },
        [&] {
            gather(total, entries, ColumnCopy{gathered.modifiedMinutes, &W::modified},
                   ColumnCopy{gathered.nodeFlags, &W::flags}, ColumnCopy{gathered.kinds, &W::kinds});
        },
    };
    for (const auto& column : columns) column();
    if (release.joinable()) release.join();
    if (smallWalk && spare.bytes() > 0) platform::NamedThread::destroyDetached("orlet.release", std::move(spare));
    workers.clear();

    for (const Chunk& c : chunks) {
        const std::uint64_t b = base[static_cast<std::size_t>(c.id)];
        const std::uint32_t ext = external(c);
        for (const std::int32_t a : c.aliasLocals) gathered.aliasNodes.insert(static_cast<std::uint32_t>(b + static_cast<std::uint64_t>(a)));
        for (const std::int32_t a : c.protectedLocals)
            gathered.protectedNames.push_back(static_cast<std::uint32_t>(b + static_cast<std::uint64_t>(a)));
        for (const std::int32_t u : c.unlistedLocals)
            gathered.unlistedFolders.insert(u < 0 ? ext : static_cast<std::uint32_t>(b + static_cast<std::uint64_t>(u)));
        counts.unreadable += c.unreadable;
        counts.dataless += c.dataless;
        counts.otherVolume += c.otherVolume;
        gathered.nodeFlags[ext] |= c.externalFlags.rawValue();
    }
    chunks.clear();
}

} // namespace OrletCore
