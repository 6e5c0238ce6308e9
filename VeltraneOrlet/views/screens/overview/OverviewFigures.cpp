/*
 * Turns volume figures, scan results and coverage into the strings, rows and widths that the
 * overview's widgets show. The functions keep no state: each works from its arguments, and the
 * widgets call them again when the model changes. Sizes go through one byte formatter, so a figure
 * reads the same in a row, a status line or a sentence.
 */
#include "VeltraneOrlet/views/screens/overview/OverviewFigures.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"

#include "OrletCore/paths/ByteFormat.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/support/PathComponents.hpp"

#include <algorithm>

namespace VeltraneOrlet::OverviewFigures {

using OrletCore::ByteFormat::string;

std::uint64_t reservedBytes(const OrletCore::VolumeInfo& volume)
{
    // Used counts every block that is not free, and free only what the user may take, so the rest
    // of the total is the free blocks kept back for the administrator.
    return volume.otherVolumes();
}

std::vector<VolumeRow> volumeRows(const OrletCore::VolumeInfo& volume, std::optional<std::uint64_t> trashBytes)
{
    std::vector<VolumeRow> rows;
    if (const std::uint64_t reserved = reservedBytes(volume); reserved > 0)
        rows.push_back({Texts::rowReserved, string(reserved), Texts::rowReservedNote});
    // The Trash row is added whatever its size and comes last. VolumeCard::refresh() relies on
    // this: it takes the last row for the Trash, and more than one row means the first is the
    // reserved space.
    rows.push_back({Texts::rowTrash, trashBytes ? string(*trashBytes) : Texts::unknownFigure, Texts::rowTrashNote});
    return rows;
}

UsageSegments usageSegments(const OrletCore::VolumeInfo& volume, double width)
{
    // A negative width would give std::clamp an upper bound below its lower one, which is
    // undefined.
    width = std::max(width, 0.0);
    // A total of 0 is taken as 1, so the divisions below stay finite.
    const double scale = volume.total <= 1 ? 1.0 : static_cast<double>(volume.total);
    UsageSegments segments;
    segments.used = std::clamp(width * static_cast<double>(volume.used) / scale, 0.0, width);
    // The reserved part may take only what used has left. With a width of 300, a total of 1000,
    // 600 used and 100 reserved, the segments are 180, 30 and 90; with 1200 used they are 300, 0
    // and 0.
    segments.reserved =
        std::clamp(width * static_cast<double>(reservedBytes(volume)) / scale, 0.0, width - segments.used);
    segments.rest = std::max(width - segments.used - segments.reserved, 0.0);
    return segments;
}

std::vector<BiggestEntry> biggest(const OrletCore::FileTree* tree, const std::optional<OrletCore::ScanProgress>& progress,
                                  const std::string& scanRoot, const OrletCore::PathCanonicalizer& canonicalizer)
{
    std::vector<BiggestEntry> entries;
    if (tree != nullptr) {
        // Index 0 is the tree's root. The children are taken in the order the tree gives them,
        // without sorting here, until the limit is reached.
        for (const std::uint32_t child : tree->children(0)) {
            if (entries.size() == biggestLimit) break;
            entries.push_back({canonicalizer.visiblePath(tree->walkedPath(child)), tree->allocated(child)});
        }
    } else if (progress) {
        for (const OrletCore::ScanProgress::TopLevel& entry : progress->topLevel) {
            if (entries.size() == biggestLimit) break;
            entries.push_back({canonicalizer.visiblePath(OrletCore::PathComponents::appending(scanRoot, entry.name)),
                               entry.bytes});
        }
    }
    return entries;
}

double barWidth(std::uint64_t bytes, std::uint64_t largest, double width)
{
    const double scale = largest == 0 ? 1.0 : static_cast<double>(largest);
    // The floor keeps a tiny or empty entry visible: in a width of 200, 50 bytes against 100 give
    // 100, and 0 bytes give 2.
    return std::max(2.0, width * static_cast<double>(bytes) / scale);
}

bool isDataVolume(const std::string& scanRoot, const std::string& dataVolumePath)
{
    return scanRoot == dataVolumePath;
}

std::string scanCardTitle(const std::string& scanRoot, const std::string& dataVolumePath)
{
    if (isDataVolume(scanRoot, dataVolumePath)) return Texts::biggestOnDisk;
    const std::string_view last = OrletCore::PathComponents::lastComponent(scanRoot);
    // Only the root itself has no last component: it is its own name.
    return Texts::biggestIn + (last.empty() ? std::string(OrletCore::PathComponents::trimmed(scanRoot)) : std::string(last));
}

std::string scanStatus(const std::optional<OrletCore::ScanProgress>& progress)
{
    const std::int64_t entries = progress ? progress->entries : 0;
    const std::uint64_t bytes = progress ? progress->bytes : 0;
    return Text::grouped(entries) + Texts::itemsSeparator + string(bytes);
}

std::string coverageSentence(const OrletCore::Coverage& coverage, bool scanStopped)
{
    // The count of unreadable entries ends the sentence in both cases; only the wording before it
    // depends on whether the scan was stopped.
    return Texts::measuredPrefix + string(coverage.measured) + Texts::measuredOf + string(coverage.used) +
           Texts::measuredUsed + Texts::notMeasuredPrefix + string(coverage.notMeasured()) +
           (scanStopped ? Texts::notMeasuredStopped : Texts::notMeasuredReasons) +
           Text::grouped(coverage.unreadableEntries) + Texts::notMeasuredUnreadable;
}

} // namespace VeltraneOrlet::OverviewFigures
