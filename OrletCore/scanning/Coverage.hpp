#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace OrletCore {

class FileTree;

// What a whole-disk scan measured against the volume's own "used" figure, so that the part of the
// disk the scan did not reach can be shown instead of passed over.
struct Coverage {
    std::uint64_t used = 0;                  // the volume's used bytes when the scan finished
    std::uint64_t measured = 0;              // the tree's total size on disk
    std::int64_t unreadableEntries = 0;      // entries the scan could not read
    std::int64_t cloudFilesNotDownloaded = 0; // files whose contents live only in the cloud
    std::int64_t otherVolumesSkipped = 0;    // mount points of other volumes not entered

    Coverage() = default;
    Coverage(std::uint64_t used, std::uint64_t measured, std::int64_t unreadableEntries,
             std::int64_t cloudFilesNotDownloaded, std::int64_t otherVolumesSkipped)
        : used(used), measured(measured), unreadableEntries(unreadableEntries),
          cloudFilesNotDownloaded(cloudFilesNotDownloaded), otherVolumesSkipped(otherVolumesSkipped)
    {
    }

    // The volume's used bytes against a scanned tree (never empty: it always has its root): the
    // root's size on disk and the tree's counters.
    Coverage(std::uint64_t used, const FileTree& tree);

    friend bool operator==(const Coverage&, const Coverage&) = default;

    // The used space the scan did not reach; 0 when it measured as much or more.
    std::uint64_t notMeasured() const { return used > measured ? used - measured : 0; }
    bool measuredMoreThanUsed() const { return measured > used; }

    nlohmann::json toJson() const;
    // Nothing unless every field is there as a whole number in its field's range.
    static std::optional<Coverage> fromJson(const nlohmann::json& json);
};

} // namespace OrletCore
