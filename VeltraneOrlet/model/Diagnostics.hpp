#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VeltraneOrlet {

// Timings for unattended performance runs, collected only when the program is started with
// "--diagnostics PATH": named milestones in seconds since the process started, samples of the
// map's hover hit-tests and layouts, and how long the main thread takes to answer a ping every
// 50 ms. Written as one JSON file at exit. Everything but the watchdog runs on the main thread.
class Diagnostics final {
public:
    using Clock = std::chrono::system_clock;

    struct Operations {
        std::function<std::optional<Clock::time_point>()> processStart; // nothing: cannot be read
        std::function<std::uint64_t()> peakFootprint;                   // bytes; 0: cannot be read
        std::function<Clock::time_point()> now;

        static Operations live();
    };

    // Pings the main thread from a thread of its own and keeps the latencies of the answers.
    class Watchdog final {
    public:
        struct Stall {
            Clock::time_point at; // when the answer came
            double ms = 0;
        };

        static constexpr double pingPeriodSeconds = 0.05;
        static constexpr double stallMilliseconds = 100; // longer answers are kept, this one is not
        static constexpr double answerWaitSeconds = 5;   // a ping unanswered this long is followed by the next

        Watchdog();
        // Stops the thread. The process's own collector is never destroyed, so this is for tests.
        ~Watchdog();
        Watchdog(const Watchdog&) = delete;
        Watchdog& operator=(const Watchdog&) = delete;

        // Starts the thread "orlet.watchdog", which pings until the watchdog is destroyed.
        void start();

        // The longest answer seen, in milliseconds; 0 before the first.
        double worst() const;
        // Every answer longer than `stallMilliseconds`, in the order they came.
        std::vector<Stall> recorded() const;
        // What an answer does on the main thread: keeps its latency.
        void record(double ms, Clock::time_point at);

    private:
        struct State;
        std::shared_ptr<State> state_;
        struct Thread;
        std::unique_ptr<Thread> thread_;
    };

    // A collector writing to `output`; its watchdog starts at once.
    explicit Diagnostics(std::string output, Operations operations = Operations::live());
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    // The process's collector, made on first use from the launch options: present only when
    // "--diagnostics" came with a path. Lives as long as the process.
    static Diagnostics* shared();

    const std::string& output() const { return output_; }
    Clock::time_point processStart() const { return processStart_; }
    const Watchdog& watchdog() const { return watchdog_; }

    // Keeps the seconds since the process started the first time a name is marked.
    void mark(const std::string& name);
    void recordHover(double milliseconds) { hoverMilliseconds_.push_back(milliseconds); }
    void recordDrill(double milliseconds) { drillMilliseconds_.push_back(milliseconds); }

    // The file's object.
    nlohmann::json report() const;
    // Writes the report to `output`: as the whole contents of the regular file there, a link to one
    // followed, or of a new file. A report that cannot be written whole leaves an earlier file as it
    // was and makes none, and anything but a regular file at the path is left alone; then a line on
    // standard error says the report was not written, and nothing else comes of it.
    void write() const;

    // The 95th percentile of the samples as the report gives it: -1 without samples, else the
    // element at index min(n − 1, ⌊0.95 × (n − 1)⌋) of the sorted samples.
    static double percentile95(std::vector<double> samples);

private:
    double secondsSinceStart(Clock::time_point at) const;

    const std::string output_;
    Operations operations_;
    const Clock::time_point processStart_;
    std::map<std::string, double> marks_;
    std::vector<double> hoverMilliseconds_;
    std::vector<double> drillMilliseconds_;
    Watchdog watchdog_;
};

} // namespace VeltraneOrlet
