/*
 * Builds a desktop whose operations touch nothing outside the test: each writes a line to a shared
 * log, and those that must answer take the answer from that same log. A test sets the answers in
 * the log, hands the desktop to the code under test and afterwards reads the calls back, filtered
 * by operation if it likes. Answers are looked up at the moment of the call, so they can be
 * changed after the desktop is made.
 */
#include "tests/VeltraneOrlet/support/FakeDesktop.hpp"

namespace VeltraneOrletTest {

// The space belongs to the prefix, so asking for "open" does not match "openURL …". For "reveal",
// the call "reveal /home/u/a" gives "/home/u/a".
std::vector<std::string> DesktopLog::of(const std::string& operation) const
{
    std::vector<std::string> found;
    const std::string prefix = operation + " ";
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call.substr(prefix.size()));
    return found;
}

VeltraneOrlet::Desktop FakeDesktop::make() const
{
    using VeltraneOrlet::Desktop;
    Desktop desktop;
    // The lambdas hold this pointer and not `this`, so the desktop goes on working after the
    // `FakeDesktop` is gone.
    const auto log = this->log;
    desktop.openURL = [log](const std::string& url) { log->calls.push_back("openURL " + url); };
    desktop.openTrash = [log](const std::string& files) { log->calls.push_back("openTrash " + files); };
    // Takes the queue by reference, so each answer is used up in the log itself. An empty entry
    // put in by the test reads as a cancelled choice, just like an exhausted queue.
    const auto next = [](std::deque<std::optional<std::string>>& answers) -> std::optional<std::string> {
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    };
    desktop.chooseFolder = [log, next](const std::string& message) {
        log->calls.push_back("chooseFolder " + message);
        return next(log->chosenFolders);
    };
    desktop.chooseSavePath = [log, next](const std::string& suggestedName) {
        log->calls.push_back("chooseSavePath " + suggestedName);
        return next(log->savePaths);
    };
    desktop.alert = [log](const std::string& title, const std::string& message) {
        log->calls.push_back("alert " + title + " / " + message);
    };
    desktop.showAbout = [log](const std::string& credits) { log->calls.push_back("showAbout " + credits); };
    desktop.applicationURL = [log](const std::string& identifier) {
        log->calls.push_back("applicationURL " + identifier);
        return log->installedApplication;
    };
    desktop.reveal = [log](const std::string& path) { log->calls.push_back("reveal " + path); };
    desktop.canOpenURL = [log](const std::string& url) {
        log->calls.push_back("canOpenURL " + url);
        return log->opensURLs;
    };
    desktop.confirm = [log](const Desktop::Alert& alert) {
        log->calls.push_back("confirm " + alert.message);
        // The line in `calls` holds only the message; the whole alert is kept here for tests that
        // look at its other parts.
        log->questions.push_back(alert);
        return log->confirms;
    };
    return desktop;
}

} // namespace VeltraneOrletTest
