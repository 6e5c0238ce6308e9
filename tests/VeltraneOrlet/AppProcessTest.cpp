#include "OrletCore/support/Json.hpp"
#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// The program's environment: no display of any kind, a temporary home.
void withoutDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
}

// A windowed start under the offscreen platform, running until it is stopped.
class WindowedRun {
public:
    explicit WindowedRun(const OrletTest::TempHome& home)
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_CONFIG_HOME", (home.path() + "/.config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", home.makeFolder("runtime").c_str(), 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string program = ORLET_APP_BINARY;
        char* argv[] = {program.data(), nullptr};
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~WindowedRun()
    {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    bool running()
    {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
        exited_ = true;
        return false;
    }
    // The exit status after asking the program to end, or -1 when it did not end cleanly.
    int stop()
    {
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 1000; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

bool eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 3000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(AppProcess, HeadlessScanNeedsNoDisplay)
{
    OrletTest::TempHome home;
    home.writeFile("a/f", "hello");
    withoutDisplay();
    const auto run = OrletTest::runProgram({ORLET_APP_BINARY, "--scan-json", home / "a", "--snapshot", home / "x.png"});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto json = OrletCore::Json::parse(run.out);
    ASSERT_TRUE(json) << run.out;
    EXPECT_EQ((*json)["root"], home / "a");
    EXPECT_FALSE(std::filesystem::exists(home / "x.png")) << "no window, no snapshot";
}

TEST(AppProcess, OneWindowedInstancePerHome)
{
    OrletTest::TempHome home;
    WindowedRun first(home);
    ASSERT_GT(first.pid(), 0);
    const std::string socket = home.dataHome() + "/Veltrane Orlet/instance.socket";
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(socket) || !first.running(); }));
    ASSERT_TRUE(first.running()) << "the window came up";

    // A second start hands over to the first and ends; no display is needed for that.
    withoutDisplay();
    const auto second = OrletTest::runProgram({ORLET_APP_BINARY});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(first.running()) << "the first stays";

    EXPECT_EQ(first.stop(), 0) << "asked to end, it quits cleanly";
}

} // namespace
