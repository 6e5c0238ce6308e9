#pragma once

#include "VeltraneOrlet/model/AppEnvironment.hpp"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VeltraneOrletTest {

// A desktop that records every call, in order, as "<operation> <argument>" ("reveal /home/u/a",
// "openURL https://…", "confirm Quit Mail?", "alert Export Failed / Could not save …" …), and
// answers from what the test put in.
struct DesktopLog {
    std::vector<std::string> calls;
    std::vector<VeltraneOrlet::Desktop::Alert> questions; // what `confirm` asked
    // The folder and save choosers' answers, first come first served; none left: cancelled.
    std::deque<std::optional<std::string>> chosenFolders;
    std::deque<std::optional<std::string>> savePaths;
    bool confirms = true;       // the answer of every alert
    bool opensURLs = false;     // `canOpenURL`'s answer
    std::optional<std::string> installedApplication;

    // The calls of one operation, with their arguments.
    std::vector<std::string> of(const std::string& operation) const;
};

struct FakeDesktop {
    std::shared_ptr<DesktopLog> log = std::make_shared<DesktopLog>();

    VeltraneOrlet::Desktop make() const;
};

} // namespace VeltraneOrletTest
