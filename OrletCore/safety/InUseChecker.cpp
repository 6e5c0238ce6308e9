#include "OrletCore/safety/InUseChecker.hpp"

#include "OrletCore/paths/NeverTouch.hpp"
#include "OrletCore/platform/CachedStat.hpp"
#include "OrletCore/platform/OverlayLayers.hpp"
#include "OrletCore/platform/ProcessId.hpp"
#include "OrletCore/safety/ProcessTableScan.hpp"
#include "OrletCore/safety/ProcessText.hpp"
#include "OrletCore/support/PathComponents.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace OrletCore::InUseChecker {
namespace {

// Whether a path needs the lexical standardisation: it holds an empty, "." or ".." component, or
// ends in "/".
bool needsStandardizing(std::string_view path)
{
    if (path.size() > 1 && path.ends_with('/')) return true;
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
        const std::string_view rest = path.substr(slash + 1);
        if (rest.starts_with('/') || rest == "." || rest.starts_with("./") || rest == ".." || rest.starts_with("../"))
            return true;
    }
    return false;
}

// The item of one check as the processes may hold it: its real visible path and identity, and,
// on an overlay, the paths and identities of the layers' files that the overlay shows there
// (`platform::overlayLayerFiles`). A program holds an overlay's file through the layer's file,
// whether it opened or mapped it through the overlay or in the layer's own folder.
struct Layers {
    std::vector<std::string> paths;
    std::vector<FileIdentity> identities;

    static Layers of(const std::string& realPath, bool isDirectory)
    {
        Layers layers;
        for (platform::LayerFile& file : platform::overlayLayerFiles(realPath, isDirectory)) {
            layers.identities.push_back({file.device, file.inode});
            layers.paths.push_back(std::move(file.path));
        }
        return layers;
    }
    bool holdIdentity(const FileIdentity& identity) const
    {
        return std::find(identities.begin(), identities.end(), identity) != identities.end();
    }
    // Whether a path lies inside one of the layers' paths.
    bool hold(std::string_view path) const
    {
        return std::any_of(paths.begin(), paths.end(), [&](const std::string& layer) { return RealPath::isInside(path, layer); });
    }
};

// What one check looks for: the item's real visible path and, for a file other than a folder, its
// identity, with its layers' files. Where a path that processes name really leads is found out
// once per check, however many processes name it. Safe to use from the pass's threads at once.
class Target {
public:
    // Where a path came from: the kernel reports the paths of a process's executable and working
    // folder resolved, while a process names others as it likes.
    enum class Named : bool { byTheProcess, resolvedByTheKernel };

    Target(const std::string& realPath, std::optional<FileIdentity> file, const Layers& layers)
        : path_(realPath), file_(file), layers_(layers)
    {
    }

    const std::string& path() const { return path_; }
    bool isFolder() const { return !file_; }

    // Whether a path that a process names leads into the target: by its text, its visible form,
    // or where it really leads.
    bool isTouchedBy(std::string_view candidate, Named named = Named::byTheProcess)
    {
        if (!candidate.starts_with('/')) return false;
        std::string standardized;
        if (needsStandardizing(candidate)) {
            standardized = NeverTouch::standardized(candidate);
            candidate = standardized;
        }
        if (RealPath::isInside(candidate, path_) || layers_.hold(candidate)) return true;
        // Only a data-volume path has another visible form.
        if (candidate.starts_with(PathCanonicalizer::dataVolumePrefix) &&
            RealPath::isInside(PathCanonicalizer::shared().visiblePath(candidate), path_))
            return true;
        // A path the kernel resolved leads where it says; "/" leads nowhere but to itself.
        if (named == Named::resolvedByTheKernel || candidate == "/") return false;
        Known& known = known_[std::hash<std::string_view>{}(candidate) % stripes];
        {
            const std::lock_guard lock(known.mutex);
            if (const auto found = known.leadsInside.find(candidate); found != known.leadsInside.end()) return found->second;
        }
        const bool inside = leadsInside(std::string(candidate));
        const std::lock_guard lock(known.mutex);
        known.leadsInside.emplace(candidate, inside);
        return inside;
    }

private:
    // Where a standardised path really leads, examined without waiting on its file system, and
    // never through the process table, whose links would lead to the caller's own files. A path
    // can lead to a file only where it leads to the file's identity, which one status shows, so
    // the path is resolved step by step only then.
    bool leadsInside(const std::string& path) const
    {
        if (file_) {
            const auto status = platform::cachedStatus(path, true);
            if (!status) return false;
            const FileIdentity identity{status->device, status->inode};
            if (identity != *file_ && !layers_.holdIdentity(identity)) return false;
        }
        const auto resolved = platform::cachedRealpath(path, true);
        return resolved && (RealPath::isInside(PathCanonicalizer::shared().visiblePath(*resolved), path_) ||
                            layers_.hold(*resolved));
    }

    // Where the paths named so far lead, by standardised path, in stripes of their own so that the
    // pass's threads seldom wait on one another.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
    };
    struct Known {
        std::mutex mutex;
        std::unordered_map<std::string, bool, Hash, std::equal_to<>> leadsInside;
    };
    static constexpr std::size_t stripes = 16;

    const std::string& path_;
    const std::optional<FileIdentity> file_;
    const Layers& layers_;
    std::array<Known, stripes> known_;
};

// Whether the process's executable, working folder or arguments touch the target. A working
// folder is a folder, so it can lie in a folder target but never be a file target; for a file it
// is read only to place the arguments that are relative to it. A thread with a working folder of
// its own works there too; the arguments are placed by the process's.
bool namesThePath(const ProcessReader::Process& process, Target& target)
{
    using Named = Target::Named;
    if (const auto executable = process.executablePath();
        executable && target.isTouchedBy(*executable, Named::resolvedByTheKernel))
        return true;
    std::optional<std::optional<std::string>> workingFolder; // read once, when first needed
    const auto working = [&]() -> const std::optional<std::string>& {
        if (!workingFolder) workingFolder.emplace(process.currentDirectory());
        return *workingFolder;
    };
    if (target.isFolder()) {
        if (working() && target.isTouchedBy(*working(), Named::resolvedByTheKernel)) return true;
        for (const std::string& threadFolder : process.threadWorkingFolders())
            if (target.isTouchedBy(threadFolder, Named::resolvedByTheKernel)) return true;
    }
    const auto area = process.argumentArea();
    if (!area) return false;
    for (const std::string_view argument : ProcessText::argumentViews(*area)) {
        // Catches forms such as "--root=" followed by the path.
        if (argument.find(target.path()) != std::string_view::npos) return true;
        if (target.isTouchedBy(argument)) return true;
        if (!argument.starts_with('/') && !argument.starts_with('-') &&
            (argument.find('/') != std::string_view::npos || argument == "node_modules") && working() &&
            target.isTouchedBy(PathComponents::appending(*working(), argument)))
            return true;
    }
    return false;
}


// The item of one check, and the test of an open or mapped file against it: the identity of the
// item or of one of its layers' files, or, for a folder, a file whose path lies inside it or
// inside one of its layers' folders.
struct Item {
    const std::string& realPath;
    const FileIdentity& identity;
    bool isDirectory;
    const PathCanonicalizer& canonicalizer;
    const Layers& layers;

    bool isHeldAs(const ProcessReader::VnodeRef& file) const
    {
        if (file.identity == identity || layers.holdIdentity(file.identity)) return true;
        if (!isDirectory || !file.path.starts_with('/')) return false;
        if (layers.hold(file.path)) return true;
        // Only a data-volume path has another visible form; the others are compared as they are.
        if (!file.path.starts_with(PathCanonicalizer::dataVolumePrefix)) return RealPath::isInside(file.path, realPath);
        return RealPath::isInside(canonicalizer.visiblePath(file.path), realPath);
    }
    bool isAmong(const std::vector<ProcessReader::VnodeRef>& files) const
    {
        return std::any_of(files.begin(), files.end(),
                           [&](const ProcessReader::VnodeRef& file) { return isHeldAs(file); });
    }
};

// How a process whose descriptors keep changing is read again: up to `times` times, while
// `mayGoOn` allows.
struct Rereads {
    int times = maxRereads;
    std::function<bool()> mayGoOn;
};

// The reads again of a check's first pass over the table: none where the kernel says that the file
// is open, as the reads are there only to name who holds it.
Rereads firstRereads(platform::OpenElsewhere kernel)
{
    return {kernel == platform::OpenElsewhere::open ? 0 : maxRereads, {}};
}

// `kernel` is what the kernel answered on whether the item, a regular file, is open elsewhere.
Verdict verdictOn(std::int32_t pid, const Item& item, Target& target, const ProcessReader& reader,
                  platform::OpenElsewhere kernel, const Rereads& rereads)
{
    using platform::OpenElsewhere;
    // A process left unread is not named, even where the kernel says that the file is open: that
    // it may hold the file is no finding that it does.
    const Verdict unchecked{Verdict::unchecked, {}};
    const auto process = reader.open(pid);
    // A process that has ended holds nothing; a child it left holding the file is read as a
    // newcomer.
    if (!process) return ProcessReader::isNoSuchProcess(process.error()) ? Verdict{} : unchecked;
    // A process without a program holds no file and names none: a kernel thread opens no
    // descriptor and has no memory of a program, and a process that is ending has given its
    // memory up and is giving up its files.
    if (process->runsNoProgram()) {
        reader.rememberIfKernelThread(*process);
        return {Verdict::free, {}};
    }
    const auto named = [&] {
        return namesThePath(*process, target) ? Verdict{Verdict::uses, ProcessTableScan::useOf(*process)} : Verdict{};
    };
    // The kernel found no open of the file anywhere else: no descriptor of this process holds it,
    // however its descriptors change, and none need be read. Only one whose descriptors the kernel
    // does not show at all stays unchecked.
    if (kernel == OpenElsewhere::notOpen) {
        const std::optional<bool> shown = process->showsDescriptors();
        if (shown == false) return process->hasEnded() ? Verdict{} : unchecked;
        if (!shown) {
            const ProcessReader::OpenFilesRead read = process->readOpenFilesOn(item.identity);
            if (item.isAmong(read.files)) return {Verdict::uses, ProcessTableScan::useOf(*process)};
            if (!read.whole && !read.changing && !process->hasEnded()) return unchecked;
        }
        return named();
    }
    // A plain file is held only under its own identity, so only the descriptors on it are read
    // whole; a folder is held by anything inside it, so every descriptor's path counts, and a
    // file on an overlay under its layers' files' identities too, so every descriptor is read. A
    // descriptor found open on the item proves the use, however the rest of the reads went.
    const auto heldAs = [&](const ProcessReader::VnodeRef& file) { return item.isHeldAs(file); };
    const bool byItsIdentity = !item.isDirectory && item.layers.identities.empty();
    ProcessReader::OpenFilesRead read =
        byItsIdentity ? process->readOpenFilesOn(item.identity) : process->readOpenFiles();
    // Descriptors that kept changing as they were read may settle, or a file moving among them be
    // met, when the process is read again alone; each read again lowers the odds that a holder
    // whose descriptor keeps moving passes unseen.
    for (int again = 0; again < rereads.times && read.changing && !item.isAmong(read.files) &&
                        (!rereads.mayGoOn || rereads.mayGoOn());
         ++again)
        read = byItsIdentity ? process->readOpenFilesOnAgain(item.identity) : process->readOpenFilesAgain(heldAs);
    if (item.isAmong(read.files)) return {Verdict::uses, ProcessTableScan::useOf(*process)};
    if (read.whole) return named();
    if (process->hasEnded()) return {Verdict::free, {}};
    // Descriptors that kept changing were read all the same: a process that works in the item,
    // runs from it or names it uses it whatever they hold. One the kernel refused to show is not
    // examined further.
    if (!read.changing) return unchecked;
    if (const Verdict verdict = named(); verdict.kind == Verdict::uses) return verdict;
    Verdict verdict = unchecked;
    verdict.changing = true;
    return verdict;
}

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
    using platform::OpenElsewhere;
    const std::int32_t self = platform::currentProcessId();
    const Layers layers = Layers::of(realPath, isDirectory);
    const Item item{realPath, identity, isDirectory, canonicalizer, layers};
    Target target(realPath, isDirectory ? std::nullopt : std::optional(identity), layers);
    // For a regular file the kernel itself tells whether any open of it exists besides this
    // process's own, however fast a holder moves its descriptor, in whatever namespace, and
    // mappings and programs running from it too; that there is none it tells only where the file
    // system keeps them all on the file's own inode. Elsewhere (an overlay, FUSE, a network file
    // system) a file it finds open nowhere, and every folder, are left to the table's reads and
    // the snapshot: a holder whose descriptor on a file inside a folder jumps among far numbers
    // can pass them unseen.
    const OpenElsewhere kernel = isDirectory ? OpenElsewhere::noAnswer : reader.openElsewhere(realPath, identity);
    // Where the kernel says that the file is open, a process whose descriptors keep changing may
    // be the one that holds it, and is read again only where no process is found to hold it, to
    // find and name the holder, within a bound on the reads.
    const Rereads rereads = firstRereads(kernel);
    std::vector<std::pair<std::int32_t, Verdict>> verdicts; // by process, the caller's left free
    const auto examine = [&](const std::vector<std::int32_t>& pids) {
        const std::size_t first = verdicts.size();
        verdicts.resize(first + pids.size());
        ProcessTableScan::forEachIndex(pids.size(), [&](std::size_t i) {
            verdicts[first + i] = {pids[i], pids[i] == self ? Verdict{} : verdictOn(pids[i], item, target, reader, kernel, rereads)};
        });
    };

    // A holder can hand the file to a child and end before it is read, and the child may have
    // started after the table was listed: the table is listed again, and the processes that the
    // listing before did not show are read, until a listing shows none. Where the kernel's count
    // of the processes it started has not moved since it was taken before a listing, no process
    // entered the table since, and no listing would show a new one; the count an earlier check
    // read last serves as the one taken before this check's first listing.
    std::optional<std::uint64_t> started = reader.processesStartedEarlier();
    std::vector<std::int32_t> listed = reader.allPIDs();
    examine(reader.processesToRead(listed));
    std::int64_t leftUnread = 0;
    for (int listing = 1;; ++listing) {
        const std::optional<std::uint64_t> startedNow = reader.processesStarted();
        if (started && startedNow && *startedNow == *started) break;
        started = startedNow;
        std::vector<std::int32_t> again = reader.allPIDs();
        std::vector<std::int32_t> newcomers;
        std::set_difference(again.begin(), again.end(), listed.begin(), listed.end(), std::back_inserter(newcomers));
        if (newcomers.empty()) break;
        if (listing > maxRelistings) {
            leftUnread = static_cast<std::int64_t>(newcomers.size());
            break;
        }
        examine(newcomers);
        listed = std::move(again);
    }

    std::stable_sort(verdicts.begin(), verdicts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // In a sandbox of its own this program sees none of the processes outside it.
    const bool outsideUnseen = !reader.showsEveryProcess();
    // The users found live, in process order, then those found only mapped, and the processes
    // left unchecked. The snapshot is asked also where the kernel found no open of the file: a
    // mapping it shows is older than the answer, so it can only keep a file that is free now,
    // never move one that is held.
    const auto tally = [&] {
        InUseReport report;
        report.uncheckedProcesses = leftUnread;
        report.uncheckedOutsideSandbox = outsideUnseen;
        for (const auto& [pid, verdict] : verdicts) {
            if (verdict.kind == Verdict::unchecked) ++report.uncheckedProcesses;
            if (verdict.kind == Verdict::uses) report.users.push_back(verdict.use);
        }
        const std::size_t liveUsers = report.users.size();
        for (const MappedFilesSnapshot::Entry& entry : mapped.byProcess) {
            const auto sameProcess = [&](const ProcessUse& use) { return use.pid == entry.use.pid; };
            if (std::any_of(report.users.begin(), report.users.begin() + static_cast<std::ptrdiff_t>(liveUsers),
                            sameProcess))
                continue;
            if (item.isAmong(entry.files)) report.users.push_back(entry.use);
        }
        return report;
    };
    InUseReport report = tally();
    // The file is open elsewhere, and no read showed where: a process left unread holds it, or
    // one that moved out of sight, or the kernel itself. Those whose descriptors kept changing
    // are read again, to find the one that holds it and name it; no other process is named.
    if (kernel == OpenElsewhere::open && report.users.empty()) {
        std::vector<std::pair<std::int32_t, Verdict>*> changing;
        for (auto& entry : verdicts)
            if (entry.second.changing) changing.push_back(&entry);
        if (!changing.empty()) {
            const std::uint64_t until = reader.descriptorReads().descriptors + descriptorsReadToName;
            const Rereads toName{maxRereads, [&] { return reader.descriptorReads().descriptors < until; }};
            ProcessTableScan::forEachIndex(changing.size(), [&](std::size_t i) {
                const Verdict again = verdictOn(changing[i]->first, item, target, reader, kernel, toName);
                if (again.kind == Verdict::uses) changing[i]->second = again;
            });
            report = tally();
        }
        report.openElsewhere = report.users.empty();
    }
    return report;
}

Verdict verdictOf(std::int32_t pid, const std::string& realPath, const FileIdentity& identity, bool isDirectory,
                  const PathCanonicalizer& canonicalizer, const ProcessReader& reader, platform::OpenElsewhere kernel)
{
    const Layers layers = Layers::of(realPath, isDirectory);
    Target target(realPath, isDirectory ? std::nullopt : std::optional(identity), layers);
    return verdictOn(pid, {realPath, identity, isDirectory, canonicalizer, layers}, target, reader, kernel,
                     firstRereads(kernel));
}

bool usesByArguments(std::int32_t pid, const std::string& realPath, const ProcessReader& reader)
{
    const auto process = reader.open(pid);
    const Layers none;
    Target target(realPath, std::nullopt, none);
    return process && namesThePath(*process, target);
}

OpenFiles openFileSnapshot(std::int32_t excluding, const ProcessReader& reader)
{
    const auto processes = ProcessTableScan::filesOfEveryProcess(reader, excluding, &ProcessReader::Process::openFiles);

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
