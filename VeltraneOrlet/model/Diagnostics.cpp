#include "VeltraneOrlet/model/Diagnostics.hpp"

#include "VeltraneOrlet/model/LaunchOptions.hpp"
#include "VeltraneOrlet/model/MainThread.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/ProcessMemory.hpp"
#include "OrletCore/platform/ProcessStart.hpp"
#include "OrletCore/platform/WholeFile.hpp"
#include "OrletCore/support/Json.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <semaphore>

namespace VeltraneOrlet {

// Shared by the watchdog's thread and the answers it is waiting for, so an answer that comes
// after the watchdog is gone still has somewhere to go.
struct Diagnostics::Watchdog::State {
    mutable std::mutex worstLock;
    double worst = 0;
    mutable std::mutex recordedLock;
    std::vector<Stall> recorded;

    std::counting_semaphore<> answered{0};

    std::mutex stopLock;
    std::condition_variable stopChanged;
    bool stopped = false;

    void record(double ms, Clock::time_point at)
    {
        {
            const std::lock_guard lock(worstLock);
            worst = std::max(worst, ms);
        }
        if (ms > stallMilliseconds) {
            const std::lock_guard lock(recordedLock);
            recorded.push_back({at, ms});
        }
    }

    // Waits the ping period; answers false once the watchdog is stopping.
    bool pause()
    {
        std::unique_lock lock(stopLock);
        return !stopChanged.wait_for(lock, std::chrono::duration<double>(pingPeriodSeconds), [this] { return stopped; });
    }
};

struct Diagnostics::Watchdog::Thread {
    OrletCore::platform::NamedThread thread;
};

Diagnostics::Watchdog::Watchdog() : state_(std::make_shared<State>()) {}

Diagnostics::Watchdog::~Watchdog()
{
    if (!thread_) return;
    {
        const std::lock_guard lock(state_->stopLock);
        state_->stopped = true;
    }
    state_->stopChanged.notify_all();
    state_->answered.release(); // ends a wait for an answer that will not come
    thread_->thread.join();
}

void Diagnostics::Watchdog::start()
{
    if (thread_) return;
    thread_ = std::make_unique<Thread>();
    thread_->thread = OrletCore::platform::NamedThread(
        "orlet.watchdog", OrletCore::platform::NamedThread::defaultStack, [state = state_] {
            const auto answerWait = std::chrono::duration<double>(answerWaitSeconds);
            do {
                const auto sent = std::chrono::steady_clock::now();
                MainThread::post([state, sent] {
                    const double ms =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
                    state->record(ms, Clock::now());
                    state->answered.release();
                });
                // A late answer is not waited for beyond this; its signal lets a later wait end early.
                (void)state->answered.try_acquire_for(answerWait);
            } while (state->pause());
        });
}

double Diagnostics::Watchdog::worst() const
{
    const std::lock_guard lock(state_->worstLock);
    return state_->worst;
}

std::vector<Diagnostics::Watchdog::Stall> Diagnostics::Watchdog::recorded() const
{
    const std::lock_guard lock(state_->recordedLock);
    return state_->recorded;
}

void Diagnostics::Watchdog::record(double ms, Clock::time_point at)
{
    state_->record(ms, at);
}

Diagnostics::Operations Diagnostics::Operations::live()
{
    return {
        .processStart = [] { return OrletCore::platform::processStartTime(); },
        .peakFootprint = [] { return OrletCore::platform::peakResidentBytes(); },
        .now = [] { return Clock::now(); },
    };
}

Diagnostics::Diagnostics(std::string output, Operations operations)
    : output_(std::move(output)),
      operations_(std::move(operations)),
      processStart_(operations_.processStart().value_or(operations_.now()))
{
    watchdog_.start();
}

Diagnostics* Diagnostics::shared()
{
    static Diagnostics* const collector = []() -> Diagnostics* {
        const std::optional<std::string>& path = LaunchOptions::current().diagnosticsPath;
        if (!path) return nullptr;
        return new Diagnostics(*path); // never destroyed: its watchdog pings until the process ends
    }();
    return collector;
}

double Diagnostics::secondsSinceStart(Clock::time_point at) const
{
    return std::chrono::duration<double>(at - processStart_).count();
}

void Diagnostics::mark(const std::string& name)
{
    if (marks_.contains(name)) return;
    marks_.emplace(name, secondsSinceStart(operations_.now()));
}

double Diagnostics::percentile95(std::vector<double> samples)
{
    if (samples.empty()) return -1;
    std::sort(samples.begin(), samples.end());
    const std::size_t last = samples.size() - 1;
    const auto index = static_cast<std::size_t>(0.95 * static_cast<double>(last));
    return samples[std::min(last, index)];
}

nlohmann::json Diagnostics::report() const
{
    nlohmann::json marks = nlohmann::json::object();
    for (const auto& [name, seconds] : marks_) marks[name] = seconds;
    nlohmann::json stalls = nlohmann::json::array();
    for (const Watchdog::Stall& stall : watchdog_.recorded()) {
        nlohmann::json entry = nlohmann::json::object();
        entry["at"] = secondsSinceStart(stall.at);
        entry["ms"] = stall.ms;
        stalls.push_back(std::move(entry));
    }

    nlohmann::json report = nlohmann::json::object();
    report["drillP95Ms"] = percentile95(drillMilliseconds_);
    report["drillSamples"] = static_cast<std::int64_t>(drillMilliseconds_.size());
    report["hoverP95Ms"] = percentile95(hoverMilliseconds_);
    report["hoverSamples"] = static_cast<std::int64_t>(hoverMilliseconds_.size());
    report["marks"] = std::move(marks);
    report["peakFootprintBytes"] = operations_.peakFootprint();
    report["stallsOver100Ms"] = std::move(stalls);
    report["worstMainThreadStallMs"] = watchdog_.worst();
    return report;
}

void Diagnostics::write() const
{
    const std::optional<std::string> text = OrletCore::Json::writePretty(report());
    if (!text) return;
    // Only into a regular file, or a new one, and whole or not at all: a FIFO or a device at the
    // path would keep the program from ending, waiting for a reader or writing where the user did
    // not mean, and a full disk would leave a cut report in place of the earlier one.
    const std::error_code failed = OrletCore::platform::writeWholeFile(output_, *text + '\n', 0666);
    if (failed)
        std::fprintf(stderr, "VeltraneOrlet: the diagnostics were not written: %s\n",
                     OrletCore::platform::whyNotWritten(output_, failed).c_str());
}

} // namespace VeltraneOrlet
