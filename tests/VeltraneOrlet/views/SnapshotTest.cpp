// The window's picture and the appearance switch, and the pictures of the shell for looking at.
#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/WindowSnapshot.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/shell/MainWindow.hpp"
#include "VeltraneOrlet/views/shell/ProgressBanner.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"
#include "VeltraneOrlet/views/shell/SheetHost.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/widgets/AppModelTestAccess.hpp"
#include "tests/VeltraneOrlet/support/widgets/ShownWindow.hpp"
#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"
#include "tests/support/TempDir.hpp"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {
using namespace VeltraneOrlet;
using VeltraneOrletTest::FakeEnvironment;
using VeltraneOrletTest::settle;
namespace W = VeltraneOrletTest::Widgets;

using Window = VeltraneOrletTest::ShownWindow;

std::string picturePath(const std::string& name) { return std::string(ORLET_SNAPSHOT_DIR) + "/" + name + ".png"; }

// Each case sets a starting appearance, hands over a whole argument list and checks both the
// returned flag and the appearance left behind. The value is matched exactly: "Dark" counts as a
// choice but gives light. Of two switches the first wins, and a switch without a value chooses
// nothing.
TEST(WindowSnapshot, AppearanceSwitch)
{
    using Theme::Appearance;
    struct Case {
        std::vector<std::string> arguments;
        Appearance before;
        Appearance after;
        bool forced; // the switch chose it (otherwise the desktop's preference is followed)
    };
    // The first four cases start from the opposite of what they expect, so a call that changed
    // nothing would fail them. The last two start dark and must stay dark, which tells "left
    // alone" from "reset to light".
    for (const Case& c : {Case{{"app", "--appearance", "dark"}, Appearance::light, Appearance::dark, true},
                          Case{{"app", "--appearance", "Dark"}, Appearance::dark, Appearance::light, true},
                          Case{{"app", "--appearance", "light"}, Appearance::dark, Appearance::light, true},
                          Case{{"app", "--appearance", "dark", "--appearance", "light"}, Appearance::light,
                               Appearance::dark, true},
                          Case{{"app", "--appearance"}, Appearance::dark, Appearance::dark, false},
                          Case{{"app", "--snapshot", "x.png"}, Appearance::dark, Appearance::dark, false}}) {
        // Set before the call in every turn, so that a case does not start from what the one
        // before it chose.
        W::Appearance picked(c.before);
        EXPECT_EQ(WindowSnapshot::applyAppearance(c.arguments), c.forced) << testing::PrintToString(c.arguments);
        EXPECT_EQ(Theme::appearance(), c.after) << testing::PrintToString(c.arguments);
    }
}

TEST(WindowSnapshot, MainWindowLightAndDark)
{
    // The writer makes no missing folders (the window-choosing test below checks that), so the
    // folder has to exist before the first picture.
    QDir().mkpath(ORLET_SNAPSHOT_DIR);
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        // Picked before the window is made, so that the window is built and drawn in this
        // appearance from the start.
        W::Appearance picked(appearance);
        Window shown;
        const std::string path = picturePath(appearance == Theme::Appearance::dark ? "main-window-dark" : "main-window-light");
        // A picture left by an earlier run would otherwise be read back and could pass for a new
        // one.
        QFile::remove(QString::fromStdString(path));
        ASSERT_TRUE(WindowSnapshot::write(path));
        const QImage picture(QString::fromStdString(path));
        ASSERT_FALSE(picture.isNull());
        // The picture is in device pixels: a window of 1000 by 700 at a ratio of 2 gives 2000 by
        // 1400.
        EXPECT_EQ(picture.size(), shown.window->size() * shown.window->devicePixelRatio());
        // The page's colour in the detail column, in the appearance asked for (right of the
        // overview's cards, which stop at their page's greatest width).
        const QPoint inDetail =
            shown.window->rootView().mapTo(shown.window.get(), QPoint(shown.window->rootView().width() - 20, 300));
        // rgb() leaves transparency out, so only the three colour channels are compared.
        EXPECT_EQ(picture.pixelColor(inDetail).rgb(), Theme::page().rgb());
    }
}

// Builds the expected picture from two separate grabs, the window's and the sheet's, and compares
// the written one with it point by point. The sheet is a dialog, a window of its own, so grabbing
// the main window does not include it.
TEST(WindowSnapshot, AnOpenSheetIsDrawnOverTheDimmedWindow)
{
    Window shown(false); // the onboarding sheet is up
    QDialog* sheet = shown.window->sheets().current();
    ASSERT_NE(sheet, nullptr);
    settle(0.05);
    // All three images are brought to one pixel format, so that differences in the comparison come
    // from the drawing and not from how the colours are stored.
    const QImage window = shown.window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage drawnSheet = sheet->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const std::string path = picturePath("onboarding-sheet");
    ASSERT_TRUE(WindowSnapshot::write(path));
    const QImage picture = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32);
    // Has to hold before the loop, which walks the picture's size and reads the window's grab at
    // the same points.
    ASSERT_EQ(picture.size(), window.size());

    const QPoint place = sheetPlace(*shown.window, sheet->width());
    // Centred across the window: a sheet 500 wide in a window 900 wide starts at x = 200.
    EXPECT_EQ(place.x(), (shown.window->width() - sheet->width()) / 2);
    EXPECT_EQ(place.y(), shown.window->centralWidget()->y()) << "at the top of the content, below the toolbar";
    const QRect sheetArea(place, sheet->size());
    int checked = 0;
    // Every seventh pixel each way, about one in 49, keeps the loop quick and still crosses both
    // the sheet and the window around it.
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7) {
            const QColor got = picture.pixelColor(x, y);
            QColor want;
            if (sheetArea.contains(x, y)) {
                // The grab of the sheet has its own origin: with the sheet at (200, 40), the
                // picture's (210, 50) is the sheet's (10, 10).
                want = drawnSheet.pixelColor(x - place.x(), y - place.y());
            } else {
                const QColor under = window.pixelColor(x, y);
                // Outside the sheet each channel is dimmed by 8 percent: 200 becomes 184.
                want = QColor::fromRgbF(under.redF() * 0.92f, under.greenF() * 0.92f, under.blueF() * 0.92f);
            }
            // Two steps of 255 are allowed, since dimming and drawing may round differently from
            // the sum here.
            ASSERT_NEAR(got.red(), want.red(), 2) << x << "," << y << (sheetArea.contains(x, y) ? " sheet" : " window");
            ASSERT_NEAR(got.green(), want.green(), 2) << x << "," << y;
            ASSERT_NEAR(got.blue(), want.blue(), 2) << x << "," << y;
            ++checked;
        }
    // Keeps the test from passing on a tiny or empty picture, where the loop would compare little
    // or nothing.
    EXPECT_GT(checked, 1000);
}

TEST(WindowSnapshot, ChoosesTheMainWindowThenAnyShownWindowElseWritesNothing)
{
    OrletTest::TempDir folder;
    {
        // The block ends the life of both windows, so that the last write below finds none shown.
        Window shown;
        QWidget settings;
        settings.setWindowTitle("Settings");
        settings.resize(480, 360);
        settings.show();
        // The settings window was shown last, yet the main window is the one drawn: the choice
        // does not go by the order of showing.
        ASSERT_TRUE(WindowSnapshot::write(folder / "main.png"));
        EXPECT_EQ(QImage(QString::fromStdString(folder / "main.png")).size(), shown.window->size());

        shown.window->hide();
        ASSERT_TRUE(WindowSnapshot::write(folder / "settings.png"));
        EXPECT_EQ(QImage(QString::fromStdString(folder / "settings.png")).size(), QSize(480, 360));

        EXPECT_FALSE(WindowSnapshot::write(folder / "no/such/folder/x.png"));
        // Not even the first folder of the missing path was made.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder / "no")));
        settings.hide();
    }
    EXPECT_FALSE(WindowSnapshot::write(folder / "none.png")) << "no window shown";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder / "none.png")));
}

// What lies at a path, and what it leads to.
struct PathKind {
    // Stays zeroed when the call fails; same() reads it only if ownExists is set, and the same
    // goes for the other one.
    struct stat own{};    // of the path itself (lstat)
    struct stat reached{}; // of what it leads to (stat)
    bool ownExists = false, reachedExists = false;

    // For a plain file both calls see the same thing. A link whose target is gone gives ownExists
    // true and reachedExists false.
    static PathKind of(const std::string& path)
    {
        PathKind kind;
        kind.ownExists = ::lstat(path.c_str(), &kind.own) == 0;
        kind.reachedExists = ::stat(path.c_str(), &kind.reached) == 0;
        return kind;
    }

    // The same things lie there: of the same type, identity and device numbers.
    bool same(const PathKind& other) const
    {
        const auto sameStat = [](const struct stat& a, const struct stat& b) {
            // The mask drops the permission bits. Size and times are left out on purpose of the
            // comparison, so a file rewritten in place is still the same, while a new file renamed
            // over it has another inode and is not.
            return (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT) && a.st_ino == b.st_ino && a.st_dev == b.st_dev &&
                   a.st_rdev == b.st_rdev;
        };
        // Once the flags are known to be equal, testing this side's alone is enough to skip the
        // results of calls that failed.
        return ownExists == other.ownExists && reachedExists == other.reachedExists &&
               (!ownExists || sameStat(own, other.own)) && (!reachedExists || sameStat(reached, other.reached));
    }
};

// The picture goes into a regular file (a link to one followed) or a new one, and nowhere else:
// whatever else lies at the path is left as it is, with a line on standard error.
TEST(WindowSnapshot, WritesOnlyIntoARegularFileOrANewOne)
{
    // A node of the test's own: the system's /dev/null stays out of reach whatever the writer does.
    const auto device = [](const OrletTest::TempDir& dir) { return dir.makeDeviceNode("device.png"); };
    struct Case {
        const char* name;
        // An empty path means that the thing cannot be made here, as device nodes usually cannot
        // without privileges; the loop then skips the case.
        std::function<std::string(const OrletTest::TempDir&)> make; // the path written to
        bool written;
    };
    const Case cases[] = {
        {"a new file", [](const OrletTest::TempDir& dir) { return dir / "new.png"; }, true},
        {"a longer regular file", [](const OrletTest::TempDir& dir) { return dir.writeFile("old.png", std::string(1 << 20, 'x')); }, true},
        {"a regular file through a link",
         [](const OrletTest::TempDir& dir) { return dir.makeSymlink("link.png", dir.writeFile("kept.png", "x")); }, true},
        {"a FIFO without a reader",
         [](const OrletTest::TempDir& dir) {
             // Opening a FIFO for writing normally blocks until a reader comes, so a writer that
             // did not look first could hang here.
             const std::string path = dir / "fifo.png";
             return ::mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
         },
         false},
        {"a folder", [](const OrletTest::TempDir& dir) { return dir.makeFolder("folder.png"); }, false},
        {"a device", device, false},
        {"a device through a link",
         [&device](const OrletTest::TempDir& dir) {
             // An empty path is passed on as it is, so that no link is made to nothing and the
             // case is skipped.
             const std::string node = device(dir);
             return node.empty() ? node : dir.makeSymlink("to-device.png", node);
         },
         false},
    };
    // Shown through all the cases, so a refusal comes from the path and not from the lack of a
    // window.
    Window shown;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OrletTest::TempDir dir;
        const std::string path = c.make(dir);
        if (path.empty()) {
            std::printf("%s cannot be made here\n", c.name);
            continue;
        }
        // Taken before the write, as the state that both branches below compare with.
        const PathKind before = PathKind::of(path);
        testing::internal::CaptureStderr();
        // The result is kept and checked later: an assertion that returned from here would leave
        // the capture of standard error running.
        const bool written = WindowSnapshot::write(path);
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string line = "VeltraneOrlet: the snapshot was not written: " + path + " is not a regular file\n";
        EXPECT_EQ(written, c.written);
        if (c.written) {
            EXPECT_EQ(said.find(line), std::string::npos) << said;
            const std::string bytes = OrletTest::readFile(path);
            // A PNG ends with its IEND chunk. Had the old file of 1,048,576 bytes not been cut,
            // its x's would follow.
            EXPECT_TRUE(bytes.ends_with(std::string("IEND\xAE\x42\x60\x82", 8))) << "the PNG alone";
            EXPECT_EQ(QImage(QString::fromStdString(path)).size(), shown.window->size() * shown.window->devicePixelRatio());
            // A new file has no earlier state to compare with.
            if (before.ownExists) {
                EXPECT_TRUE(PathKind::of(path).same(before)) << "written in place, a link kept";
            }
        } else {
            EXPECT_NE(said.find(line), std::string::npos) << said;
            EXPECT_TRUE(PathKind::of(path).same(before)) << "left as it was";
        }
    }
}

TEST(ShellPictures, Banners)
{
    for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        W::Appearance picked(appearance);
        const std::string suffix = appearance == Theme::Appearance::dark ? "-dark" : "-light";
        Window shown;
        AppModelTestAccess::setDeleting(*shown.model, true,
                                        std::string("Holiday videos from the summer of 2019, the long edition "
                                                    "with every clip and the raw footage kept for later.mov"));
        settle(0.05);
        EXPECT_FALSE(W::saveSnapshot(*shown.window, "deleting-banner" + suffix).empty());
        if (appearance == Theme::Appearance::light) {
            // At the window's least size the name is cut in the middle and the stop button stays in.
            shown.window->resize(shown.window->minimumSize());
            settle(0.05);
            const QRect banner = shown.window->rootView().banner()->geometry();
            // right() is the last column inside: a banner that fills a width of 600 from 0 gives
            // 599.
            EXPECT_LE(banner.right(), shown.window->rootView().width());
            EXPECT_FALSE(W::saveSnapshot(*shown.window, "deleting-banner-narrow").empty());
            shown.window->resize(MainWindow::defaultWidth, MainWindow::defaultHeight);
        }
        // The deletion ends before the message is set, so that the second picture is of the
        // message alone.
        AppModelTestAccess::setDeleting(*shown.model, false);
        shown.model->setPutBackMessage(std::string("Put back 3 items."));
        settle(0.05);
        EXPECT_FALSE(W::saveSnapshot(*shown.window, "putback-banner" + suffix).empty());
    }
}

// The light counterpart is written by the open sheet's test above.
TEST(ShellPictures, OnboardingDark)
{
    W::Appearance picked(Theme::Appearance::dark);
    Window shown(false);
    settle(0.05);
    EXPECT_FALSE(W::saveSnapshot(*shown.window, "onboarding-sheet-dark").empty());
}

} // namespace
