#include "OrletCore/deletion/DeletionSession.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/Uuid.hpp"

#include <future>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace OrletCore {

struct DeletionSession::State {
    explicit State(Trasher t) : trasher(std::move(t)) {}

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
    return found->second;
}

void DeletionSession::run(const std::vector<std::string>& ids, Trasher::Progress progress,
                          Trasher::IsCancelled isCancelled, Completion completion)
{
    std::vector<DeletionItem> selected;
    {
        const std::lock_guard guard(state_->lock);
        selected.reserve(ids.size());
        for (const std::string& id : ids)
            if (const auto found = state_->items.find(id); found != state_->items.end()) selected.push_back(found->second);
    }
    platform::NamedThread::spawnDetached(
        threadName, platform::NamedThread::defaultStack,
        [state = state_, selected = std::move(selected), progress = std::move(progress),
         isCancelled = std::move(isCancelled), completion = std::move(completion)] {
            DeletionReport report = state->trasher.run(selected, platform::randomUuid(), progress, isCancelled);
            state->forgetMoved(report);
            if (completion) completion(std::move(report));
        });
}

DeletionReport DeletionSession::run(const std::vector<std::string>& ids, Trasher::Progress progress,
                                    Trasher::IsCancelled isCancelled)
{
    // The trasher's thread holds the promise too, so nothing of it goes while that thread uses it.
    auto promise = std::make_shared<std::promise<DeletionReport>>();
    std::future<DeletionReport> result = promise->get_future();
    run(ids, std::move(progress), std::move(isCancelled),
        [promise](DeletionReport report) { promise->set_value(std::move(report)); });
    return result.get();
}

} // namespace OrletCore
