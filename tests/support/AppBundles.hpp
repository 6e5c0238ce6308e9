#pragma once

#include "OrletCore/support/PropertyList.hpp"
#include "OrletCore/uninstall/InstalledApp.hpp"
#include "tests/support/TempDir.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OrletTest {

// Writes a bundle at `relative` with the given Info.plist in the given form; returns its path.
inline std::string writeBundle(const TempDir& dir, std::string_view relative, const OrletCore::PropertyList& info,
                               OrletCore::PropertyList::Format format = OrletCore::PropertyList::Format::xml)
{
    dir.writeFile(std::string(relative) + "/Contents/Info.plist", info.serialized(format));
    return dir / relative;
}

// An executable at `relative` + "/Contents/MacOS/" + `name`: a copy of sleep(1), which waits for
// as many seconds as its argument says. Returns its path.
inline std::string writeBundleExecutable(const TempDir& dir, std::string_view relative, std::string_view name)
{
    const std::string executable = dir.makeFolder(std::string(relative) + "/Contents/MacOS") + "/" + std::string(name);
    std::filesystem::copy_file("/bin/sleep", executable);
    std::filesystem::permissions(executable, std::filesystem::perms::owner_all);
    return executable;
}

// The Info.plist of a bundle with an identifier and a name.
inline OrletCore::PropertyList bundleInfo(std::string_view bundleID, std::string_view name)
{
    return OrletCore::PropertyList::dictionary({{"CFBundleIdentifier", bundleID}, {"CFBundleName", name}});
}

inline OrletCore::InstalledApp installedApp(std::string path, std::string name, std::optional<std::string> bundleID,
                                            OrletCore::InstalledApp::Status status =
                                                OrletCore::InstalledApp::Status::removable,
                                            std::vector<std::string> appGroups = {})
{
    OrletCore::InstalledApp app;
    app.path = std::move(path);
    app.name = std::move(name);
    app.bundleID = std::move(bundleID);
    app.status = status;
    app.appGroups = std::move(appGroups);
    return app;
}

} // namespace OrletTest
