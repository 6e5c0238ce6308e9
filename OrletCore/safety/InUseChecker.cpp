#include "OrletCore/safety/InUseChecker.hpp"

#include "OrletCore/paths/NeverTouch.hpp"
#include "OrletCore/platform/CachedStat.hpp"
#include "OrletCore/platform/ProcessId.hpp"
#include "OrletCore/safety/ProcessTableScan.hpp"
#include "OrletCore/support/PathComponents.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace OrletCore::InUseChecker {
namespace {

// Whether a path that a process names leads into the target: by its text, its visible form, or
// where it really leads. The last step examines the path without waiting on its file system, and
// never through the process table, whose links would lead to the caller's own files.
bool touches(const std::string& candidate, const std::string& target)
{
    if (!candidate.starts_with('/')) return false;
    const std::string path = NeverTouch::standardized(candidate);
    if (RealPath::isInside(path, target)) return true;
    const PathCanonicalizer& canonicalizer = PathCanonicalizer::shared();
    if (RealPath::isInside(canonicalizer.visiblePath(path), target)) return true;
    const auto resolved = platform::cachedRealpath(path, true);
    return resolved && RealPath::isInside(canonicalizer.visiblePath(*resolved), target);
}

// The test for one open or mapped file: the item's own identity, or, for a folder, a file whose
// path lies inside it.
bool fileMatches(const ProcessReader::VnodeRef& file, const std::string& realPath, const FileIdentity& identity,
                 bool isDirectory, const PathCanonicalizer& canonicalizer)
{
    if (file.identity == identity) return true;
    if (!isDirectory || !file.path.starts_with('/')) return false;
    // Only a data-volume path has another visible form; the others are compared as they are.
    if (!file.path.starts_with(PathCanonicalizer::dataVolumePrefix)) return RealPath::isInside(file.path, realPath);
    return RealPath::isInside(canonicalizer.visiblePath(file.path), realPath);
}

enum class Outcome : std::uint8_t { notExamined, unchecked, free, uses };

} // namespace

std::vector<ProcessUse> OpenFiles::users(const FileIdentity& identity, const std::string& path, bool isPackage) const
{
    std::vector<ProcessUse> result;
    if (const auto it = byIdentity.find(identity); it != byIdentity.end()) result = it->second;
    if (!isPackage) return result;
    for (const PathUse& entry : byPath) {
        if (!RealPath::isInside(entry.path, path)) continue;
        if (std::find(result.begin(), result.end(), entry.use) == result.end()) result.push_back(entry.use);
    }
    return result;
}

InUseReport check(const std::string& realPath, const FileIdentity& identity, bool isDirectory,
                  const MappedFilesSnapshot& mapped, const PathCanonicalizer& canonicalizer,
                  const ProcessReader& reader)
{
    const std::int32_t self = platform::currentProcessId();
    const std::vector<std::int32_t> pids = reader.allPIDs();
    std::vector<Outcome> outcomes(pids.size(), Outcome::notExamined);
    std::vector<ProcessUse> uses(pids.size());

    ProcessTableScan::forEachIndex(pids.size(), [&](std::size_t i) {
        const std::int32_t pid = pids[i];
        if (pid == self) return;
        const auto files = reader.openFiles(pid);
        if (!files) {
            outcomes[i] = Outcome::unchecked;
            return;
        }
        const bool holds = std::any_of(files->begin(), files->end(), [&](const ProcessReader::VnodeRef& file) {
            return fileMatches(file, realPath, identity, isDirectory, canonicalizer);
        });
        if (!holds && !usesByArguments(pid, realPath, reader)) {
            outcomes[i] = Outcome::free;
            return;
        }
        outcomes[i] = Outcome::uses;
        uses[i] = ProcessTableScan::useOf(reader, pid);
    });

    InUseReport report;
    for (std::size_t i = 0; i < pids.size(); ++i) {
        if (outcomes[i] == Outcome::unchecked) ++report.uncheckedProcesses;
        if (outcomes[i] == Outcome::uses) report.users.push_back(std::move(uses[i]));
    }
    const std::size_t liveUsers = report.users.size();
    for (const MappedFilesSnapshot::Entry& entry : mapped.byProcess) {
        const auto sameProcess = [&](const ProcessUse& use) { return use.pid == entry.use.pid; };
        if (std::any_of(report.users.begin(), report.users.begin() + static_cast<std::ptrdiff_t>(liveUsers), sameProcess))
            continue;
        const bool holds = std::any_of(entry.files.begin(), entry.files.end(), [&](const ProcessReader::VnodeRef& file) {
            return fileMatches(file, realPath, identity, isDirectory, canonicalizer);
        });
        if (holds) report.users.push_back(entry.use);
    }
    return report;
}

bool usesByArguments(std::int32_t pid, const std::string& realPath, const ProcessReader& reader)
{
    if (const auto executable = reader.executablePath(pid); executable && touches(*executable, realPath))
        return true;
    const auto workingFolder = reader.currentDirectory(pid);
    if (workingFolder && touches(*workingFolder, realPath)) return true;
    const auto arguments = reader.arguments(pid);
    if (!arguments) return false;
    for (const std::string& argument : *arguments) {
        // Catches forms such as "--root=" followed by the path.
        if (argument.find(realPath) != std::string::npos) return true;
        if (touches(argument, realPath)) return true;
        if (workingFolder && !argument.starts_with('/') && !argument.starts_with('-') &&
            (argument.find('/') != std::string::npos || argument == "node_modules") &&
            touches(PathComponents::appending(*workingFolder, argument), realPath))
            return true;
    }
    return false;
}

OpenFiles openFileSnapshot(std::int32_t excluding, const ProcessReader& reader)
{
    const auto processes = ProcessTableScan::filesOfEveryProcess(reader, excluding, &ProcessReader::openFiles);

    const PathCanonicalizer& canonicalizer = PathCanonicalizer::shared();
    OpenFiles table;
    for (const auto& process : processes) {
        for (const ProcessReader::VnodeRef& file : process.files) {
            auto& holders = table.byIdentity[file.identity];
            if (std::find(holders.begin(), holders.end(), process.use) == holders.end())
                holders.push_back(process.use);
            if (file.path.starts_with('/')) table.byPath.push_back({canonicalizer.visiblePath(file.path), process.use});
        }
    }
    return table;
}

} // namespace OrletCore::InUseChecker
