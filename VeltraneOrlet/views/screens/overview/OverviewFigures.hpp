#pragma once

#include "OrletCore/scanning/Coverage.hpp"
#include "OrletCore/scanning/ScanProgress.hpp"
#include "OrletCore/scanning/VolumeInfo.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace OrletCore {
class FileTree;
class PathCanonicalizer;
} // namespace OrletCore

// What the overview's cards show, worked out from the model's state without any widget.
namespace VeltraneOrlet::OverviewFigures {

// One line of the volume card's table of figures.
struct VolumeRow {
    std::string label;
    std::string value;
    std::string note;
    friend bool operator==(const VolumeRow&, const VolumeRow&) = default;
};

// The space the file system reserves for the administrator: free on the volume but not available
// to the user. It is what the volume's figures leave over beside used and free.
std::uint64_t reservedBytes(const OrletCore::VolumeInfo& volume);

// The reserved space, only when there is some, then the Trash ("—" while its size is unknown).
std::vector<VolumeRow> volumeRows(const OrletCore::VolumeInfo& volume, std::optional<std::uint64_t> trashBytes);

// The widths of the usage bar's three segments in a bar `width` wide: used, reserved, the rest.
// Every segment is clamped to what is left of the bar, never below zero, so figures that do not
// add up (used beyond the total, a total of 0) still fill exactly the bar.
struct UsageSegments {
    double used = 0;
    double reserved = 0;
    double rest = 0;
    friend bool operator==(const UsageSegments&, const UsageSegments&) = default;
};
UsageSegments usageSegments(const OrletCore::VolumeInfo& volume, double width);

// One of the biggest items of the last scan, or of the live scan.
struct BiggestEntry {
    std::string name;
    std::uint64_t bytes = 0;
    friend bool operator==(const BiggestEntry&, const BiggestEntry&) = default;
};

inline constexpr std::size_t biggestLimit = 8;

// The tree root's largest children, or, without a tree, the live progress's largest top-level
// entries of the scan of `scanRoot`; at most `biggestLimit`. Each by its visible path, so an entry
// is named alike while the scan runs and once it has ended.
std::vector<BiggestEntry> biggest(const OrletCore::FileTree* tree, const std::optional<OrletCore::ScanProgress>& progress,
                                  const std::string& scanRoot, const OrletCore::PathCanonicalizer& canonicalizer);

// A row's bar in an area `width` wide, scaled against the largest entry; at least 2 points.
double barWidth(std::uint64_t bytes, std::uint64_t largest, double width);

// Whether a scan root is the data volume: compared as text, so a trailing slash makes it a folder.
bool isDataVolume(const std::string& scanRoot, const std::string& dataVolumePath);

// "Biggest folders on this disk" for the data volume, else "Biggest items in " + the root's last
// component (the root "/" gives itself).
std::string scanCardTitle(const std::string& scanRoot, const std::string& dataVolumePath);

// "1,234 items · 5.6 GB" from the live progress; zeros before the first report.
std::string scanStatus(const std::optional<OrletCore::ScanProgress>& progress);

// "Measured … of … used. Not measured: … (snapshots, system and hidden data; N items could not be
// read)."; after a scan that was stopped the parenthesis says so instead of naming what a whole
// scan leaves out.
std::string coverageSentence(const OrletCore::Coverage& coverage, bool scanStopped);

} // namespace VeltraneOrlet::OverviewFigures
