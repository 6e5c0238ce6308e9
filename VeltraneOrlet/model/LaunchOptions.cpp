#include "VeltraneOrlet/model/LaunchOptions.hpp"

#include "OrletCore/scanning/VolumeInfo.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <system_error>

namespace VeltraneOrlet {
namespace {

std::vector<std::string>& processArguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}

// from_chars takes a leading "-" but not a "+": one "+" before a digit or a point is allowed.
std::string_view withoutPlus(std::string_view text)
{
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

} // namespace

std::optional<std::string> LaunchOptions::valueAfter(const std::vector<std::string>& arguments, std::string_view name)
{
    const auto found = std::find(arguments.begin(), arguments.end(), name);
    if (found == arguments.end() || std::next(found) == arguments.end()) return std::nullopt;
    return *std::next(found);
}

std::optional<double> LaunchOptions::parseSeconds(std::string_view text)
{
    text = withoutPlus(text);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (error != std::errc{} || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> LaunchOptions::parseInteger(std::string_view text)
{
    text = withoutPlus(text);
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    if (text.empty() || error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

LaunchOptions::LaunchOptions(const std::vector<std::string>& arguments)
{
    const auto value = [&](std::string_view name) { return valueAfter(arguments, name); };
    const auto seconds = [&](std::string_view name) -> std::optional<double> {
        const auto text = value(name);
        return text ? parseSeconds(*text) : std::nullopt;
    };

    if (const auto name = value("--open")) openScreen = screenFromRawValue(*name);
    if (const auto path = value("--scan")) scanPath = *path == "volume" ? OrletCore::VolumeInfo::dataVolumePath() : *path;
    quitAfterScan = std::find(arguments.begin(), arguments.end(), "--quit-after-scan") != arguments.end();
    diagnosticsPath = value("--diagnostics");
    snapshotPath = value("--snapshot");
    snapshotDelay = seconds("--snapshot-delay");
    scanDelay = seconds("--scan-delay").value_or(0);
    if (const auto text = value("--simulate-hover")) simulatedHovers = parseInteger(*text).value_or(0);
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
    static const LaunchOptions options(processArguments());
    return options;
}

} // namespace VeltraneOrlet
