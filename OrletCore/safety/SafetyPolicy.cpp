/*
 * Decides whether an item may go to the Trash and whether it may be put back. The constructor
 * resolves the home, application and protected places once and notes the device and inode of the
 * protected ones that exist; later calls only read that state. check goes from the item's own
 * status to its real path, stamp and volume, then to protectionReason and rootReason, and the
 * first refusal wins. restoreDestinationReason applies the same protection test to a path that
 * need not exist yet. The reason methods return a sentence to refuse, so an empty optional means
 * no objection.
 */
#include "OrletCore/safety/SafetyPolicy.hpp"

#include "OrletCore/paths/NeverTouch.hpp"
#include "OrletCore/platform/FileAttributes.hpp"
#include "OrletCore/platform/FileStatus.hpp"
#include "OrletCore/platform/HomeFolder.hpp"
#include "OrletCore/platform/Realpath.hpp"
#include "OrletCore/platform/WriteAccess.hpp"
#include "OrletCore/support/PathComponents.hpp"

#include <algorithm>

namespace OrletCore {
namespace {

using PathComponents::parent;

std::optional<FileIdentity> identityOf(const std::string& path)
{
    return FileIdentity::of(path);
}

// The rest of `real` after `home`, split at "/" with empty parts dropped.
std::vector<std::string_view> partsBelow(std::string_view real, std::string_view home)
{
    std::vector<std::string_view> parts;
    // The min keeps substr from throwing when real is the shorter one. Cutting by length is right
    // only because rootReason has checked that real lies inside home: below "/home/u",
    // "/home/u/Library/Logs/x" gives Library, Logs and x. The parts point into real.
    std::string_view rest = real.substr(std::min(home.size(), real.size()));
    std::size_t i = 0;
    while (i < rest.size()) {
        std::size_t slash = rest.find('/', i);
        if (slash == std::string_view::npos) slash = rest.size();
        if (slash > i) parts.push_back(rest.substr(i, slash - i));
        i = slash + 1;
    }
    return parts;
}

} // namespace

SafetyPolicy::Operations SafetyPolicy::Operations::live()
{
    return {.isWritable = platform::isWritable, .isRestricted = platform::isImmutable};
}

// An empty operation is replaced by the live one, so both tests can be called without checking.
// The body still reads home, applicationFolders and dataHome from settings, so the initializers
// must not move those out.
SafetyPolicy::SafetyPolicy(Settings settings, Operations operations)
    : systemRoots_(std::move(settings.systemRoots)),
      isWritable_(operations.isWritable ? std::move(operations.isWritable) : WritabilityTest(platform::isWritable)),
      canonicalizer_(std::move(settings.canonicalizer)),
      isRestricted_(operations.isRestricted ? std::move(operations.isRestricted)
                                            : RestrictedTest(platform::isImmutable))
{
    const std::string& home = settings.home;
    const std::optional<std::vector<std::string>>& applicationFolders = settings.applicationFolders;
    const std::optional<std::string>& dataHome = settings.dataHome;
    // A folder that cannot be resolved, for instance because it does not exist, keeps its
    // standardized path and can still be compared by path.
    const auto realVisible = [&](const std::string& path) {
        if (auto resolved = platform::realpath(path)) return canonicalizer_.visiblePath(*resolved);
        return NeverTouch::standardized(path);
    };

    // Must be set before the identity loop below, whose climb from each protected place ends at
    // this path.
    homePath_ = realVisible(home);

    const std::vector<std::string> folders =
        applicationFolders.value_or(std::vector<std::string>{"/Applications", home + "/Applications"});
    for (const auto& folder : folders) applicationFolders_.push_back(realVisible(folder));

    for (const auto& root : NeverTouch::roots(home, dataHome.value_or(platform::dataHome(home))))
        neverTouchRoots_.push_back(canonicalizer_.visiblePath(root));

    for (const auto& root : neverTouchRoots_) {
        const auto identity = identityOf(root);
        if (!identity) continue;
        neverTouchIdentities_[*identity] = root;
        // The folders between the home folder and the protected place contain protected data.
        for (std::string p = parent(root); p != homePath_ && RealPath::isInside(p, homePath_); p = parent(p)) {
            // try_emplace keeps the first protected place found under a folder, so a parent shared
            // by two of them is reported with the first.
            if (const auto above = identityOf(p)) protectedAncestorIdentities_.try_emplace(*above, root);
            if (parent(p) == p) break;
        }
    }

    // When the home folder's identity cannot be read this stays empty, and check then makes no
    // volume comparison.
    if (const auto identity = identityOf(homePath_)) volumeDevice_ = identity->device;
}

SafetyDecision SafetyPolicy::check(const std::string& location, AllowedRoot root,
                                   const std::optional<FileStamp>& expected) const
{
    // A location's path never ends with "/": with one, lstat would follow a final link.
    const std::string path(PathComponents::trimmed(location));

    // The status is that of the path itself, not of a link's target. It has to be tested before
    // realpath, whose result no longer shows that the last component was a link.
    const auto status = platform::linkStatus(path);
    if (!status) return SafetyDecision::refused("Already gone");
    if (status->isSymlink())
        return SafetyDecision::refused("Is a symbolic link; links are never followed for deletion");

    const auto resolved = platform::realpath(path);
    if (!resolved) return SafetyDecision::refused("Could not resolve the real path");
    const std::string real = canonicalizer_.visiblePath(*resolved);

    // Built from the status read above, so the link test, the comparison with expected and the
    // stamp handed back all describe one reading.
    const FileStamp fresh = FileStamp::fromStatus(*status);
    if (expected && !fresh.isUnchanged(*expected))
        return SafetyDecision::refused("Changed since the scan \u2014 scan again");
    if (volumeDevice_ && *volumeDevice_ != fresh.identity.device) return SafetyDecision::refused("On another volume");
    if (real == "/" || real == homePath_) return SafetyDecision::refused("Refusing to delete the root or home folder");

    // Protection comes before placement, so a protected item in the wrong folder is reported as
    // protected.
    if (auto reason = protectionReason(real, fresh.identity)) return SafetyDecision::refused(std::move(*reason));
    if (auto reason = rootReason(real, root, fresh.isDirectory)) return SafetyDecision::refused(std::move(*reason));
    return SafetyDecision::allowed(real, fresh);
}

std::optional<std::string> SafetyPolicy::protectionReason(const std::string& real,
                                                          const std::optional<FileIdentity>& identity) const
{
    for (const auto& system : systemRoots_)
        if (RealPath::isInside(real, system)) return "Protected: system location " + system;

    for (const auto& root : neverTouchRoots_) {
        if (RealPath::isInside(real, root)) return "Protected: " + shown(root);
        // The reverse direction matters because moving a folder takes its contents along: with
        // ~/a/b protected, ~/a/b/c is refused by the test above and ~/a by this one.
        if (RealPath::isInside(root, real)) return "Contains protected data: " + shown(root);
    }

    // A restore passes no identity, since its destination need not exist; the climb below still
    // covers the folders above it.
    if (identity) {
        if (const auto found = neverTouchIdentities_.find(*identity); found != neverTouchIdentities_.end())
            return "Protected: " + shown(found->second);
        if (const auto found = protectedAncestorIdentities_.find(*identity); found != protectedAncestorIdentities_.end())
            return "Contains protected data: " + shown(found->second);
    }

    // The item or a folder above it may be a protected place reached under another path.
    for (std::string p = real; !p.empty();) {
        // A path whose identity cannot be read is passed over and the climb goes on to its parent.
        // Only the protected places are looked up here, not their ancestors: an ordinary item may
        // well share a parent folder with a protected place.
        if (const auto id = identityOf(p)) {
            if (const auto found = neverTouchIdentities_.find(*id); found != neverTouchIdentities_.end())
                return "Protected: " + shown(found->second);
        }
        std::string up = parent(p);
        if (up == p) break;
        p = std::move(up);
    }

    if (NeverTouch::hasProtectedComponent(real)) return "Protected library or backup";
    if (NeverTouch::isAppleOwned(real, homePath_)) return std::string(systemAppDataReason);
    if (isRestricted_(real)) return std::string(restrictedReason);
    return std::nullopt;
}

bool SafetyPolicy::isApplicationFolder(std::string_view folder) const
{
    return std::find(applicationFolders_.begin(), applicationFolders_.end(), folder) != applicationFolders_.end();
}

bool SafetyPolicy::holdsApplications(std::string_view folder) const
{
    if (isApplicationFolder(folder)) return true;
    // Allows one level of grouping: with "/Applications" as an application folder,
    // "/Applications/Tools" qualifies, but "/Applications/Tools/More" and "/Applications/A.app" do
    // not, so a bundle directly inside another bundle is refused.
    return !folder.ends_with(".app") && isApplicationFolder(parent(folder));
}

std::optional<std::string> SafetyPolicy::rootReason(const std::string& real, AllowedRoot root, bool isDirectory) const
{
    switch (root) {
    case AllowedRoot::homeItem: {
        if (!RealPath::isInside(real, homePath_)) return "Outside the home folder";
        const auto parts = partsBelow(real, homePath_);
        // ~/Notes has one part and is refused; ~/Documents/a.txt has two and goes on.
        if (parts.size() < 2) return "Too close to the home folder";
        // A third part is required, so ~/Library/Caches itself stays while ~/Library/Caches/x may
        // go; ~/Library/Preferences/x is refused whatever its depth.
        if (parts[0] == "Library" && !(parts.size() >= 3 && (parts[1] == "Caches" || parts[1] == "Logs")))
            return "Inside Library: only Caches and Logs can be moved from here";
        return std::nullopt;
    }
    case AllowedRoot::applicationBundle: {
        if (!isDirectory || !real.ends_with(".app")) return "Not an application bundle";
        const std::string folder = parent(real);
        if (!holdsApplications(folder)) return "Not in an Applications folder";
        if (!platform::exists(real + "/Contents/Info.plist")) return std::string(notAnAppBundleReason);
        // Moving an entry away changes the folder that lists it, so write access to the bundle
        // alone is not enough.
        if (isWritable_(real) && isWritable_(folder)) return std::nullopt;
        return std::string(needsAdminReason);
    }
    case AllowedRoot::leftover: {
        const std::string folder = parent(real);
        // The parent must match exactly: ~/Library/Caches/x fits, ~/Library/Caches/x/y does not.
        for (const auto leftover : leftoverFolders)
            if (folder == PathComponents::appending(homePath_, "Library/" + std::string(leftover))) return std::nullopt;
        return "Not in a leftover folder";
    }
    }
    // A root that matches none of the cases is refused rather than let through.
    return "Not in a leftover folder";
}

std::optional<std::string> SafetyPolicy::restoreDestinationReason(const std::string& path, AllowedRoot root) const
{
    // Only the folder is resolved, as the item is not expected at path; its name is added back
    // afterwards. If a folder on the way is now a link, the tests below see where the item would
    // really land.
    const auto folder = platform::realpath(parent(path));
    if (!folder) return "The original folder no longer exists or moved";
    const std::string dest =
        PathComponents::appending(canonicalizer_.visiblePath(*folder), PathComponents::lastComponent(path));

    if (const auto reason = protectionReason(dest, std::nullopt))
        return "Cannot restore to a protected location (" + *reason + ")";

    // rootReason cannot serve bundles here, because it looks for Contents/Info.plist at a
    // destination that is still empty. The name and folder tests are therefore made directly.
    if (root == AllowedRoot::applicationBundle) {
        if (!dest.ends_with(".app") || !holdsApplications(parent(dest)))
            return "Cannot restore there: not an Applications folder";
        return std::nullopt;
    }
    // The false is for isDirectory, which rootReason reads only for application bundles, and those
    // have returned above.
    if (const auto reason = rootReason(dest, root, false)) return "Cannot restore there: " + *reason;
    return std::nullopt;
}

std::string SafetyPolicy::shown(const std::string& protectedPath) const
{
    if (!RealPath::isInside(protectedPath, homePath_)) return protectedPath;
    std::string_view rest = std::string_view(protectedPath).substr(homePath_.size());
    // With home "/" the cut also removes the leading slash, so it is put back: "/x" becomes "~/x".
    // With "/home/u" the rest still starts with its slash.
    if (homePath_.ends_with('/')) return "~/" + std::string(rest);
    return "~" + std::string(rest);
}

} // namespace OrletCore
