#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OrletCore {

// Maps paths between their visible form (/Users/ann) and their data-volume form
// (/System/Volumes/Data/Users/ann) through the system's firmlinks table. Immutable; copies share
// the parsed table. Paths are compared as bytes.
class PathCanonicalizer {
public:
    struct Mapping {
        std::string dataRelative; // relative to the data volume's root, no leading "/"
        std::string visible;      // the absolute path the system shows
        friend bool operator==(const Mapping&, const Mapping&) = default;
    };

    static constexpr std::string_view dataVolumePrefix = "/System/Volumes/Data";

    // Parses a firmlinks table: one "visible<TAB>dataRelative" pair per line.
    explicit PathCanonicalizer(std::string_view firmlinksTable);

    // The process-wide instance, built once from the system's table.
    static const PathCanonicalizer& shared();

    // Longest `dataRelative` first; equal lengths keep the table's order.
    const std::vector<Mapping>& mappings() const { return *mappings_; }

    std::string visiblePath(std::string_view path) const;
    std::string dataVolumePath(std::string_view path) const;

    // The real visible path: realpath, then `visiblePath`. Nothing when it cannot be resolved.
    std::optional<std::string> canonical(const std::string& path) const;

private:
    std::shared_ptr<const std::vector<Mapping>> mappings_;
};

// The two primitives the safety code follows everywhere.
namespace RealPath {

// True when the path equals the root or begins with the root followed by "/"; a root that already
// ends with "/" is its own prefix. Bytes are compared.
bool isInside(std::string_view path, std::string_view root);

// The platform's realpath; nothing when the path cannot be resolved.
std::optional<std::string> resolve(const std::string& path);

} // namespace RealPath
} // namespace OrletCore
