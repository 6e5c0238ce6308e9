/*
 * Scores the names of folder entries against applications and keeps those that one application
 * claims more strongly than its rivals. The search goes through the user's folders and then the
 * system's, splits each name into name and stem, and scores it first for the application and only
 * then for the others. The public score uses the same scoring, so the two agree. The helper
 * structs only borrow their text, so the applications and the listing must outlive them.
 */
#include "OrletCore/uninstall/LeftoverMatcher.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/FolderWithoutLinks.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "OrletCore/support/Text.hpp"

#include <algorithm>

namespace OrletCore {
namespace {

// Added to the identifier's length for an exact match, which thus beats a match by prefix as long
// as identifiers stay under 10,000 characters.
constexpr std::int64_t exactScore = 10'000;

// An application as the scoring needs it, worked out once per call.
struct Claimant {
    std::string_view bundleID;
    std::int64_t idLength = 0; // characters of the identifier
    std::string_view name;
    const std::vector<std::string>* groups = nullptr;

    // Members are set in the order of their declaration, so bundleID must stay ahead of idLength,
    // which is counted from it.
    explicit Claimant(const InstalledApp& app)
        : bundleID(app.bundleID ? std::string_view(*app.bundleID) : std::string_view()),
          idLength(static_cast<std::int64_t>(Text::graphemeCount(bundleID))),
          name(app.name),
          groups(&app.appGroups)
    {
    }

    bool hasGroup(std::string_view entry) const
    {
        return std::find(groups->begin(), groups->end(), entry) != groups->end();
    }
};

// One entry's name as the scoring reads it.
struct EntryName {
    std::string_view name;
    std::string_view stem; // the name without its first matching suffix

    explicit EntryName(std::string_view entry) : name(entry), stem(entry)
    {
        for (const std::string_view suffix : LeftoverMatcher::nameSuffixes) {
            if (entry.ends_with(suffix)) {
                stem = entry.substr(0, entry.size() - suffix.size());
                break;
            }
        }
    }
};

// The dot keeps "org.example.app" from covering "org.example.application", while
// "org.example.app.helper" passes. The size test comes first and keeps the index in range.
bool beginsWithIdentifier(std::string_view text, std::string_view id)
{
    return text.size() > id.size() && text.starts_with(id) && text[id.size()] == '.';
}

bool isNameFolder(std::string_view folder)
{
    const auto& names = LeftoverMatcher::nameFolders;
    return std::find(names.begin(), names.end(), folder) != names.end();
}

std::int64_t scoreOf(std::string_view folder, bool nameFolder, const EntryName& entry, const Claimant& app)
{
    if (folder == LeftoverMatcher::groupContainers) return app.hasGroup(entry.name) ? LeftoverMatcher::groupScore : 0;
    const std::string_view id = app.bundleID;
    if (!id.empty()) {
        // The whole name is tried beside the stem because an identifier may itself end in one of
        // the suffixes. For "org.example.app", 15 characters long, the entry
        // "org.example.app.plist" scores 10,015 and "org.example.app.helper" scores 15.
        if (entry.stem == id || entry.name == id) return exactScore + app.idLength;
        if (beginsWithIdentifier(entry.stem, id) || beginsWithIdentifier(entry.name, id)) return app.idLength;
    }
    if (nameFolder && !app.name.empty() && entry.name == app.name) return 1;
    return 0;
}

// The names in the folder at `relative` inside `base`. A folder on the way below `base` that is a
// symbolic link is not searched: it can point anywhere, and what it points at is no leftover.
std::optional<std::vector<std::string>> entriesBelow(const std::string& base, const std::string& relative)
{
    // A folder that cannot be opened or listed gives nothing, and the search goes on with the next
    // one.
    const auto top = platform::openFolder(base);
    if (!top) return std::nullopt;
    const auto folder = platform::openFolderBelow(top->get(), relative, platform::FolderAccess::listing);
    if (!folder) return std::nullopt;
    return platform::folderEntries(folder->get()).ok();
}

} // namespace

LeftoverMatcher::LeftoverMatcher(std::string home, std::string systemLibrary)
    : home_(std::move(home)), systemLibrary_(std::move(systemLibrary))
{
}

std::int64_t LeftoverMatcher::score(std::string_view folder, std::string_view name, const InstalledApp& app)
{
    return scoreOf(folder, isNameFolder(folder), EntryName(name), Claimant(app));
}

std::vector<Leftover> LeftoverMatcher::leftovers(const InstalledApp& app, const std::vector<InstalledApp>& others) const
{
    if (!app.bundleID || app.bundleID->empty()) return {};
    const Claimant self(app);
    std::vector<Claimant> rivals;
    rivals.reserve(others.size());
    for (const auto& other : others)
        if (other.path != app.path) rivals.emplace_back(other);

    std::vector<Leftover> found;
    const auto search = [&](const std::string& base, const std::string& relative, std::string_view folder,
                            std::string_view label, bool needsAdmin, bool isLaunchAgent) {
        const auto names = entriesBelow(base, relative);
        if (!names) return;
        const std::string folderPath = PathComponents::appending(base, relative);
        const bool nameFolder = isNameFolder(folder);
        const bool groups = folder == groupContainers;
        for (const auto& name : *names) {
            const EntryName entry(name);
            // What the application does not claim is rejected before any other is asked.
            const std::int64_t claim = scoreOf(folder, nameFolder, entry, self);
            if (claim <= 0) continue;
            // A tie counts against the application. If a rival is "org.example.app.helper", the
            // entry "org.example.app.helper.plist" scores 15 for "org.example.app" but 10,022 for
            // the rival, so it is left out.
            const bool claimedElsewhere = std::any_of(rivals.begin(), rivals.end(), [&](const Claimant& rival) {
                // Membership alone decides here, so even a rival without an identifier protects a
                // group container it shares. In the other folders such a rival has no say.
                if (groups) return rival.hasGroup(name);
                return !rival.bundleID.empty() && scoreOf(folder, nameFolder, entry, rival) >= claim;
            });
            if (claimedElsewhere) continue;
            found.push_back({PathComponents::appending(folderPath, name), std::string(label), needsAdmin, isLaunchAgent});
        }
    };

    for (const std::string_view folder : userFolders)
        search(home_, "Library/" + std::string(folder), folder, folder, false, folder == "LaunchAgents");
    // The label begins with "/Library/" whatever path the matcher was given for the system
    // Library.
    for (const std::string_view folder : systemFolders)
        search(systemLibrary_, std::string(folder), folder, "/Library/" + std::string(folder), true,
               folder.starts_with("Launch"));

    // Paths that compare as equal keep the order in which they were found, the user's before the
    // system's.
    std::stable_sort(found.begin(), found.end(), [](const Leftover& a, const Leftover& b) {
        return Text::compareCanonical(a.path, b.path) < 0;
    });
    return found;
}

} // namespace OrletCore
