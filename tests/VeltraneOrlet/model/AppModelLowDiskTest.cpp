// The low-disk loop with a fake volume, a fake clock that moves on by the loop's period at every
// check, a short real period, and a notification service that records what it shows.

#include "VeltraneOrlet/model/AppModel.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;
using namespace std::chrono_literals;

constexpr std::uint64_t GB = 1'000'000'000;
const std::string lowBody = "4.0 GB free. Open Veltrane Pellum to see where the space went.";

// The disk the loop reads: the free space (nothing: unreadable), and the clock, which moves on by
// `step` after each reading, as if the loop had slept that long before its next check.
struct Disk {
    std::optional<std::uint64_t> free = 4 * GB;
    int checks = 0;
    std::chrono::system_clock::duration step = 300s;
    std::chrono::system_clock::time_point now{std::chrono::seconds(1'800'000'000)};
    std::vector<int> notifiedAt; // the check of each notification or badge
};

class LowDiskLoop : public ::testing::Test {
protected:
    // A model whose saved settings are `saved` (nothing: no preference), checking every `period`
    // seconds.
    void start(std::optional<std::string> saved, double period)
    {
        if (saved) (*fake.preferences)[AppModel::lowDiskKey] = *saved;
        AppEnvironment environment = fake.make();
        environment.timing.lowDiskPeriod = period;
        environment.core.readVolume = [disk = disk](const std::string&) -> std::optional<OrletCore::VolumeInfo> {
            ++disk->checks;
            if (!disk->free) return std::nullopt;
            return OrletCore::VolumeInfo{500 * GB, *disk->free, 500 * GB - *disk->free, *disk->free};
        };
        environment.now = [disk = disk] {
            const auto now = disk->now;
            disk->now += disk->step;
            return now;
        };
        const auto show = environment.notifications.show;
        environment.notifications.show = [show, disk = disk](const Notification& notification, Notifier::Answer shown) {
            disk->notifiedAt.push_back(disk->checks);
            show(notification, std::move(shown));
        };
        model = std::make_unique<AppModel>(std::move(environment));
        checksAtStart = disk->checks; // start-up reads the volume once itself
    }

    int loopChecks() const { return disk->checks - checksAtStart; }
    std::vector<int> notifiedAtLoopChecks() const
    {
        std::vector<int> checks;
        for (const int at : disk->notifiedAt) checks.push_back(at - checksAtStart);
        return checks;
    }

    FakeEnvironment fake;
    std::shared_ptr<Disk> disk = std::make_shared<Disk>();
    std::unique_ptr<AppModel> model;
    int checksAtStart = 0;
};

TEST_F(LowDiskLoop, OffWithoutAPreferenceAndNothingIsChecked)
{
    start(std::nullopt, 0.001);
    settle(0.05);
    EXPECT_EQ(model->lowDisk(), (OrletCore::LowDiskSettings{false, 10 * GB}));
    EXPECT_EQ(loopChecks(), 0);
    EXPECT_TRUE(fake.notifications->shown.empty());
}

TEST_F(LowDiskLoop, SavedOnChecksAtOnceNotAfterThePeriod)
{
    start(R"({"enabled":true,"threshold":10000000000})", 3600);
    ASSERT_TRUE(waitUntil([&] { return loopChecks() == 1; }));
    settle(0.05);
    EXPECT_EQ(loopChecks(), 1);
    ASSERT_EQ(fake.notifications->shown.size(), 1u);
    EXPECT_EQ(fake.notifications->shown[0].title, "Disk space is low");
    EXPECT_EQ(fake.notifications->shown[0].body, lowBody);
    EXPECT_EQ(fake.notifications->shown[0].requestID, "lowDisk-1800000000.0");
    EXPECT_TRUE(fake.notifications->badges.empty());
}

TEST_F(LowDiskLoop, SwitchingOnSavesAsksOnceAndNotifiesAtOnce)
{
    start(std::nullopt, 3600);
    QSignalSpy changes(model.get(), &AppModel::lowDiskChanged);
    model->setLowDiskEnabled(true);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ((*fake.preferences)[AppModel::lowDiskKey], R"({"enabled":true,"threshold":10000000000})");
    EXPECT_EQ(fake.notifications->permissionRequests, 1);
    ASSERT_TRUE(waitUntil([&] { return fake.notifications->shown.size() == 1; }));
    EXPECT_EQ(notifiedAtLoopChecks(), std::vector<int>{1});

    // Switching on again still tells observers; switching off asks nothing and saves.
    model->setLowDiskEnabled(true);
    EXPECT_EQ(changes.count(), 2);
    model->setLowDiskEnabled(false);
    EXPECT_EQ(fake.notifications->permissionRequests, 2);
    EXPECT_EQ((*fake.preferences)[AppModel::lowDiskKey], R"({"enabled":false,"threshold":10000000000})");
}

// The reading that raised the alert is the volume the Overview shows: the card never says there is
// more free space than the alert has just warned about.
TEST_F(LowDiskLoop, TheReadingThatAlertsIsTheVolumeShown)
{
    disk->free = 60 * GB;
    start(std::nullopt, 3600);
    ASSERT_EQ(model->volume()->free, 60 * GB);
    disk->free = 4 * GB;
    QSignalSpy changes(model.get(), &AppModel::volumeChanged);
    model->setLowDiskEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return fake.notifications->shown.size() == 1; }));
    EXPECT_EQ(fake.notifications->shown[0].body, lowBody);
    ASSERT_TRUE(model->volume().has_value());
    EXPECT_EQ(*model->volume(), (OrletCore::VolumeInfo{500 * GB, 4 * GB, 496 * GB, 4 * GB}));
    EXPECT_EQ(changes.count(), 1);

    // A check that cannot read the volume says so too, rather than showing the last figures.
    disk->free = std::nullopt;
    model->setLowDiskEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return !model->volume().has_value(); }));
}

TEST_F(LowDiskLoop, RepeatsOnlyAfterTheCooldownWhileSpaceStaysLow)
{
    start(R"({"enabled":true,"threshold":10000000000})", 0.001);
    ASSERT_TRUE(waitUntil([&] { return loopChecks() >= 14; }));
    model->setLowDiskEnabled(false);
    // 1800 s after the first check is the sixth check after it, and so on.
    const std::vector<int> notified = notifiedAtLoopChecks();
    ASSERT_GE(notified.size(), 3u);
    EXPECT_EQ(std::vector<int>(notified.begin(), notified.begin() + 3), (std::vector<int>{1, 7, 13}));
}

TEST_F(LowDiskLoop, OffAndOnWithinTheCooldownPostsNothingNew)
{
    start(R"({"enabled":true,"threshold":10000000000})", 3600);
    ASSERT_TRUE(waitUntil([&] { return fake.notifications->shown.size() == 1; }));
    const int checks = loopChecks();
    model->setLowDiskEnabled(false);
    model->setLowDiskEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return loopChecks() == checks + 1; })); // the new loop checked at once
    settle(0.05);
    EXPECT_EQ(fake.notifications->shown.size(), 1u);

    // Once the cooldown has passed, the next restart notifies at once.
    disk->now += 1800s;
    model->setLowDiskEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return fake.notifications->shown.size() == 2; }));
}

TEST_F(LowDiskLoop, SwitchingOffStopsTheLoop)
{
    start(R"({"enabled":true,"threshold":10000000000})", 0.001);
    ASSERT_TRUE(waitUntil([&] { return loopChecks() >= 3; }));
    model->setLowDiskEnabled(false);
    const int checks = loopChecks();
    settle(0.05);
    EXPECT_EQ(loopChecks(), checks);
}

TEST_F(LowDiskLoop, ARaisedThresholdCountsFromTheNextCheckWithoutARestart)
{
    disk->free = 15 * GB;
    start(R"({"enabled":true,"threshold":10000000000})", 0.02);
    ASSERT_TRUE(waitUntil([&] { return loopChecks() >= 2; }));
    EXPECT_TRUE(fake.notifications->shown.empty());

    QSignalSpy restarts(model.get(), &AppModel::alertTaskChanged);
    model->setLowDiskThreshold(20 * GB);
    EXPECT_EQ((*fake.preferences)[AppModel::lowDiskKey], R"({"enabled":true,"threshold":20000000000})");
    const int checks = loopChecks();
    ASSERT_TRUE(waitUntil([&] { return fake.notifications->shown.size() == 1; }));
    EXPECT_EQ(notifiedAtLoopChecks(), std::vector<int>{checks + 1});
    EXPECT_EQ(restarts.count(), 0);
}

TEST_F(LowDiskLoop, WithoutAServiceEachAlertBadgesTheIcon)
{
    fake.notifications->serviceAnswers = false;
    start(R"({"enabled":true,"threshold":10000000000})", 0.001);
    ASSERT_TRUE(waitUntil([&] { return fake.notifications->badges.size() == 2; }));
    EXPECT_EQ(fake.notifications->badges, (std::vector<std::string>{"!", "!"}));
    EXPECT_TRUE(fake.notifications->shown.empty());
    EXPECT_EQ(notifiedAtLoopChecks(), (std::vector<int>{1, 7}));
}

TEST_F(LowDiskLoop, AnUnreadableVolumeSkipsTheCheckAndTheLoopGoesOn)
{
    disk->free = std::nullopt;
    start(R"({"enabled":true,"threshold":10000000000})", 0.001);
    ASSERT_TRUE(waitUntil([&] { return loopChecks() >= 3; }));
    EXPECT_TRUE(fake.notifications->shown.empty());
    disk->free = 4 * GB;
    ASSERT_TRUE(waitUntil([&] { return fake.notifications->shown.size() == 1; }));
}

TEST_F(LowDiskLoop, ANotificationAnsweredAfterTheModelWentIsDropped)
{
    auto pending = std::make_shared<std::vector<Notifier::Answer>>();
    fake.preferences->emplace(AppModel::lowDiskKey, R"({"enabled":true,"threshold":10000000000})");
    AppEnvironment environment = fake.make();
    environment.notifications.show = [pending](const Notification&, Notifier::Answer shown) {
        pending->push_back(std::move(shown));
    };
    auto gone = std::make_unique<AppModel>(std::move(environment));
    ASSERT_TRUE(waitUntil([&] { return pending->size() == 1; }));
    gone.reset();
    (*pending)[0](true);
    settle(0.02);
}

} // namespace
} // namespace VeltraneOrlet
