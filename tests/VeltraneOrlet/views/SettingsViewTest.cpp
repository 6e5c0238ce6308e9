// The Settings form over a model with fake services, and a login item the test controls.

#include "VeltraneOrlet/views/settings/SettingsView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/LiveDesktop.hpp"
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"
#include "VeltraneOrlet/views/settings/SettingsWindow.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;

// A login item the system may refuse to change.
struct FakeLogin {
    std::shared_ptr<bool> enabled = std::make_shared<bool>(false);
    std::shared_ptr<bool> refuses = std::make_shared<bool>(false);

    LoginItem item() const
    {
        return {[enabled = enabled] { return *enabled; },
                [enabled = enabled, refuses = refuses](bool on) {
                    if (*refuses) return false;
                    *enabled = on;
                    return true;
                }};
    }
};

class Settings : public ::testing::Test {
protected:
    void make(std::optional<std::string> saved = std::nullopt, const std::function<void(AppEnvironment&)>& adjust = {})
    {
        if (saved) (*fake.preferences)[AppModel::lowDiskKey] = *saved;
        AppEnvironment environment = fake.make();
        if (adjust) adjust(environment);
        environment.timing.lowDiskPeriod = 3600;
        model = std::make_unique<AppModel>(std::move(environment));
        view = std::make_unique<SettingsView>(*model, login.item());
        view->show();
    }

    FakeEnvironment fake;
    FakeLogin login;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SettingsView> view;
};

TEST_F(Settings, TheAlertSwitchAndBelowGoThroughTheModel)
{
    make();
    QComboBox* below = view->belowPicker();
    EXPECT_FALSE(view->alertSwitch()->isChecked());
    EXPECT_FALSE(below->isEnabled()); // off: shown, not editable
    EXPECT_EQ(below->currentText(), QStringLiteral("10 GB"));

    Widgets::click(view->alertSwitch());
    EXPECT_TRUE(model->lowDisk().enabled);
    EXPECT_TRUE(below->isEnabled());
    EXPECT_EQ((*fake.preferences)[AppModel::lowDiskKey], R"({"enabled":true,"threshold":10000000000})");

    // Choosing "20 GB" stores it and leaves the running loop alone.
    QSignalSpy restarts(model.get(), &AppModel::alertTaskChanged);
    below->setCurrentIndex(2);
    emit below->activated(2);
    EXPECT_EQ(model->lowDisk(), (OrletCore::LowDiskSettings{true, 20'000'000'000}));
    EXPECT_EQ((*fake.preferences)[AppModel::lowDiskKey], R"({"enabled":true,"threshold":20000000000})");
    EXPECT_EQ(restarts.count(), 0);

    Widgets::click(view->alertSwitch());
    EXPECT_FALSE(model->lowDisk().enabled);
    EXPECT_FALSE(below->isEnabled());
    EXPECT_EQ(below->currentText(), QStringLiteral("20 GB")); // the value is kept
}

TEST_F(Settings, AThresholdThatIsNoChoiceShowsNone)
{
    make(R"({"enabled":true,"threshold":7000000000})");
    EXPECT_TRUE(view->alertSwitch()->isChecked());
    EXPECT_EQ(view->belowPicker()->currentIndex(), -1);
    QStringList labels;
    for (int i = 0; i < view->belowPicker()->count(); ++i) labels << view->belowPicker()->itemText(i);
    EXPECT_EQ(labels, (QStringList{"5 GB", "10 GB", "20 GB", "50 GB"}));
}

TEST_F(Settings, TheLoginSwitchShowsWhatTheSystemHas)
{
    *login.enabled = true;
    make();
    QCheckBox* loginSwitch = view->loginSwitch();
    EXPECT_TRUE(loginSwitch->isChecked()); // read when the form is made

    Widgets::click(loginSwitch);
    EXPECT_FALSE(*login.enabled);
    EXPECT_FALSE(loginSwitch->isChecked());

    // A refused change: the switch goes back to what the system still has.
    *login.refuses = true;
    Widgets::click(loginSwitch);
    EXPECT_FALSE(*login.enabled);
    EXPECT_FALSE(loginSwitch->isChecked());
}

// Linux has no Full Disk Access to grant: Privacy shows where the journal lives and what the
// program never does, with no access row, no button and no heading left empty.
TEST_F(Settings, PrivacyOnLinuxShowsTheJournalWithoutAnAccessRow)
{
    // What this desktop can open, as the windowed program asks it.
    make(std::nullopt, [](AppEnvironment& environment) {
        environment.desktop.canOpenURL = LiveDesktop::make([] { return nullptr; }).canOpenURL;
    });
    EXPECT_EQ(view->accessValue(), nullptr);
    EXPECT_EQ(view->privacyButton(), nullptr);
    EXPECT_EQ(Widgets::label(*view, "Full Disk Access"), nullptr);
    EXPECT_EQ(Widgets::button(*view, "Open Privacy Settings"), nullptr);
    EXPECT_EQ(Widgets::shownTexts(*view).mid(Widgets::shownTexts(*view).indexOf("Privacy")),
              (QStringList{"Privacy", "Journal", "~/.local/share/Veltrane Orlet/journal.jsonl",
                           "Pellum never uploads anything. The journal stays on this computer."}));
}

// Where the desktop has the permission's settings pane, the row shows the last probe and the
// button opens the pane.
TEST_F(Settings, PrivacyWhereThePermissionExistsShowsAccessAndOpensItsPane)
{
    fake.desktop.log->opensURLs = true;
    struct Case {
        std::optional<bool> probe;
        const char* shown;
    };
    for (const Case& c : {Case{false, "Not granted"}, Case{true, "Granted"}, Case{std::nullopt, "Granted"}}) {
        *fake.access = c.probe;
        make();
        ASSERT_NE(view->accessValue(), nullptr);
        EXPECT_EQ(view->accessValue()->text(), QString::fromUtf8(c.shown));
    }
    ASSERT_NE(view->privacyButton(), nullptr);
    Widgets::click(view->privacyButton());
    EXPECT_EQ(fake.desktop.log->of("openURL"),
              std::vector<std::string>{"x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"});
    EXPECT_EQ(view->journalValue()->text(), QStringLiteral("~/.local/share/Veltrane Orlet/journal.jsonl"));
}

TEST_F(Settings, Pictures)
{
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        Widgets::Appearance picked(appearance);
        make(R"({"enabled":true,"threshold":20000000000})");
        SettingsWindow window(*model);
        window.show();
        const bool dark = appearance == Theme::Appearance::dark;
        EXPECT_NE(Widgets::saveSnapshot(window, dark ? "settings-dark" : "settings-light"), "");
    }
}

} // namespace
} // namespace VeltraneOrlet
