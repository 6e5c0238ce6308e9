#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace OrletTest {

struct ProgramRun {
    int status = -1; // the exit status, or -1 when the program did not start or did not exit
    std::string out;
    std::string err;
};

// Runs a program found on PATH (no shell) and collects what it printed. With `stdoutPath`, its
// standard output goes to that file instead (e.g. "/dev/full").
ProgramRun runProgram(std::vector<std::string> argv, const std::optional<std::string>& stdoutPath = std::nullopt);

// A program started in the background (no shell; a name without a folder is found on PATH) with
// the test's environment and a standard input that stays open (a program that reads it waits);
// killed and reaped when the object goes. Throws when it cannot be started.
class BackgroundProgram {
public:
    explicit BackgroundProgram(std::vector<std::string> argv);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    std::int32_t pid() const { return pid_; }
    // Whether it still runs; once it has ended it is reaped.
    bool running();
    // Once `running` found it ended: its exit status, or -1 when a signal ended it.
    int exitStatus() const { return exitStatus_; }
    // Asks it to end (SIGTERM) and waits up to `seconds`: its exit status, or -1 when it did not
    // exit by itself in that time.
    int terminate(double seconds = 10);

private:
    std::int32_t pid_ = -1;
    int inputFd_ = -1;
    bool reaped_ = false;
    int exitStatus_ = -1;
};

// What a program printed on its standard output.
std::string output(std::vector<std::string> argv);

// What `find` and `du` say of a folder: the entries (the root included) and the bytes on disk
// without the folders' own blocks.
struct DiskOracle {
    std::int64_t entries = 0;
    std::uint64_t fileBytes = 0;
};
DiskOracle diskOracle(const std::string& root);

} // namespace OrletTest
