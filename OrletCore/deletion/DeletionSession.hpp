#pragma once

#include "OrletCore/deletion/DeletionItem.hpp"
#include "OrletCore/deletion/DeletionReport.hpp"
#include "OrletCore/deletion/Trasher.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace OrletCore {

// The application's one gateway to the trasher. Items offered for confirmation are registered by
// identifier; a run names the approved identifiers and the trasher moves the matching items on a
// fresh thread "orlet.trasher", so no caller's thread does file work. Afterwards the session
// forgets the items that moved.
//
// Its operations may be called from any thread; each runs alone. A run does not hold the session
// while the trasher works, so nothing here keeps two runs apart: a caller that wants one at a time
// guards that itself.
class DeletionSession {
public:
    using Completion = std::function<void(DeletionReport report)>;

    static constexpr const char* threadName = "orlet.trasher";

    explicit DeletionSession(Trasher trasher);
    virtual ~DeletionSession() = default;
    DeletionSession(const DeletionSession&) = delete;
    DeletionSession& operator=(const DeletionSession&) = delete;

    // Stores each item under its identifier, in order; a later item replaces an earlier one.
    virtual void registerItems(const std::vector<DeletionItem>& items);

    // The item registered under the identifier.
    virtual std::optional<DeletionItem> item(const std::string& id) const;

    // Runs the registered items of `ids`, in the order of `ids`, under a new session identifier;
    // unknown identifiers are dropped, one given twice runs twice. `progress` and `isCancelled`
    // are called on the trasher's thread. Blocks the calling thread until the report is there.
    virtual DeletionReport run(const std::vector<std::string>& ids, Trasher::Progress progress,
                               Trasher::IsCancelled isCancelled);

    // The same, without blocking: returns at once and calls `completion` with the report on the
    // trasher's thread, after the moved items were forgotten.
    virtual void run(const std::vector<std::string>& ids, Trasher::Progress progress, Trasher::IsCancelled isCancelled,
                     Completion completion);

    const Trasher& trasher() const;

private:
    struct State;
    // The registered items of `ids`, in the order of `ids`.
    std::vector<DeletionItem> select(const std::vector<std::string>& ids) const;

    std::shared_ptr<State> state_; // shared with runs in flight, so a run may outlive its caller
};

} // namespace OrletCore
