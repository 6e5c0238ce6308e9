/*
 * Keeps the items offered for confirmation by identifier and hands the chosen ones to the trasher
 * on another thread. A run copies its items out under the lock before the work starts, so later
 * registrations do not alter it, and the lock is free while the trasher works. Once the report is
 * there, the moved paths are struck from the registry. Runs share ownership of the state, so it
 * stays alive until they are done with it.
 */
#include "OrletCore/deletion/DeletionSession.hpp"

#include "OrletCore/paths/BlockingWork.hpp"
#include "OrletCore/platform/Uuid.hpp"

#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace OrletCore {

struct DeletionSession::State {
    explicit State(Trasher t) : trasher(std::move(t)) {}

    // Read without the lock, as it is const after construction; the lock guards the items.
    const Trasher trasher;
    mutable std::mutex lock;
    std::unordered_map<std::string, DeletionItem> items;

    // Forgets every registered item whose path moved, whatever its identifier.
    void forgetMoved(const DeletionReport& report)
    {
        if (report.moved.empty()) return;
        std::unordered_set<std::string> moved;
        for (const auto& entry : report.moved) moved.insert(entry.path);
        const std::lock_guard guard(lock);
        // Two modules can register one path under different identifiers, such as "map:/a" and
        // "largeOld:/a"; matching by path drops both.
        std::erase_if(items, [&](const auto& registered) { return moved.contains(registered.second.url); });
    }
};

DeletionSession::DeletionSession(Trasher trasher) : state_(std::make_shared<State>(std::move(trasher))) {}

const Trasher& DeletionSession::trasher() const
{
    return state_->trasher;
}

void DeletionSession::registerItems(const std::vector<DeletionItem>& items)
{
    const std::lock_guard guard(state_->lock);
    for (const DeletionItem& item : items) state_->items.insert_or_assign(item.id, item);
}

std::optional<DeletionItem> DeletionSession::item(const std::string& id) const
{
    const std::lock_guard guard(state_->lock);
    const auto found = state_->items.find(id);
    if (found == state_->items.end()) return std::nullopt;
    // A copy is returned because a reference could dangle once the lock is released and another
    // thread forgets the item.
    return found->second;
}

std::vector<DeletionItem> DeletionSession::select(const std::vector<std::string>& ids) const
{
    std::vector<DeletionItem> selected;
    const std::lock_guard guard(state_->lock);
    selected.reserve(ids.size());
    for (const std::string& id : ids)
        if (const auto found = state_->items.find(id); found != state_->items.end()) selected.push_back(found->second);
    return selected;
}

void DeletionSession::run(const std::vector<std::string>& ids, Trasher::Progress progress,
                          Trasher::IsCancelled isCancelled, Completion completion)
{
    // The selection happens in the lambda's capture, so it is made on the caller's thread before
    // the work is handed over.
    BlockingWork::run(
        threadName,
        [state = state_, selected = select(ids), progress = std::move(progress), isCancelled = std::move(isCancelled)] {
            return state->trasher.run(selected, platform::randomUuid(), progress, isCancelled);
        },
        [state = state_, completion = std::move(completion)](DeletionReport&& report) {
            // Forgetting comes first, so a completion that looks up a moved item no longer finds
            // it, and the report is read before it is moved on.
            state->forgetMoved(report);
            if (completion) completion(std::move(report));
        });
}

DeletionReport DeletionSession::run(const std::vector<std::string>& ids, Trasher::Progress progress,
                                    Trasher::IsCancelled isCancelled)
{
    return BlockingWork::runAndWait(
        threadName, [state = state_, selected = select(ids), progress = std::move(progress),
                     isCancelled = std::move(isCancelled)] {
            DeletionReport report = state->trasher.run(selected, platform::randomUuid(), progress, isCancelled);
            state->forgetMoved(report);
            return report;
        });
}

} // namespace OrletCore
