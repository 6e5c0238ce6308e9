/*
 * Drives the cards of the Overview screen over a real AppModel whose surroundings are fakes, and
 * compares what the widgets show with plain texts. The Overview struct builds fakes, model and
 * view in that order and shows the view. A test then plays the scanner by hand: it starts a scan
 * on the model, calls the callbacks the fake has recorded through progress() and complete(), and
 * waits until the model or the widgets have followed. Widgets are found by their object names, so
 * renaming one in the views breaks the lookups here. The last two tests save pictures instead of
 * comparing texts.
 */
#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Diagnostics.hpp"
#include "VeltraneOrlet/views/common/Card.hpp"
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"
#include "VeltraneOrlet/views/common/ProminentButton.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/scan/ScanButtons.hpp"
#include "VeltraneOrlet/views/screens/overview/BiggestBar.hpp"
#include "VeltraneOrlet/views/screens/overview/OverviewFigures.hpp"
#include "VeltraneOrlet/views/screens/overview/OverviewView.hpp"
#include "VeltraneOrlet/views/screens/overview/ScanCard.hpp"
#include "VeltraneOrlet/views/screens/overview/UsageBar.hpp"
#include "VeltraneOrlet/views/screens/overview/VolumeCard.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"
#include "tests/support/TreeFixture.hpp"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {
using VeltraneOrlet::AppModel;
using VeltraneOrlet::OverviewView;
using VeltraneOrletTest::FakeEnvironment;
using VeltraneOrletTest::waitUntil;
namespace Widgets = VeltraneOrletTest::Widgets;

// The root that the tests of a whole-disk scan give their trees, and the start of the paths they
// expect in the rows.
constexpr const char* dataVolume = "/System/Volumes/Data";

// The overview over a model of fakes, in a window of the main window's detail size.
struct Overview {
    // The order of these three members matters: they are destroyed from the last to the first, so
    // the view goes before the model it refers to, and the model before the fakes.
    FakeEnvironment fake;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<OverviewView> view;

    // The adjustment runs after the fakes have filled the environment and before the model takes
    // it over, so a replaced function already serves the readings made at start-up. When the
    // constructor returns, the view is shown.
    explicit Overview(const std::function<void(VeltraneOrlet::AppEnvironment&)>& adjust = {})
    {
        auto environment = fake.make();
        if (adjust) adjust(environment);
        model = std::make_unique<AppModel>(std::move(environment));
        show();
    }

    // Shown again, as the detail host makes the screen anew.
    void show()
    {
        // The new view is built before the old one is destroyed. Pointers and references to cards
        // or labels of the old view dangle afterwards, so a test that calls show() again has to
        // look its widgets up anew.
        view = std::make_unique<OverviewView>(*model);
        // The size decides how much of a long name fits; the test of cut names and the pictures
        // depend on it.
        view->resize(980, 740);
        view->show();
    }

    QString text(const QString& name) const
    {
        // A missing label gives a text that names it, so a failed comparison says what was not
        // found instead of crashing on a null pointer.
        if (auto* label = Widgets::byName<QLabel>(*view, name)) return label->text();
        return "<no " + name + ">";
    }

    // The scan the model started last, stepped by hand.
    void progress(const OrletCore::ScanProgress& snapshot)
    {
        // A scan must have been started first: back() on an empty list is undefined. The last
        // callback belongs to the newest scan, also when a test starts several.
        std::lock_guard guard(fake.log->lock);
        fake.log->scanProgress.back()(snapshot);
    }
    // Ends the newest scan with the given tree, which is moved into the result. The model may take
    // it up later than this call, so tests wait for the new scan state before they read the card.
    void complete(OrletCore::FileTree tree, bool cancelled = false)
    {
        VeltraneOrlet::CoreServices::ScanCompletion completion;
        {
            // The callback is copied under the lock and called after the inner block has released
            // it, so that whatever the completion sets off can use the log itself.
            std::lock_guard guard(fake.log->lock);
            completion = fake.log->scanCompletions.back();
        }
        completion({std::move(tree), cancelled, {}, std::nullopt, 0});
    }
    QStringList rowNames() const
    {
        // Reads text() of each label, which the tests compare with whole paths. What is left of a
        // name on the screen is shownText(), used where the cutting itself is tested.
        QStringList names;
        for (QWidget* row : view->findChildren<QWidget*>("biggestRow"))
            names << Widgets::byName<VeltraneOrlet::ElidedLabel>(*row, "name")->text();
        return names;
    }
};

// The rows of figures the card shows.
QList<QWidget*> shownRows(const QWidget& root)
{
    // findChildren also returns hidden widgets. They are taken out here, so an index into the
    // result counts the rows a user sees, from the top one.
    QList<QWidget*> rows = root.findChildren<QWidget*>("volumeRow");
    rows.removeIf([](const QWidget* row) { return !Widgets::isShown(row); });
    return rows;
}

QString rowValue(const QWidget& root, int row)
{
    const QList<QWidget*> rows = shownRows(root);
    // value() gives a null pointer for an index beyond the list, so a row that is not there reads
    // as an empty string.
    return rows.value(row) ? Widgets::byName<QLabel>(*rows[row], "value")->text() : QString();
}

QStringList rowLabels(const QWidget& root)
{
    QStringList labels;
    for (QWidget* row : shownRows(root)) labels << Widgets::byName<QLabel>(*row, "label")->text();
    return labels;
}

// The space the file system keeps for the administrator has a row and a segment of the bar; a
// Trash that was never made holds nothing, while one that cannot be read is not known.
TEST(OverviewVolumeCard, ReservedSpaceAndATrashNeverMade)
{
    // 2 GB of 10 GB free on the volume, of which 0.5 GB for the administrator only.
    const OrletCore::VolumeInfo reserving{10'000'000'000, 1'500'000'000, 8'000'000'000, 1'500'000'000};
    // A folder that does not exist cannot be read either, so both answers are given together. The
    // model has to let the missing folder decide and report 0 bytes; unreadable alone means
    // unknown and shows as a dash, as a later test checks.
    Overview o([&](VeltraneOrlet::AppEnvironment& environment) {
        environment.core.readVolume = [reserving](const std::string&) { return std::optional(reserving); };
        environment.core.isMissing = [](const std::string&) { return true; };
        environment.core.isReadable = [](const std::string&) { return false; };
    });
    ASSERT_TRUE(waitUntil([&] { return o.model->trashBytes().has_value(); }));
    const QWidget& card = *o.view->volumeCard();
    EXPECT_EQ(rowLabels(card), (QStringList{"Reserved by the file system", "In the Trash"}));
    EXPECT_EQ(rowValue(card, 0), "500 MB");
    EXPECT_EQ(rowValue(card, 1), "0 B");
    const auto* bar = Widgets::byName<VeltraneOrlet::UsageBar>(card, "usageBar");
    // 0.5 GB of 10 GB is a twentieth, which makes 50 on a bar 1,000 wide.
    EXPECT_DOUBLE_EQ(VeltraneOrlet::OverviewFigures::usageSegments(bar->volume(), 1000).reserved, 50);
    // The log is also written by the fakes, so it is read under its lock.
    std::lock_guard guard(o.fake.log->lock);
    EXPECT_TRUE(o.fake.log->measureThreads.empty()) << "nothing to measure";
}

TEST(OverviewVolumeCard, ShowsTheVolumesFiguresRowsAndTrash)
{
    // Runs on the fake's own figures, with no adjustment. Used and free add up to the total of 1
    // MB, so nothing is reserved, and the available 450 KB may exceed the free 400 KB.
    Overview o;
    ASSERT_TRUE(waitUntil([&] { return o.model->trashBytes().has_value(); }));
    // total 1 MB, free 400 KB, used 600 KB, available 450 KB
    const QWidget& card = *o.view->volumeCard();
    EXPECT_EQ(Widgets::byName<QLabel>(card, "cardTitle")->text(), "This computer\u2019s disk");
    for (const auto& [hero, figure, caption] :
         {std::tuple{"heroUsed", "600 KB", "Used by this volume"}, std::tuple{"heroFree", "400 KB", "Free right now"},
          std::tuple{"heroAvailable", "450 KB", "Available"}}) {
        // The caption and the figure have the same object names in all three boxes, so the box is
        // found first and the search goes on inside it.
        const QWidget* box = Widgets::byName<QWidget>(card, hero);
        ASSERT_NE(box, nullptr) << hero;
        // The number is checked through the accessible name, which is also what a screen reader is
        // given.
        EXPECT_EQ(Widgets::byName<QWidget>(*box, "figure")->accessibleName(), figure);
        EXPECT_EQ(Widgets::byName<QLabel>(*box, "caption")->text(), caption);
    }
    // Nothing reserved on this volume: the Trash is the only row.
    EXPECT_EQ(rowLabels(card), QStringList{"In the Trash"});
    EXPECT_EQ(rowValue(card, 0), "4 KB");
    EXPECT_EQ(Widgets::byName<VeltraneOrlet::UsageBar>(card, "usageBar")->volume(), FakeEnvironment::volume());

    QAbstractButton* openTrash = Widgets::button(card, "Open Trash");
    // Measured against an ordinary button with the same text, so the check holds for any style or
    // font and needs no pixel count.
    EXPECT_LT(openTrash->height(), QPushButton("Open Trash").sizeHint().height()) << "a small button";
    Widgets::click(openTrash);
    // The fake records the folder it was asked to open and opens nothing.
    EXPECT_EQ(o.fake.desktop.log->of("openTrash"), std::vector<std::string>{o.fake.home.dataHome() + "/Trash/files"});
}

// The disk fills while the program runs: showing the Overview again reads the volume again, and
// the card shows the new figures.
TEST(OverviewVolumeCard, ShowingItAfterTheDiskChangedShowsTheNewFigures)
{
    // Both counters are shared with the function placed in the environment, which is copied and
    // may run on another thread; hence shared pointers to atomics.
    auto free = std::make_shared<std::atomic<std::uint64_t>>(52'600'000'000);
    auto readings = std::make_shared<std::atomic<int>>(0);
    Overview o([free, readings](VeltraneOrlet::AppEnvironment& environment) {
        // Two readings follow each other closely in this test, and the second must not be held
        // back by a waiting time.
        environment.timing.volumeReread = 0;
        environment.core.readVolume = [free, readings](const std::string&) {
            // The free space is loaded once per reading, so used and free in one answer add up to
            // the total even if the test changes the value meanwhile.
            const std::uint64_t total = 500'000'000'000, now = *free;
            ++*readings;
            return std::optional<OrletCore::VolumeInfo>({total, now, total - now, now});
        };
    });
    // Looks the card up at each call because show() replaces the view. A box that is not there
    // gives an empty string, so waitUntil goes on asking.
    const auto figure = [&](const char* hero) {
        const QWidget* box = Widgets::byName<QWidget>(*o.view->volumeCard(), hero);
        return box ? Widgets::byName<QWidget>(*box, "figure")->accessibleName() : QString();
    };
    // At start-up, then as the page was first shown.
    ASSERT_TRUE(waitUntil([&] { return *readings == 2; }));
    // The counter rises inside the reading, before its result has come back. This short wait lets
    // the result reach the card.
    VeltraneOrletTest::settle(0.05);
    EXPECT_EQ(figure("heroFree"), "52.6 GB");
    *free = 43'000'000'000;
    o.show();
    ASSERT_TRUE(waitUntil([&] { return figure("heroFree") == "43.0 GB"; }));
    // 500 GB less 43 GB. No further wait is needed, as used and free come from the same reading.
    EXPECT_EQ(figure("heroUsed"), "457.0 GB");
}

TEST(OverviewVolumeCard, WithoutFiguresOnlySaysSoAndMarksNothing)
{
    OrletTest::TempDir folder;
    // Declared ahead of both Overviews, so that these objects outlive the models that hold plain
    // pointers to them. Each has its own file, which keeps the marks of the two cases apart.
    VeltraneOrlet::Diagnostics unreadable(folder / "a.json"), readable(folder / "b.json");
    const auto marks = [](const VeltraneOrlet::Diagnostics& d) { return d.report()["marks"].contains("volumeCardShown"); };

    Overview without([&](VeltraneOrlet::AppEnvironment& environment) {
        // An empty optional stands for a volume that could not be read.
        environment.core.readVolume = [](const std::string&) { return std::optional<OrletCore::VolumeInfo>(); };
        environment.core.isReadable = [](const std::string&) { return false; }; // no Trash size either
        environment.diagnostics = &unreadable;
    });
    // The comparison covers all visible texts of the card, so it also proves that no figure, row
    // or button is left beside the message.
    EXPECT_EQ(Widgets::shownTexts(*without.view->volumeCard()),
              (QStringList{"This computer\u2019s disk", "Could not read the disk\u2019s numbers."}));
    EXPECT_FALSE(marks(unreadable));

    // The counterpart: the volume can be read and the Trash cannot. The card then counts as shown,
    // and its Trash row has a dash instead of a size.
    Overview with([&](VeltraneOrlet::AppEnvironment& environment) {
        environment.core.isReadable = [](const std::string&) { return false; };
        environment.diagnostics = &readable;
    });
    EXPECT_TRUE(marks(readable));
    EXPECT_EQ(rowValue(*with.view->volumeCard(), 0), "\u2014");
    Widgets::click(Widgets::button(*with.view->volumeCard(), "Open Trash"));
    EXPECT_EQ(with.fake.desktop.log->of("openTrash").size(), 1u) << "it still opens the Trash";
}

TEST(OverviewScanCard, FollowsTheScanFromButtonsToTheBiggestItems)
{
    Overview o;
    // This reference holds for the whole test, as the view is not made again; the parts inside the
    // card change with the state of the scan.
    QWidget& card = *o.view->scanCard();
    const auto title = [&] { return Widgets::byName<QLabel>(card, "cardTitle")->text(); };
    // Gives an empty string while the status line is hidden, so one comparison covers both its
    // text and whether it is shown.
    const auto status = [&] {
        QWidget* box = Widgets::byName<QWidget>(card, "scanStatus");
        return Widgets::isShown(box) ? Widgets::byName<QLabel>(*box, "text")->text() : QString();
    };
    const auto buttons = [&] { return Widgets::byName<VeltraneOrlet::ScanButtons>(card, "scanButtons"); };

    // Before any scan: the two ways to start one.
    EXPECT_EQ(title(), "Biggest folders on this disk");
    ASSERT_NE(buttons(), nullptr);
    EXPECT_TRUE(buttons()->isEnabled());
    EXPECT_EQ(status(), "");

    // Scanning, before the first progress: the buttons stay, disabled, beside the spinner.
    Widgets::click(buttons()->wholeDisk());
    // The state changes within the click itself, so there is nothing to wait for here, unlike with
    // the callbacks below.
    ASSERT_EQ(o.model->scanState(), AppModel::ScanState::scanning);
    ASSERT_NE(buttons(), nullptr);
    EXPECT_FALSE(buttons()->isEnabled());
    EXPECT_EQ(status(), "0 items \u00b7 0 B");
    EXPECT_TRUE(Widgets::isShown(card.findChild<VeltraneOrlet::Spinner*>()));

    // Progress: the live top-level entries by their paths, as once the scan is done; the status at
    // every report.
    OrletCore::ScanProgress progress{1234, 2'500'000'000, 0, 1.0, {{"Users", 2'000'000'000, true}, {"Library", 0, true}}};
    o.progress(progress);
    // A report reaches the card some time after the call, and the two rows are the sign that it
    // has arrived.
    ASSERT_TRUE(waitUntil([&] { return o.rowNames().size() == 2; }));
    EXPECT_EQ(o.rowNames(), (QStringList{"/System/Volumes/Data/Users", "/System/Volumes/Data/Library"}));
    EXPECT_EQ(status(), "1,234 items \u00b7 2.5 GB");
    const QList<VeltraneOrlet::BiggestBar*> bars = card.findChildren<VeltraneOrlet::BiggestBar*>();
    ASSERT_EQ(bars.size(), 2);
    // Users is the largest entry and fills its bar. Library has 0 of 2,000,000,000 bytes and would
    // have no width, so the lower limit of 2 applies.
    EXPECT_DOUBLE_EQ(bars[0]->barWidth(), bars[0]->width());
    EXPECT_DOUBLE_EQ(bars[1]->barWidth(), 2) << "a row of 0 bytes keeps a bar 2 wide";
    // The sentence compares a finished measurement with the used space, so there is no label for
    // it while the scan runs.
    EXPECT_EQ(Widgets::byName<QLabel>(card, "coverage"), nullptr);

    // Done: the tree's children by their paths, and the coverage of the data volume.
    o.complete(OrletTest::makeTree(dataVolume, {{"Users/ann/a", 300'000}, {"Library/b", 150'000}}));
    ASSERT_TRUE(waitUntil([&] { return o.model->scanState() == AppModel::ScanState::done; }));
    EXPECT_EQ(o.rowNames(), (QStringList{"/System/Volumes/Data/Users", "/System/Volumes/Data/Library"}));
    EXPECT_EQ(status(), "");
    EXPECT_EQ(o.text("coverage"), "Measured 450 KB of 600 KB used. Not measured: 150 KB (snapshots, system and hidden "
                                  "data; 0 items could not be read).");

    Widgets::click(Widgets::button(card, "Open the Map"));
    EXPECT_EQ(o.model->screen(), VeltraneOrlet::Screen::map);
}

TEST(OverviewScanCard, CancelledFolderScanAndAnEmptyTree)
{
    Overview o;
    QWidget& card = *o.view->scanCard();
    o.model->startScan("/home/ann/Downloads");
    // A stopped scan still hands over the part of the tree it has, and the card lists it under a
    // status that calls it partial.
    o.complete(OrletTest::makeTree("/home/ann/Downloads", {{"a.iso", 8192}}), true);
    ASSERT_TRUE(waitUntil([&] { return o.model->scanState() == AppModel::ScanState::cancelled; }));
    EXPECT_EQ(Widgets::byName<QLabel>(card, "cardTitle")->text(), "Biggest items in Downloads");
    EXPECT_EQ(Widgets::byName<QLabel>(*Widgets::byName<QWidget>(card, "scanStatus"), "text")->text(),
              "Scan cancelled \u2014 partial");
    EXPECT_FALSE(Widgets::isShown(card.findChild<VeltraneOrlet::Spinner*>()));
    EXPECT_EQ(o.rowNames(), (QStringList{"/home/ann/Downloads/a.iso"}));
    EXPECT_EQ(Widgets::byName<QLabel>(card, "coverage"), nullptr) << "a folder scan has no coverage";

    // A second scan on the same model and card, so what the cancelled one left behind has to give
    // way.
    o.model->startScan("/home/ann/empty");
    o.complete(OrletTest::makeTree("/home/ann/empty", {}));
    ASSERT_TRUE(waitUntil([&] { return o.model->scanState() == AppModel::ScanState::done; }));
    auto* buttons = Widgets::byName<VeltraneOrlet::ScanButtons>(card, "scanButtons");
    ASSERT_NE(buttons, nullptr) << "a tree without children offers the scan buttons again";
    EXPECT_TRUE(buttons->isEnabled());
}

// A scan of the home folder names its items as the other screens do, "~/…", while it runs and once
// it has ended.
TEST(OverviewScanCard, ItemsInTheHomeFolderAreNamedFromTilde)
{
    Overview o;
    // The root is the model's own home folder, since that is the path shortened to "~".
    const std::string home = o.model->home();
    o.model->startScan(home);
    o.progress({10, 500'000, 0, 1.0, {{"Videos", 400'000, true}, {"notes.txt", 100'000, false}}});
    ASSERT_TRUE(waitUntil([&] { return o.rowNames().size() == 2; }));
    EXPECT_EQ(o.rowNames(), (QStringList{"~/Videos", "~/notes.txt"}));
    // The same two items arrive again as a tree. The names must stay as they were, or the rows
    // would change their text at the moment the scan ends.
    o.complete(OrletTest::makeTree(home, {{"Videos/a.mkv", 400'000}, {"notes.txt", 100'000}}));
    ASSERT_TRUE(waitUntil([&] { return o.model->scanState() == AppModel::ScanState::done; }));
    EXPECT_EQ(o.rowNames(), (QStringList{"~/Videos", "~/notes.txt"}));
}

TEST(OverviewScanCard, AStoppedWholeDiskScanSaysTheRestWasNotScanned)
{
    Overview o;
    o.model->startScan(dataVolume);
    // 300,000 bytes of the 600 KB used were measured. The flag at the end makes the sentence blame
    // the stop for the other 300 KB.
    o.complete(OrletTest::makeTree(dataVolume, {{"Users/ann/a", 300'000}}), true);
    ASSERT_TRUE(waitUntil([&] { return o.model->scanState() == AppModel::ScanState::cancelled; }));
    EXPECT_EQ(o.text("coverage"), "Measured 300 KB of 600 KB used. Not measured: 300 KB (the scan was stopped before "
                                  "the end; 0 items could not be read).");
}

// The items of a deep folder all begin alike: each row keeps its own end in sight.
TEST(OverviewScanCard, LongItemNamesLoseTheirMiddle)
{
    Overview o;
    // Long enough that the full paths do not fit the column at the window size set in show().
    const std::string root = "/home/ann/Documents/Projects/Clients/Archive of the year 2019/Exports";
    o.model->startScan(root);
    o.complete(OrletTest::makeTree(root, {{"alpha-final.mov", 300'000}, {"beta-final.mov", 200'000}}));
    ASSERT_TRUE(waitUntil([&] { return o.rowNames().size() == 2; }));
    QStringList shown;
    // Both paths share everything up to the file name, so cutting the end would leave two rows
    // that look the same. Each one has to keep its beginning and its own file name.
    for (auto* name : o.view->scanCard()->findChildren<VeltraneOrlet::ElidedLabel*>("name")) {
        EXPECT_TRUE(name->isElided());
        shown << name->shownText();
    }
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith("/home/") && shown[0].endsWith("alpha-final.mov")) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith("/home/") && shown[1].endsWith("beta-final.mov")) << shown[1].toStdString();
}

TEST(OverviewScanCard, ButtonsWaitForAccess)
{
    // Built without the Overview struct, because access has to be withdrawn before the environment
    // is made and the model starts. The view comes after the model it refers to.
    FakeEnvironment fake;
    *fake.access = false;
    AppModel model(fake.make());
    OverviewView view(model);
    EXPECT_FALSE(Widgets::byName<VeltraneOrlet::ScanButtons>(view, "scanButtons")->isEnabled());
}

TEST(Overview, TheSiblingCardOnlyWhenItIsInstalled)
{
    Overview without;
    // The volume card and the scan card; the third one must not exist at all, not even hidden.
    EXPECT_EQ(without.view->findChildren<VeltraneOrlet::Card*>().size(), 2);
    EXPECT_EQ(without.view->siblingCard(), nullptr);

    Overview with([](VeltraneOrlet::AppEnvironment& environment) {
        // A path in the answer means that the application is installed. The same path has to come
        // back when the button opens it.
        environment.desktop.applicationURL = [](const std::string&) { return std::optional<std::string>("/opt/Glimmet"); };
    });
    ASSERT_NE(with.view->siblingCard(), nullptr);
    EXPECT_EQ(Widgets::shownTexts(*with.view->siblingCard()),
              (QStringList{"Developer caches (Xcode, npm, Docker)?", "Open Veltrane Glimmet"}));
    Widgets::click(Widgets::button(*with.view->siblingCard(), "Open Veltrane Glimmet"));
    EXPECT_EQ(with.fake.desktop.log->of("openURL"), std::vector<std::string>{"/opt/Glimmet"});
}

} // namespace

namespace {

// Pictures to look at, light and dark: before a whole-disk scan of a one-partition Linux system,
// during it, after it and after one that was stopped. The file system keeps 5 % for the
// administrator; the disk fills a little while it is walked.
TEST(OverviewPictures, BeforeDuringAndAfterAScan)
{
    // The comparisons here only make sure that each picture was saved, since saveSnapshot gives an
    // empty string otherwise. How the screen looks is for a person to judge.
    for (const auto appearance : {VeltraneOrlet::Theme::Appearance::light, VeltraneOrlet::Theme::Appearance::dark}) {
        // Stands before the Overview, whose constructor already builds and shows the widgets.
        Widgets::Appearance picked(appearance);
        const std::string suffix = appearance == VeltraneOrlet::Theme::Appearance::dark ? "-dark" : "";
        auto volume = std::make_shared<std::atomic<std::uint64_t>>(761'420'800'000);
        Overview o([volume](VeltraneOrlet::AppEnvironment& environment) {
            // With "/" as the data volume, a scan of "/" counts as one of the whole disk and gets
            // the disk title and the coverage sentence.
            environment.core.dataVolumePath = [] { return std::string("/"); };
            environment.core.readVolume = [volume](const std::string&) {
                const std::uint64_t used = *volume;
                // 49,733,129,216 is 5 % of the total. At first 994.7 GB less 761.4 GB used and
                // 49.7 GB reserved leaves about 183.5 GB free.
                const std::uint64_t total = 994'662'584'320, reserved = 49'733'129'216;
                return std::optional<OrletCore::VolumeInfo>({total, total - used - reserved, used, total - used - reserved});
            };
        });
        // Waits for the size of the Trash, so that the picture does not show its row without a
        // figure.
        ASSERT_TRUE(waitUntil([&] { return o.model->trashBytes().has_value(); }));
        EXPECT_NE(Widgets::saveSnapshot(*o.view, "overview-before-scan" + suffix), "");

        o.model->startScan("/");
        o.progress({5'518'736, 520'400'000'000, 1'203, 2.5,
                    {{"home", 398'000'000'000, true}, {"usr", 14'200'000'000, true}, {"var", 8'200'000'000, true}}});
        ASSERT_TRUE(waitUntil([&] { return o.rowNames().size() == 3; }));
        EXPECT_NE(Widgets::saveSnapshot(*o.view, "overview-during-scan" + suffix), "");

        *volume = 763'950'000'000;
        // Nine top-level folders for a list of eight rows, so boot with its 0 bytes drops out of
        // the picture.
        const std::vector<OrletTest::TreeEntry> disk{
            {"home/ann/Videos/holiday.mkv", 312'000'000'000},
            {"var/lib/docker/overlay2/x", 84'000'000'000},
            {"usr/lib/x", 41'000'000'000},
            {"opt/android-studio/x", 22'500'000'000},
            {"snap/core22/x", 8'000'000'000},
            {"srv/backups/x", 3'100'000'000},
            {"root/x", 1'200'000'000},
            {"tmp/<b>odd & name<br> with a very long name that will not fit in the column", 900'000},
            {"boot/x", 0},
        };
        o.complete(OrletTest::makeTree("/", disk));
        ASSERT_TRUE(waitUntil([&] { return o.model->scanState() == AppModel::ScanState::done; }));
        EXPECT_NE(Widgets::saveSnapshot(*o.view, "overview-after-scan" + suffix), "");

        o.model->startScan("/");
        // The fake scanner does not end by itself when cancelled, so the test delivers the partial
        // result in the next step.
        o.model->cancelScan();
        // The first three entries are home, var and usr, together 437 GB, well below the used
        // space, so the sentence about the stopped scan has a large rest to report.
        o.complete(OrletTest::makeTree("/", std::vector<OrletTest::TreeEntry>(disk.begin(), disk.begin() + 3)), true);
        ASSERT_TRUE(waitUntil([&] { return o.model->scanState() == AppModel::ScanState::cancelled; }));
        EXPECT_NE(Widgets::saveSnapshot(*o.view, "overview-after-stopped-scan" + suffix), "");
    }
}

// The items of a folder scan deep in the home folder, cut in the middle.
TEST(OverviewPictures, ADeepFolderScan)
{
    Overview o;
    const std::string root = "/home/ann/Documents/Projects/Clients/Archive of the year 2019/Exports";
    o.model->startScan(root);
    o.complete(OrletTest::makeTree(root, {{"interview-cut-final-v3.mov", 120'000'000},
                                          {"interview-cut-final-v2.mov", 110'000'000},
                                          {"b-roll/clip.mov", 60'000'000},
                                          {"stills/a.jpg", 20'000'000}}));
    // Four rows for two files and two folders: b-roll and stills appear as folders, with the size
    // of what is in them.
    ASSERT_TRUE(waitUntil([&] { return o.rowNames().size() == 4; }));
    EXPECT_NE(Widgets::saveSnapshot(*o.view, "overview-folder-scan"), "");
}

} // namespace
