/*
 * Finds the property lists in one folder that name a program absent from disk. Each ".plist" entry
 * is read, parsed and reduced to one program text, and that text is then looked up on disk.
 * Trouble with one agent skips that agent, while trouble with the folder ends the search with an
 * empty list.
 */
#include "OrletCore/finders/LaunchAgentHints.hpp"

#include "OrletCore/platform/FileDescriptor.hpp"
#include "OrletCore/platform/PathStatus.hpp"
#include "OrletCore/platform/SmallFile.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "OrletCore/support/PropertyList.hpp"

#include <optional>

namespace OrletCore::LaunchAgentHints {
namespace {

// "Program", or else the first of "ProgramArguments" when that is a non-empty array of texts.
std::optional<std::string> programOf(const PropertyList& agent)
{
    if (const std::string* program = agent.stringAt("Program")) return *program;
    const PropertyList* arguments = agent.find("ProgramArguments");
    const PropertyList::Array* list = arguments ? arguments->asArray() : nullptr;
    if (!list || list->empty()) return std::nullopt;
    // One argument that is not a text rejects the whole list, even when the first is fine:
    // ["/bin/a", 5] names no program.
    for (const PropertyList& argument : *list)
        if (!argument.asString()) return std::nullopt;
    return *list->front().asString();
}

} // namespace

std::vector<BrokenShortcutFinder::LoginHint> missingPrograms(const std::string& home)
{
    const std::string folder = PathComponents::appending(home, "Library/LaunchAgents");
    const platform::Result<platform::FileDescriptor> opened = platform::openFolder(folder);
    if (!opened) return {};
    const platform::Result<std::vector<std::string>> names = platform::folderEntries(opened->get());
    if (!names) return {};
    std::vector<BrokenShortcutFinder::LoginHint> hints;
    for (const std::string& name : *names) {
        if (!name.ends_with(".plist")) continue;
        const std::string path = PathComponents::appending(folder, name);
        const std::optional<std::string> bytes = platform::readSmallFile(path, PropertyList::maxFileBytes, false);
        const std::optional<PropertyList> agent = bytes ? PropertyList::parse(*bytes) : std::nullopt;
        if (!agent || !agent->isDictionary()) continue;
        const std::optional<std::string> program = programOf(*agent);
        // An agent without a usable program is passed over like one whose program exists, because
        // there is no path to report as missing.
        if (!program || platform::pathExists(*program)) continue;
        hints.push_back({.plistPath = path, .program = *program});
    }
    return hints;
}

} // namespace OrletCore::LaunchAgentHints
