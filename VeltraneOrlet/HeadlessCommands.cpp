/*
 * Runs the program without its interface when a switch asks for it: a scan or a search for
 * duplicates written as JSON, or a dry run of the leftovers written as text. The arguments are
 * parsed into one request, and the matching run function gives the exit status. Both JSON modes
 * scan the root, report an unreadable root, build and write the JSON, and free the tree last.
 * Results go to standard output and messages to standard error, so a script can read the output by
 * itself.
 */
#include "VeltraneOrlet/HeadlessCommands.hpp"

#include "VeltraneOrlet/Arguments.hpp"
#include "VeltraneOrlet/LeftoversDryRun.hpp"

#include "OrletCore/finders/DuplicateFinder.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/FileStatus.hpp"
#include "OrletCore/platform/HomeFolder.hpp"
#include "OrletCore/platform/ProcessMemory.hpp"
#include "OrletCore/scanning/Coverage.hpp"
#include "OrletCore/scanning/FileTree.hpp"
#include "OrletCore/scanning/ScanCancellation.hpp"
#include "OrletCore/scanning/TreeScanner.hpp"
#include "OrletCore/scanning/VolumeInfo.hpp"
#include "OrletCore/support/Json.hpp"
#include "OrletCore/support/Text.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace VeltraneOrlet::HeadlessCommands {
namespace {
using namespace OrletCore;

constexpr std::int64_t defaultChildrenLimit = 20;

// A count of children: an integer as the launch options read one (an optional "+" or "-", then
// decimal digits, within the signed 64-bit range) of 0 or more; anything else gives the default.
std::int64_t childrenLimit(const std::vector<std::string>& arguments)
{
    // "--top 5" and "--top +5" give 5 and "--top 0" gives an empty list of children, while "--top
    // -3", "--top many" and a "--top" at the end give 20.
    const auto text = Arguments::valueAfter(arguments, "--top");
    const auto value = text ? Arguments::integer(*text) : std::nullopt;
    if (!value || *value < 0) return defaultChildrenLimit;
    return *value;
}

// Why a scan could not read its root: one sentence naming the root and the system's reason, or
// nothing when the root was read.
std::optional<std::string> unreadableRoot(const std::string& root, const FileTree& tree)
{
    // The tree only keeps a flag, not the system's error, so the steps of reading a folder are
    // repeated here until one fails: status, opening, listing. If all of them succeed by now, the
    // message falls back to a general reason.
    if (tree.count() == 0 || !tree.flags(0).contains(NodeFlags::unreadable)) return std::nullopt;
    std::error_code reason = platform::followedStatus(root).error();
    if (!reason) {
        if (auto folder = platform::openFolder(root); !folder) reason = folder.error();
        else reason = platform::folderEntries(folder->get()).error();
    }
    return "VeltraneOrlet: cannot read " + Text::singleLine(root) + ": " +
           (reason ? reason.message() : std::string("it could not be listed"));
}

// Writes all of a text to standard output; false when the output refuses it.
bool writeOut(std::string_view text)
{
    return !platform::writeAll(platform::standardOutput, text);
}

} // namespace

Request parse(const std::vector<std::string>& arguments)
{
    // The program path is not a switch.
    const std::vector<std::string> switches(arguments.empty() ? arguments.begin() : arguments.begin() + 1,
                                            arguments.end());
    Request request;
    // The order sets the priority: the dry run wins over duplicates, and duplicates over a scan.
    // The dry run needs only its switch, while the other two need a value. A "--duplicates-json"
    // at the very end counts as absent, and a "--scan-json" with a value before it is then used.
    if (std::find(switches.begin(), switches.end(), "--leftovers-dry-run") != switches.end()) {
        request.mode = Request::Mode::leftoversDryRun;
    } else if (auto root = Arguments::valueAfter(switches, "--duplicates-json")) {
        request.mode = Request::Mode::duplicates;
        request.root = std::move(*root);
    } else if (auto scanRoot = Arguments::valueAfter(switches, "--scan-json")) {
        request.mode = Request::Mode::scan;
        request.root = std::move(*scanRoot);
        request.childrenLimit = childrenLimit(switches);
    }
    return request;
}

// Builds the scan's JSON from values that were already gathered, without reading the disk for
// sizes again. Node 0 is the root, so its allocated size is the total. The root is written as it
// was given, while the children's paths are put into their visible form.
nlohmann::json scanJson(const std::string& root, const ScanResult& result, const std::optional<VolumeInfo>& volume,
                        std::uint64_t peakFootprintBytes, std::int64_t limit)
{
    const FileTree& tree = result.tree;
    const PathCanonicalizer& canonicalizer = PathCanonicalizer::shared();

    nlohmann::json children = nlohmann::json::array();
    const auto rootChildren = tree.children(0);
    // The limit must be 0 or more, since the cast would turn a negative one into a huge count and
    // list every child. With a limit of 20 and 7 children, 7 are shown.
    const std::size_t shown = std::min(rootChildren.size(), static_cast<std::size_t>(limit));
    for (std::size_t k = 0; k < shown; ++k) {
        const std::int64_t child = rootChildren[k];
        children.push_back({
            {"path", canonicalizer.visiblePath(tree.walkedPath(child))},
            {"allocatedBytes", tree.allocated(child)},
            {"isFolder", tree.isFolder(child)},
            {"hasHardLinks", tree.sharesHardLinksWithAnotherTopLevelEntry(child)},
        });
    }

    nlohmann::json object = {
        {"root", root},
        {"entries", tree.count()},
        {"allocatedBytes", tree.allocated(0)},
        {"unreadable", tree.unreadableCount()},
        {"cloudFilesNotDownloaded", tree.datalessCount()},
        {"otherVolumesSkipped", tree.otherVolumeCount()},
        {"cancelled", result.cancelled},
        {"durationSeconds", result.duration},
        {"firstProgressSeconds", result.firstProgress.value_or(-1.0)},
        {"peakFootprintBytes", peakFootprintBytes},
        {"children", std::move(children)},
    };
    // Both "volume" and "notMeasuredBytes" are absent when the volume could not be read, so a
    // reader of the JSON must not count on them.
    if (volume) {
        object["volume"] = {
            {"total", volume->total},
            {"free", volume->free},
            {"used", volume->used},
            {"availableForImportantUsage", volume->availableForImportantUsage},
            {"purgeable", volume->purgeable()},
            {"otherVolumes", volume->otherVolumes()},
        };
        object["notMeasuredBytes"] = Coverage(volume->used, tree).notMeasured();
    }
    return object;
}

// Groups and the files within them keep the order they were found in, and no groups gives an empty
// list under "groups", not a missing key.
nlohmann::json duplicatesJson(const std::vector<DuplicateGroup>& groups)
{
    nlohmann::json list = nlohmann::json::array();
    for (const DuplicateGroup& group : groups) {
        nlohmann::json files = nlohmann::json::array();
        for (const DuplicateFile& file : group.files) files.push_back(file.path);
        list.push_back({{"bytes", group.bytes}, {"files", std::move(files)}, {"suggestedKeep", group.suggestedKeep}});
    }
    return {{"groups", std::move(list)}};
}

int runDuplicates(const std::string& root)
{
    ScanCancellation cancellation;
    ScanResult result = TreeScanner::scan(root, std::nullopt, cancellation, nullptr);
    // As in the scan mode: the JSON and the status stay as they are, the line tells a person.
    if (const auto problem = unreadableRoot(root, result.tree)) std::fprintf(stderr, "%s\n", problem->c_str());
    const std::string home = platform::homeFolder();
    // If the home folder has no canonical form, its plain path is used and the search still runs.
    const std::string canonicalHome = PathCanonicalizer::shared().canonical(home).value_or(home);
    const auto groups = DuplicateFinder(DuplicateFinder::defaultMinimumBytes).run(result.tree, canonicalHome);
    const auto text = Json::writePretty(duplicatesJson(groups));
    // The whole text is made before any of it is written, so a failure here leaves standard output
    // empty.
    if (!text) {
        std::fprintf(stderr, "VeltraneOrlet: could not write the duplicates as JSON\n");
        return 1;
    }
    if (!writeOut(*text + "\n")) {
        std::fprintf(stderr, "VeltraneOrlet: could not write to standard output\n");
        return 1;
    }
    // The tree is given away here, so this has to stay behind the last use of the result. The
    // early returns above leave it to the destructor.
    FileTree::freeInParallel(std::move(result.tree));
    return 0;
}

int runScan(const std::string& root, std::int64_t limit)
{
    ScanCancellation cancellation;
    ScanResult result = TreeScanner::scan(root, std::nullopt, cancellation, nullptr);
    // The JSON and the status stay as they are for scripts; the line tells a person what went wrong.
    if (const auto problem = unreadableRoot(root, result.tree)) std::fprintf(stderr, "%s\n", problem->c_str());
    const auto volume = VolumeInfo::read(root);
    // The peak is read before scanJson starts, so it covers the scan but not the building of the
    // JSON.
    const auto text = Json::writePretty(scanJson(root, result, volume, platform::peakResidentBytes(), limit));
    if (!text) {
        std::fprintf(stderr, "VeltraneOrlet: could not write the scan as JSON\n");
        return 1;
    }
    // The line break is written only after the JSON went out in full, and a failure of either
    // gives status 1.
    if (!writeOut(*text) || !writeOut("\n")) {
        std::fprintf(stderr, "VeltraneOrlet: could not write to standard output\n");
        return 1;
    }
    FileTree::freeInParallel(std::move(result.tree));
    return 0;
}

// Unlike the other two modes this one takes no root and writes its text as it comes, without
// adding a line break.
int leftoversDryRun()
{
    if (!writeOut(LeftoversDryRun::live())) {
        std::fprintf(stderr, "VeltraneOrlet: could not write to standard output\n");
        return 1;
    }
    return 0;
}

// Returns only when no mode was asked for, so the caller can then go on with its normal start. In
// the other cases the process ends here with the status of the run: 0 once the output is written,
// 1 when it could not be made or written.
void runIfRequested(const std::vector<std::string>& arguments)
{
    const Request request = parse(arguments);
    switch (request.mode) {
    case Request::Mode::none: return;
    // std::exit does not return, so no case falls through to the next. It also skips the
    // destructors of local objects, so the callers' locals are not cleaned up.
    case Request::Mode::leftoversDryRun: std::exit(leftoversDryRun());
    case Request::Mode::duplicates: std::exit(runDuplicates(request.root));
    case Request::Mode::scan: std::exit(runScan(request.root, request.childrenLimit));
    }
}

} // namespace VeltraneOrlet::HeadlessCommands
