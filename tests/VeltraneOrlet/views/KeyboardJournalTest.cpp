// The Journal from the keyboard: Space or Return puts back a record or a whole session.

#include "tests/VeltraneOrlet/support/widgets/KeyboardFixture.hpp"

#include "VeltraneOrlet/views/lists/RowView.hpp"
#include "VeltraneOrlet/views/screens/journal/JournalView.hpp"

#include "tests/support/NextSecond.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace VeltraneOrlet {
namespace {

namespace fs = std::filesystem;
using namespace VeltraneOrletTest;
using ::testing::HasSubstr;

// Space or Return on a record puts it back; on a session's header, the whole session.
TEST_F(Keyboard, TheJournalPutsBackFromTheKeyboard)
{
    std::vector<std::string> paths;
    for (const char* name : {"Old/a.txt", "Old/b.txt", "Old/c.txt"}) paths.push_back(env.fake.home.writeFile(name, "x"));
    OrletTest::waitForTheNextSecond();
    // Two separate moves give the journal two sessions, one of two records and one of a single
    // record, so that putting back one session can be told from putting back everything.
    ASSERT_NO_FATAL_FAILURE(moveToTrash({paths[0], paths[1]}));
    ASSERT_NO_FATAL_FAILURE(moveToTrash({paths[2]}));
    ASSERT_NO_FATAL_FAILURE(open(Screen::journal));
    RowView* view = find("journalList");
    ASSERT_NO_FATAL_FAILURE(reach(view));
    const auto kindOf = [](const QModelIndex& row) {
        return static_cast<JournalModel::Kind>(row.data(JournalModel::kindRole).toInt());
    };
    // The first session's header, whichever session is listed first.
    const QModelIndex header = view->currentIndex();
    ASSERT_EQ(kindOf(header), JournalModel::Kind::session);
    EXPECT_EQ(header.data(Qt::AccessibleDescriptionRole).toString(), "Put Back All (Return)");
    std::vector<std::string> session, others;
    // Sorts the paths by whether their file name is among the header's child rows; the three names
    // differ, so the name alone is enough. If the session of c.txt is listed first, session holds
    // c.txt and others holds a.txt and b.txt.
    for (const std::string& path : paths) {
        bool inSession = false;
        for (int r = 0; r < view->model()->rowCount(header); ++r)
            inSession |= view->model()->index(r, 0, header).data().toString().toStdString() == fs::path(path).filename();
        (inSession ? session : others).push_back(path);
    }
    // With an empty session the last loop over it would check nothing and still pass.
    ASSERT_FALSE(session.empty());

    press(Qt::Key_Down);
    ASSERT_EQ(kindOf(view->currentIndex()), JournalModel::Kind::entry);
    // The path is built before Space is pressed, so that it can be compared with the current row
    // afterwards.
    const std::string first = env.home() + "/Old/" + view->currentIndex().data().toString().toStdString();
    EXPECT_THAT(view->currentIndex().data(Qt::AccessibleDescriptionRole).toString().toStdString(),
                HasSubstr("Put Back (Return)"));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(first); })) << "Space put the record back";
    // The file can be back before the list has a current row again, so the row is waited for
    // separately.
    ASSERT_TRUE(waitUntil([&] { return view->currentIndex().isValid(); }));
    EXPECT_EQ(env.home() + "/Old/" + view->currentIndex().data().toString().toStdString(), first)
        << "the current row stays where it was";

    // One step up reaches the header because the current row is still the session's first record.
    press(Qt::Key_Up);
    ASSERT_EQ(kindOf(view->currentIndex()), JournalModel::Kind::session);
    press(Qt::Key_Return);
    // The record Space put back already exists and passes at once; in a session of a.txt and b.txt
    // only the other one is waited for.
    for (const std::string& path : session) EXPECT_TRUE(waitUntil([&] { return fs::exists(path); })) << path;
    for (const std::string& path : others) EXPECT_FALSE(fs::exists(path)) << "another session stays: " << path;
}

} // namespace
} // namespace VeltraneOrlet
