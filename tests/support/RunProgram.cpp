/*
 * Starts other programs with posix_spawnp and collects what they print or how they end. runProgram
 * waits for its program and gathers both output streams through pipes; output and diskOracle build
 * on it, the latter turning what find and du print into numbers. BackgroundProgram leaves its
 * program running, holds the write end of its standard input and notes in a flag when the process
 * is reaped, since its pid may be signalled or waited for only until then.
 */
#include "tests/support/RunProgram.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace OrletTest {
namespace {

// Adds up the numbers the lines start with. from_chars stops at the first character that is no
// digit, so du's 4096, tab and path count as 4096; a line that starts otherwise leaves v at 0.
std::uint64_t sumLines(const std::string& text)
{
    std::uint64_t sum = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::uint64_t v = 0;
        std::from_chars(line.data(), line.data() + line.size(), v);
        sum += v;
    }
    return sum;
}

} // namespace

ProgramRun runProgram(std::vector<std::string> argv, const std::optional<std::string>& stdoutPath)
{
    ProgramRun run;
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return run;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened without O_CREAT, so the file must exist already or the spawn fails. The output pipe
    // then has no writer in the child, and run.out stays empty.
    if (stdoutPath) posix_spawn_file_actions_addopen(&actions, 1, stdoutPath->c_str(), O_WRONLY, 0);
    else posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    char buffer[65536];
    // Both pipes are drained together: a program that fills one while the parent waits on the
    // other would block. After a failed spawn no writer is left, so both reads return 0 and the
    // loop ends.
    while (open > 0 && ::poll(fds, 2, -1) > 0) {
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[k]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[k].fd);
                // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
                fds[k].fd = -1;
                --open;
            }
        }
    }
    if (spawned == 0) {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    return run;
}

BackgroundProgram::BackgroundProgram(std::vector<std::string> argv)
{
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    // Returns once the program runs, so its executable and arguments are in place in the process
    // table.
    const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    if (error != 0) {
        ::close(input[1]);
        throw std::runtime_error("could not start " + argv[0]);
    }
    pid_ = pid;
    inputFd_ = input[1];
}

BackgroundProgram::~BackgroundProgram()
{
    ::close(inputFd_);
    // Once reaped, the pid may belong to another process and must not be signalled.
    if (reaped_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

bool BackgroundProgram::running()
{
    if (reaped_) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
    reaped_ = true;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

int BackgroundProgram::terminate(double seconds)
{
    if (reaped_) return -1;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Out of time, the process stays unreaped, so the destructor still kills it.
    return -1;
}

std::string output(std::vector<std::string> argv)
{
    return runProgram(std::move(argv)).out;
}

DiskOracle diskOracle(const std::string& root)
{
    const std::string found = output({"find", root, "-xdev", "-printf", "x"});
    const std::uint64_t du = sumLines(output({"du", "-sxB1", root}));
    const std::uint64_t folderBlocks = sumLines(output({"find", root, "-xdev", "-type", "d", "-printf", "%b\n"}));
    // find's %b counts blocks of 512 bytes: with du at 20480 and two folders of 8 blocks each, the
    // files take 20480 - 16 * 512 = 12288 bytes.
    return {static_cast<std::int64_t>(found.size()), du - folderBlocks * 512};
}

} // namespace OrletTest
