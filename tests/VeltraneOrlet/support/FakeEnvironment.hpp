#pragma once

#include "VeltraneOrlet/model/AppEnvironment.hpp"

#include "tests/VeltraneOrlet/support/FakeDesktop.hpp"

#include "tests/support/TempDir.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace VeltraneOrletTest {

// What the fake services saw, shared with the worker threads they run on.
struct ServiceLog {
    std::mutex lock;
    std::vector<std::string> calls;                 // in the order they came
    std::vector<std::string> measureThreads;        // the thread each measurement ran on
    std::vector<std::int64_t> measureWorkers;
    // Each scan the model started, to be stepped by hand: its root, cancellation, progress and
    // completion, by the order of the start.
    std::vector<std::string> scannedRoots;
    std::vector<std::shared_ptr<const OrletCore::ScanCancellation>> scanCancellations;
    std::vector<VeltraneOrlet::CoreServices::ScanProgressHandler> scanProgress;
    std::vector<VeltraneOrlet::CoreServices::ScanCompletion> scanCompletions;

    void add(std::string call)
    {
        std::lock_guard guard(lock);
        calls.push_back(std::move(call));
    }
    std::vector<std::string> snapshot()
    {
        std::lock_guard guard(lock);
        return calls;
    }
};

// What the fake notification service saw, and whether it answers.
struct NotificationLog {
    bool serviceAnswers = true;
    int permissionRequests = 0;
    std::vector<VeltraneOrlet::Notification> shown; // what the service took
    std::vector<std::string> badges;
};

// An environment of fakes in a temporary home: a fixed volume, a Trash of 4096 bytes, access
// as `access` answers, scans that only record their root, preferences in memory, a desktop that
// records its calls, and a notification service that records what it shows. An unattended run's
// snapshot and exit only write "snapshot PATH" and "exit STATUS" into the log.
struct FakeEnvironment {
    OrletTest::TempHome home;
    FakeDesktop desktop;
    std::shared_ptr<ServiceLog> log = std::make_shared<ServiceLog>();
    std::shared_ptr<std::optional<bool>> access = std::make_shared<std::optional<bool>>(true);
    std::shared_ptr<std::map<std::string, std::string>> preferences = std::make_shared<std::map<std::string, std::string>>();
    std::shared_ptr<NotificationLog> notifications = std::make_shared<NotificationLog>();

    static constexpr std::uint64_t trashBytes = 4096;
    static OrletCore::VolumeInfo volume() { return {1'000'000, 400'000, 600'000, 450'000}; }

    VeltraneOrlet::AppEnvironment make(VeltraneOrlet::LaunchOptions options = {}) const;
};

// Runs the main thread's events until `done` answers true or `seconds` pass; answers `done()`.
bool waitUntil(const std::function<bool()>& done, double seconds = 10);
// Runs the main thread's events for a moment, deleting what was left to be deleted later.
void settle(double seconds = 0.05);

} // namespace VeltraneOrletTest
