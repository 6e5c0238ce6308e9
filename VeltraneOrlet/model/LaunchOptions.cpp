/*
 * Parses the process's arguments into option fields and holds the one result the whole process
 * reads. The entry point stores the list first, and the first call of `current` parses it; a list
 * saved after that changes `savedArguments` but no longer the options.
 */
#include "VeltraneOrlet/model/LaunchOptions.hpp"

#include "VeltraneOrlet/Arguments.hpp"

#include "OrletCore/scanning/VolumeInfo.hpp"

#include <algorithm>

namespace VeltraneOrlet {
namespace {

std::vector<std::string>& processArguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}

} // namespace

LaunchOptions::LaunchOptions(const std::vector<std::string>& arguments)
{
    const auto value = [&](std::string_view name) { return Arguments::valueAfter(arguments, name); };
    // A missing value and one `finiteNumber` rejects both come out as nothing, so each caller
    // picks its own default: `snapshotDelay` stays empty, `scanDelay` becomes 0.
    const auto seconds = [&](std::string_view name) -> std::optional<double> {
        const auto text = value(name);
        return text ? Arguments::finiteNumber(*text) : std::nullopt;
    };

    if (const auto name = value("--open")) openScreen = screenFromRawValue(*name);
    if (const auto path = value("--scan")) scanPath = *path == "volume" ? OrletCore::VolumeInfo::dataVolumePath() : *path;
    quitAfterScan = std::find(arguments.begin(), arguments.end(), "--quit-after-scan") != arguments.end();
    diagnosticsPath = value("--diagnostics");
    snapshotPath = value("--snapshot");
    snapshotDelay = seconds("--snapshot-delay");
    scanDelay = seconds("--scan-delay").value_or(0);
    if (const auto text = value("--simulate-hover")) simulatedHovers = Arguments::integer(*text).value_or(0);
    selectApp = value("--select-app");
    allowWithoutFullDiskAccess = false;
}

void LaunchOptions::saveArguments(std::vector<std::string> arguments)
{
    processArguments() = std::move(arguments);
}

const std::vector<std::string>& LaunchOptions::savedArguments()
{
    return processArguments();
}

const LaunchOptions& LaunchOptions::current()
{
    // Built once, on the first call. A call before `saveArguments` would parse the empty list and
    // fix the defaults for good.
    static const LaunchOptions options(processArguments());
    return options;
}

} // namespace VeltraneOrlet
