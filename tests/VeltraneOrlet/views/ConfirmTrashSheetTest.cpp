/*
 * Drives the trash confirmation sheet against an AppModel built on a fake environment, and checks
 * its texts, row sizes, list height, keyboard handling and snapshots. Small builders make the
 * deletion items, and the Sheet fixture files them as a request, then shows the dialog for it. The
 * fixture's trash blocks each move until a shared flag is set, so a test can look at the model in
 * the middle of a session. A test therefore opens the sheet first, acts on it, and sets the flag
 * before it waits for deletion to end.
 */
#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/deletion/ConfirmItemsModel.hpp"
#include "VeltraneOrlet/views/deletion/ConfirmTrashSheet.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <atomic>

namespace {
using VeltraneOrlet::AppModel;
using VeltraneOrlet::ConfirmTrashSheet;
using VeltraneOrletTest::FakeEnvironment;
using VeltraneOrletTest::waitUntil;
namespace Widgets = VeltraneOrletTest::Widgets;

OrletCore::DeletionItem item(const std::string& title, const std::string& path, std::uint64_t bytes)
{
    // The id is derived from the path, so items that must stay distinct in one request need
    // different paths.
    OrletCore::DeletionItem made;
    made.id = "map:" + path;
    made.title = title;
    made.url = path;
    made.estimatedBytes = bytes;
    return made;
}

// An item for a file written in the home folder, stamped now, so a session takes it as far as the
// move itself.
OrletCore::DeletionItem realItem(const OrletTest::TempHome& home, const std::string& name)
{
    // The file has to exist before it is stamped, because the stamp result is dereferenced
    // unchecked. Its 5000 bytes match the estimate given to the item.
    const std::string path = home.writeFile(name, std::string(5000, 'x'));
    OrletCore::DeletionItem made = item(name, path, 5000);
    made.scanStamp = *OrletCore::FileStamp::of(path);
    return made;
}

// The three kinds of row: a plain item, a duplicate whose twin stays, and an item with a note.
std::vector<OrletCore::DeletionItem> threeKinds(const std::string& home)
{
    // The name holds a tag, a bare ampersand and an entity, so any reading of it as rich text
    // would alter what the row shows.
    OrletCore::DeletionItem plain = item("<b>Tom & Jerry<br>&amp; co.mov", home + "/Movies/<b>Tom & Jerry<br>&amp; co.mov", 0);
    OrletCore::DeletionItem twin = item("copy.iso", home + "/Downloads/copy.iso", 2'000'000'000);
    twin.module = OrletCore::DeletionModule::duplicates;
    twin.keep = OrletCore::KeptCopy{home + "/Archive/copy.iso", {}};
    OrletCore::DeletionItem noted = item("Caches", home + "/Library/Caches/com.example", 345'000);
    noted.note = "Rebuilt by the app the next time it needs it; it may take a while to fill again.";
    return {plain, twin, noted};
}

// A Trash that holds every move until the test lets it go, and then refuses it.
struct HeldTrash final : OrletCore::TrashOperations {
    // Atomic because the test sets it on its own thread while a running move polls it from
    // another.
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
    OrletCore::TrashMove moveToTrash(const std::string&, const OrletCore::FileIdentity&) const override
    {
        while (!*released) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return OrletCore::TrashMove::failed("held");
    }
};

// A model whose trash sessions the test holds, and the sheet of its pending request.
struct Sheet {
    // Members are destroyed in reverse order, so the sheet goes before the model it was built on.
    FakeEnvironment fake;
    std::shared_ptr<HeldTrash> trash = std::make_shared<HeldTrash>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ConfirmTrashSheet> sheet;

    Sheet()
    {
        auto environment = fake.make();
        // The held trash must be in place before the environment is moved into the model.
        environment.core.trash = trash;
        model = std::make_unique<AppModel>(std::move(environment));
    }
    ~Sheet()
    {
        *trash->released = true;
        // The flag is set first, since a session still held in a move could not end and this wait
        // would be in vain.
        waitUntil([&] { return !model->isDeleting(); });
    }

    // Filing the request comes first because the sheet is built from the model's pending request.
    // A second call replaces the earlier sheet, so references to that one no longer hold.
    ConfirmTrashSheet& open(const std::vector<OrletCore::DeletionItem>& items)
    {
        model->requestTrash(items);
        sheet = std::make_unique<ConfirmTrashSheet>(*model, *model->confirmRequest());
        sheet->show();
        return *sheet;
    }
    // Needs an earlier open(), as the sheet pointer is null until then.
    QString text(const QString& name) const { return Widgets::byName<QLabel>(*sheet, name)->text(); }
    QPushButton* move() const { return sheet->moveButton(); }
};

TEST(ConfirmTrashSheet, CountsTotalAndTheRowsOfEachKind)
{
    Sheet s;
    s.open(threeKinds(s.fake.home.path()));
    EXPECT_EQ(s.text("title"), "Move 3 items to the Trash?");
    EXPECT_EQ(s.text("explanation"),
              "Each item is measured again and checked right before it moves. Anything in use or changed since the scan "
              "is skipped. You can put everything back from the Journal.");
    EXPECT_EQ(s.move()->text(), "Move 3 to Trash");
    EXPECT_EQ(Widgets::button(*s.sheet, "Cancel")->isVisible(), true);
    // The estimates as given, never measured again: 0 + 2 GB + 345 KB.
    EXPECT_EQ(s.text("total"), "Total: about 2.0 GB");

    // The rows in the request's order with what each shows; a plain item has two lines, a kept
    // copy and a note each add one.
    const QTreeView& list = *s.sheet->listView();
    ASSERT_EQ(list.model()->rowCount(), 3);
    const auto row = [&](int n, int role) { return list.model()->index(n, 0).data(role).toString(); };
    using Rows = VeltraneOrlet::ConfirmItemsModel;
    // The title must come back character for character, markup included.
    EXPECT_EQ(row(0, Rows::titleRole), "<b>Tom & Jerry<br>&amp; co.mov");
    EXPECT_EQ(row(0, Rows::estimateRole), "about 0 B");
    EXPECT_EQ(row(1, Rows::keepRole), QString::fromStdString("Keeping: " + s.fake.home.path() + "/Archive/copy.iso"));
    EXPECT_EQ(row(2, Rows::keepRole), "");
    const int plain = list.sizeHintForRow(0), kept = list.sizeHintForRow(1), noted = list.sizeHintForRow(2);
    EXPECT_GT(kept, plain);
    EXPECT_GT(noted, plain);
    EXPECT_EQ(s.sheet->width(), 600);

    // One item: the singular title; the count alone on the button.
    Sheet one;
    // Takes the duplicate, the second of the three kinds, as the only item.
    one.open({threeKinds(one.fake.home.path())[1]});
    EXPECT_EQ(one.text("title"), "Move 1 item to the Trash?");
    EXPECT_EQ(one.move()->text(), "Move 1 to Trash");
}

TEST(ConfirmTrashSheet, TheListStaysBetweenItsLimits)
{
    Sheet one;
    // One short row, so the minimum height decides the result.
    one.open({item("a", "/h/a", 1)});
    EXPECT_EQ(one.sheet->listView()->height(), ConfirmTrashSheet::listMinimumHeight);

    Sheet forty;
    std::vector<OrletCore::DeletionItem> items;
    for (int i = 0; i < 40; ++i) items.push_back(item("file " + std::to_string(i), "/h/f" + std::to_string(i), 1000));
    forty.open(items);
    EXPECT_EQ(forty.sheet->listView()->height(), ConfirmTrashSheet::listMaximumHeight);
    // A scroll range above zero proves that the 40 rows don't fit in the capped height.
    EXPECT_GT(forty.sheet->listView()->verticalScrollBar()->maximum(), 0) << "the rest scrolls";
    EXPECT_TRUE(Widgets::isShown(forty.move()));
    EXPECT_TRUE(Widgets::isShown(Widgets::byName<QLabel>(*forty.sheet, "total")));
    EXPECT_LE(forty.sheet->height(), 600) << "the sheet fits the smallest window";
}

TEST(ConfirmTrashSheet, EscapeAndCancelForgetTheRequest)
{
    // Each way of dismissing gets a new fixture, because the first one uses up the request.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        Sheet s;
        s.open({item("a", "/h/a", 1)});
        if (escape) QTest::keyClick(s.sheet.get(), Qt::Key_Escape);
        else Widgets::click(Widgets::button(*s.sheet, "Cancel"));
        EXPECT_FALSE(s.sheet->isVisible());
        EXPECT_FALSE(s.model->confirmRequest().has_value());
        EXPECT_FALSE(s.model->isDeleting()) << "nothing else happens";
    }
}

TEST(ConfirmTrashSheet, ReturnStartsOneSessionAndTheNextRequestWaitsForIt)
{
    Sheet s;
    // A real, stamped file is needed here: the session must reach the held move to be still
    // running at the checks below.
    s.open({realItem(s.fake.home, "a.bin")});
    QTest::keyClick(s.sheet.get(), Qt::Key_Return);
    EXPECT_TRUE(s.model->isDeleting());
    EXPECT_FALSE(s.model->confirmRequest().has_value());
    EXPECT_FALSE(s.sheet->isVisible());
    // A second press has no request left to start.
    Widgets::click(s.move());
    EXPECT_FALSE(s.model->confirmRequest().has_value());

    // A request made while the session runs cannot be confirmed until it ends.
    ConfirmTrashSheet& next = s.open({realItem(s.fake.home, "b.bin")});
    // The new request is pending, yet the button stays disabled because the first session is still
    // held.
    EXPECT_FALSE(next.moveButton()->isEnabled());
    QTest::keyClick(&next, Qt::Key_Return);
    EXPECT_TRUE(next.isVisible());
    // Return on the blocked sheet must leave the request in place, not drop it.
    EXPECT_TRUE(s.model->confirmRequest().has_value());
    *s.trash->released = true;
    ASSERT_TRUE(waitUntil([&] { return !s.model->isDeleting(); }));
    // This is the same sheet as before, so its button has to follow the model's state after it was
    // built.
    EXPECT_TRUE(next.moveButton()->isEnabled());
}

} // namespace

namespace {

TEST(ConfirmTrashSheetPictures, ThreeKindsOfItem)
{
    for (const auto appearance : {VeltraneOrlet::Theme::Appearance::light, VeltraneOrlet::Theme::Appearance::dark}) {
        // Declared before the fixture, so the appearance is set when the widgets are built and
        // outlives them.
        Widgets::Appearance picked(appearance);
        Sheet s;
        std::vector<OrletCore::DeletionItem> items = threeKinds(s.fake.home.path());
        // A fourth item with a long title and a deep path, to bring shortened text into the
        // picture.
        items.push_back(item("A title long enough that it has to lose its end before the estimate at the right edge.mov",
                             s.fake.home.path() + "/Documents/Projects/2026/Client work/Deliverables/Final/really/deep/"
                             "folder/structure/export.mov",
                             12'345'678'901));
        s.open(items);
        const bool dark = appearance == VeltraneOrlet::Theme::Appearance::dark;
        // Each appearance has its own snapshot name, so the two stay apart. Only a non-empty
        // result is checked; the look of the picture is not compared here.
        EXPECT_NE(Widgets::saveSnapshot(*s.sheet, dark ? "confirm-three-kinds-dark" : "confirm-three-kinds"), "");
    }
}

} // namespace
