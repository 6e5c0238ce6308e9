// The preferences file under the user's configuration folder, and the low-disk settings a model
// reads from it.

#include "VeltraneOrlet/model/AppModel.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace VeltraneOrlet {
namespace {

using VeltraneOrletTest::FakeEnvironment;

TEST(Preferences, LiveFileLivesUnderTheConfigurationFolderAndKeepsJsonText)
{
    FakeEnvironment fake; // its home points XDG_CONFIG_HOME into a temporary folder
    const std::string json = R"({"enabled":true,"threshold":20000000000})"; // commas, quotes, braces
    Preferences::live().write(AppModel::lowDiskKey, json);

    EXPECT_NE(OrletTest::readFile(fake.home.configHome() + "/Veltrane/Pellum.ini").find("lowDiskAlert"),
              std::string::npos);
    EXPECT_EQ(Preferences::live().read(AppModel::lowDiskKey), json);
    EXPECT_EQ(Preferences::live().read("absent"), std::nullopt);
}

TEST(Preferences, AModelReadsWhatTheLastOneSaved)
{
    FakeEnvironment fake;
    const std::string file = fake.home / "prefs.ini";
    {
        AppEnvironment environment = fake.make();
        environment.preferences = Preferences::iniFile(file);
        AppModel model(std::move(environment));
        model.setLowDiskThreshold(50'000'000'000);
    }
    AppEnvironment environment = fake.make();
    environment.preferences = Preferences::iniFile(file);
    AppModel model(std::move(environment));
    EXPECT_EQ(model.lowDisk(), (OrletCore::LowDiskSettings{false, 50'000'000'000}));
}

TEST(Preferences, ABrokenFileOrValueGivesTheDefaults)
{
    const char* const files[] = {
        "\x01\x02 not an ini file \xff\n",
        "[General]\nlowDiskAlert=1, 2, 3\n",          // a list, not a text
        "[General]\nlowDiskAlert=\"{\\\"enabled\\\":true}\"\n", // a text without the threshold
        "[General]\nlowDiskAlert=@ByteArray(\\0\\0)\n",
    };
    for (const char* contents : files) {
        FakeEnvironment fake;
        AppEnvironment environment = fake.make();
        environment.preferences = Preferences::iniFile(fake.home.writeFile("prefs.ini", contents));
        AppModel model(std::move(environment));
        EXPECT_EQ(model.lowDisk(), OrletCore::LowDiskSettings{}) << contents;
    }
}

// Tells whether anything opened a FIFO for reading while it watched. Such an open waits for a
// writer, so the watcher keeps offering itself as one (an open for writing that does not wait
// succeeds only while a reader is there), which also lets the waiting reader go on.
class FifoWatcher {
public:
    explicit FifoWatcher(std::string path) : path_(std::move(path)), thread_([this] { watch(); }) {}
    ~FifoWatcher() { stop(); }

    // Stops watching; true when a reader came.
    bool stop()
    {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        return opened_;
    }

private:
    void watch()
    {
        while (!stopping_) {
            if (const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
                opened_ = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string path_;
    std::atomic<bool> stopping_{false};
    bool opened_ = false; // the watcher's own; read after it has stopped
    std::thread thread_;
};

TEST(Preferences, SomethingElseThanAFileAtThePathIsNeverOpenedAndNothingIsWritten)
{
    const std::string json = R"({"enabled":true,"threshold":20000000000})";
    const struct {
        const char* what;
        std::function<void(const OrletTest::TempDir& dir, const std::string& path)> make;
    } cases[] = {
        {"a FIFO", [](const auto&, const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a link to a FIFO",
         [](const OrletTest::TempDir& dir, const std::string& path) {
             ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
             ASSERT_EQ(::symlink((dir / "fifo").c_str(), path.c_str()), 0);
         }},
        {"a folder", [](const auto&, const std::string& path) { std::filesystem::create_directory(path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeEnvironment fake;
        const std::string folder = fake.home.makeFolder(".config/Veltrane");
        const std::string path = folder + "/Pellum.ini";
        c.make(fake.home, path);
        struct stat before{};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);

        FifoWatcher watcher(path);
        Preferences preferences = Preferences::live();
        EXPECT_EQ(preferences.read(AppModel::lowDiskKey), std::nullopt) << "the defaults";
        preferences.write(AppModel::lowDiskKey, json);
        EXPECT_EQ(preferences.read(AppModel::lowDiskKey), json) << "kept in memory";
        EXPECT_FALSE(watcher.stop()) << "the FIFO was opened";

        struct stat after{};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "nothing put in its place";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
            << "no file written beside it";
    }
}

} // namespace
} // namespace VeltraneOrlet
