#pragma once

// A trasher with every live operation, each wrapped with a timer, so a session's figures show
// where an item's time goes; the policy, the journal and the arrival check make up the rest.

#include "OrletCore/deletion/DeletionItem.hpp"
#include "OrletCore/deletion/LiveTrash.hpp"
#include "OrletCore/deletion/Trasher.hpp"
#include "OrletCore/journal/JournalStore.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <cstdint>
#include <memory>
#include <string>

namespace OrletBench {

// Nanoseconds spent in each timed operation.
struct SessionTimes {
    std::int64_t measure = 0, inUse = 0, snapshot = 0, move = 0;
};

// Adds the time spent inside to a counter.
struct Timed {
    std::int64_t& nanos;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~Timed()
    {
        nanos += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    }
};

class TimedTrash final : public OrletCore::TrashOperations {
public:
    // The move is timed; its preparation runs beside the in-use check and is not.
    explicit TimedTrash(std::int64_t& nanos) : nanos_(nanos) {}
    std::unique_ptr<Prepared> prepare(const std::string& path) const override { return live_.prepare(path); }
    std::size_t locationBytesAtMost(const std::string& path) const override { return live_.locationBytesAtMost(path); }
    OrletCore::TrashMove moveToTrash(const std::string& path, const OrletCore::FileIdentity& approved) const override
    {
        return moveToTrash(path, approved, nullptr);
    }
    OrletCore::TrashMove moveToTrash(const std::string& path, const OrletCore::FileIdentity& approved,
                                     const Prepared* prepared) const override
    {
        const Timed timed{nanos_};
        return live_.moveToTrash(path, approved, prepared);
    }

private:
    OrletCore::LiveTrash live_;
    std::int64_t& nanos_;
};

// A large-and-old item of the file at `path`, stamped as it is now; nothing when it cannot be
// examined.
inline std::optional<OrletCore::DeletionItem> itemFor(const std::string& path)
{
    using namespace OrletCore;
    const auto stamp = FileStamp::of(path);
    if (!stamp) return std::nullopt;
    DeletionItem item;
    item.id = DeletionItem::identifier(DeletionModule::largeOld, path);
    item.module = DeletionModule::largeOld;
    item.title = std::filesystem::path(path).filename().string();
    item.url = path;
    item.scanStamp = *stamp;
    return item;
}

// The live trasher of the home's journal and Trash, timing into `times`, which must outlive it.
inline OrletCore::Trasher timedTrasher(const std::string& home, SessionTimes& times)
{
    using namespace OrletCore;
    const Trasher::Operations live = Trasher::Operations::live();
    return Trasher(SafetyPolicy({.home = home}), std::make_shared<JournalStore>(JournalStore::defaultURL()),
                   std::make_shared<TimedTrash>(times.move),
                   {.measure =
                        [&times, live](const std::string& path) {
                            const Timed timed{times.measure};
                            return live.measure(path);
                        },
                    .inUse =
                        [&times, live](const std::string& p, const FileStamp& s, const MappedFilesSnapshot& m) {
                            const Timed timed{times.inUse};
                            return live.inUse(p, s, m);
                        },
                    .takeMappedSnapshot =
                        [&times, live] {
                            const Timed timed{times.snapshot};
                            return live.takeMappedSnapshot();
                        },
                    .now = live.now});
}

} // namespace OrletBench
