#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace OrletCore {
class FileTree;
struct DuplicateGroup;
struct ScanResult;
struct VolumeInfo;
} // namespace OrletCore

namespace VeltraneOrlet::HeadlessCommands {

// Runs the headless mode the process arguments ask for (program path first) and ends the process
// inside the call; returns only when no headless mode was asked for.
void runIfRequested(const std::vector<std::string>& arguments);

// What the arguments ask for, in the order the modes are tested.
struct Request {
    enum class Mode { none, leftoversDryRun, duplicates, scan };
    Mode mode = Mode::none;
    std::string root;              // the duplicates or scan root, exactly as given
    std::int64_t childrenLimit = 20; // the scan's "--top"
    friend bool operator==(const Request&, const Request&) = default;
};
Request parse(const std::vector<std::string>& arguments);

// The scan mode's object, from a scan's result, the volume's figures (when read) and the peak
// memory footprint.
nlohmann::json scanJson(const std::string& root, const OrletCore::ScanResult& result,
                        const std::optional<OrletCore::VolumeInfo>& volume, std::uint64_t peakFootprintBytes,
                        std::int64_t childrenLimit);

// The leftovers dry run: prints its report and answers the process's exit status.
int leftoversDryRun();

// The duplicates mode's object: {"groups": [{"bytes", "files", "suggestedKeep"}, …]} in the
// finder's order.
nlohmann::json duplicatesJson(const std::vector<OrletCore::DuplicateGroup>& groups);

// The duplicates mode: scans the root, searches the home folder's part of it, prints the object,
// and answers the process's exit status.
int runDuplicates(const std::string& root);

// The scan mode: scans, prints the object, and answers the process's exit status.
int runScan(const std::string& root, std::int64_t childrenLimit);

} // namespace VeltraneOrlet::HeadlessCommands
