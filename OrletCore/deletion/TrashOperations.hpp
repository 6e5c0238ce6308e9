#pragma once

#include "OrletCore/paths/FileIdentity.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace OrletCore {

// The outcome of one move to the Trash: where the item lies now, or why it did not move.
struct TrashMove {
    std::optional<std::string> location;
    std::string errorDescription; // shown to the user after "Could not move to the Trash: "
    // Not the approved item but something put in its place after the last check reached the
    // Trash; it was sent back where possible. The session cannot trust the Trash any more.
    bool foreignItemMoved = false;

    static TrashMove movedTo(std::string location) { return {std::move(location), {}}; }
    static TrashMove failed(std::string description) { return {std::nullopt, std::move(description)}; }
    static TrashMove foreign(std::string description) { return {std::nullopt, std::move(description), true}; }

    friend bool operator==(const TrashMove&, const TrashMove&) = default;
};

// How the trasher moves items. The only way anything reaches the Trash.
class TrashOperations {
public:
    // What a move did ahead of the item's last checks, for that move alone.
    class Prepared {
    public:
        virtual ~Prepared() = default;
    };

    virtual ~TrashOperations() = default;

    // Does ahead of the last checks of the item at `path` what its move can do without touching
    // the item or the names in the Trash, so that the move then takes less time; nothing by
    // default. May run on another thread than the move, beside the checks.
    virtual std::unique_ptr<Prepared> prepare(const std::string& path) const;

    // The most bytes that the location a move of the item at `path` reports can take, for the
    // journal to keep room for it ahead of the move: by default a path as long as the kernel
    // takes one (PATH_MAX) and a name (NAME_MAX).
    virtual std::size_t locationBytesAtMost(const std::string& path) const;

    // Moves the item at `path` to the Trash, provided it still has the `approved` identity, and
    // reports where it went. An item that arrives elsewhere than by a rename on its own volume
    // cannot be recognised there by identity, so moves never copy.
    virtual TrashMove moveToTrash(const std::string& path, const FileIdentity& approved) const = 0;
    // The same, with what `prepare` did for this path.
    virtual TrashMove moveToTrash(const std::string& path, const FileIdentity& approved, const Prepared* prepared) const;
};

} // namespace OrletCore
