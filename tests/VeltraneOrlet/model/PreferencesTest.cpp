// The preferences file under the user's configuration folder, and the low-disk settings a model
// reads from it.

#include "VeltraneOrlet/model/AppModel.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"

#include <gtest/gtest.h>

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

} // namespace
} // namespace VeltraneOrlet
