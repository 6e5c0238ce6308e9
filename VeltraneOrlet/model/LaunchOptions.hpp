#pragma once

#include "VeltraneOrlet/model/Screen.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VeltraneOrlet {

// The launch switches of the windowed application. No argument is ever an error: unknown ones are
// ignored, and a switch without a usable value keeps its default.
struct LaunchOptions {
    std::optional<Screen> openScreen;        // "--open": the screen shown first
    std::optional<std::string> scanPath;     // "--scan": scanned once access is known ("volume": the data volume)
    bool quitAfterScan = false;              // "--quit-after-scan", anywhere in the list
    std::optional<std::string> diagnosticsPath; // "--diagnostics": the diagnostics file
    std::optional<std::string> snapshotPath; // "--snapshot": the window picture
    std::optional<double> snapshotDelay;     // "--snapshot-delay", seconds
    double scanDelay = 0;                    // "--scan-delay", seconds
    std::int64_t simulatedHovers = 0;        // "--simulate-hover": hover hit-tests the map runs for timing
    std::optional<std::string> selectApp;    // "--select-app": the application the Uninstall screen selects
    bool allowWithoutFullDiskAccess = false; // no switch: false in every run

    friend bool operator==(const LaunchOptions&, const LaunchOptions&) = default;

    LaunchOptions() = default;
    // Parses a whole argument list, program path first.
    explicit LaunchOptions(const std::vector<std::string>& arguments);

    // A run of the unattended switches (a picture, a diagnostics file, a quit after the scan): its
    // output is its own, so it runs as an instance of its own rather than handing over to a window
    // already open.
    bool runsUnattended() const { return snapshotPath || quitAfterScan || diagnosticsPath; }

    // The options of this process, parsed on first use from the arguments `saveArguments` kept.
    static const LaunchOptions& current();
    // Keeps a copy of the process's arguments as the entry point received them (Qt removes its own
    // switches from the list it keeps). Called once, before `current`.
    static void saveArguments(std::vector<std::string> arguments);
    static const std::vector<std::string>& savedArguments();

};

} // namespace VeltraneOrlet
