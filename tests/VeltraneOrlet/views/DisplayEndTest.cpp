#include "VeltraneOrlet/views/DisplayEnd.hpp"

#include "OrletCore/deletion/LiveTrash.hpp"
#include "OrletCore/journal/LiveRestore.hpp"
#include "OrletCore/journal/PutBack.hpp"
#include "OrletCore/platform/TrashFolder.hpp"
#include "tests/OrletCore/deletion/TrasherFixture.hpp"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using OrletCore::FileIdentity;
using OrletCore::JournalEntry;
using OrletCore::TrashMove;

constexpr const char* display = "the display test-0 (WAYLAND_DISPLAY)";
// All that the process says on its way out.
constexpr const char* onlyItsLine =
    "^VeltraneOrlet: the connection to the display test-0 \\(WAYLAND_DISPLAY\\) ended, and the window with it; the "
    "program ends\n$";

// A connection to a display of the test's own: the program's end and the display's.
struct Connection {
    int ends[2] = {-1, -1};
    Connection() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0); }
    int program() const { return ends[0]; }
    // The display goes, as a compositor or X server that is killed.
    void lose() { ::close(ends[1]); }
};

[[noreturn]] void sleepForEver()
{
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// The connection's end ends the process with one line of the program's own and status 1; what Qt
// says then (its line before its own end, from any of its threads) is not said.
TEST(DisplayEnd, TheEndOfTheConnectionEndsTheProcessWithOneLine)
{
    // The watch and Qt's threads meet the end at once: whichever ends the process, the line is said
    // first, and once.
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EXIT(
            {
                Connection connection;
                VeltraneOrlet::DisplayEnd::watch(connection.program(), display);
                connection.lose();
                std::thread other([] { qWarning("The Wayland connection broke. Did the Wayland compositor die?"); });
                qWarning("The Wayland connection broke. Did the Wayland compositor die?");
                other.join();
                sleepForEver();
            },
            testing::ExitedWithCode(1), onlyItsLine);
    }

    // Until then, Qt's messages are said as ever.
    EXPECT_EXIT(
        {
            Connection connection;
            VeltraneOrlet::DisplayEnd::watch(connection.program(), display);
            qWarning("a warning of Qt's");
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "^a warning of Qt's\n$");
}

// Loses the display right after the move numbered `at`, and holds up the answer the session
// journals for a while: the window in which an end of the process would leave the item moved
// without its line.
class LoseTheDisplay {
public:
    LoseTheDisplay(Connection& connection, int at) : connection_(connection), at_(at) {}

    void afterAMove() const
    {
        if (++moves_ != at_) return;
        connection_.lose();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }

private:
    Connection& connection_;
    int at_;
    mutable int moves_ = 0;
};

// Moves to the Trash, and back, of the live kind that lose the display on the way.
class LosingTrash final : public OrletCore::TrashOperations {
public:
    explicit LosingTrash(LoseTheDisplay lose) : lose_(lose) {}

    TrashMove moveToTrash(const std::string& path, const FileIdentity& approved) const override
    {
        const TrashMove moved = live_.moveToTrash(path, approved);
        lose_.afterAMove();
        return moved;
    }

private:
    OrletCore::LiveTrash live_;
    LoseTheDisplay lose_;
};

class LosingRestore final : public OrletCore::RestoreOperations {
public:
    explicit LosingRestore(LoseTheDisplay lose) : lose_(lose) {}

    std::error_code move(const std::string& from, const std::string& to, const FileIdentity& expected) const override
    {
        const std::error_code moved = live_.move(from, to, expected);
        lose_.afterAMove();
        return moved;
    }

private:
    OrletCore::LiveRestore live_;
    LoseTheDisplay lose_;
};

// A home with files to move, the home Trash and the journal.
struct Session : OrletTest::TrasherFixture {
    static constexpr int itemCount = 8;
    std::vector<std::string> files;

    Session()
    {
        for (int i = 0; i < itemCount; ++i) files.push_back(file("file " + std::to_string(i), "contents " + std::to_string(i)));
    }

    std::vector<OrletTest::DeletionItem> items() const
    {
        std::vector<OrletTest::DeletionItem> made;
        for (const std::string& path : files) made.push_back(item(path));
        return made;
    }

    // A trasher with the home Trash's moves and the system's clock, which put back compares with
    // the Trash's records.
    OrletTest::Trasher trasherWith(std::shared_ptr<const OrletCore::TrashOperations> trash)
    {
        OrletTest::Trasher::Operations live = operations();
        live.now = [] { return std::chrono::system_clock::now(); };
        return OrletTest::Trasher(policy(), journal, std::move(trash), live);
    }

    // Each item is in its place, moved to the Trash by no entry since it was last put back, or in
    // the Trash with the entry that says where; answers how many are in the Trash.
    int whole() const
    {
        std::map<std::string, JournalEntry> last; // by the item's path: the last move either way
        for (const JournalEntry& entry : entries())
            if (entry.result == JournalEntry::Result::trashed || entry.result == JournalEntry::Result::restored)
                last[entry.originalPath] = entry;
        int inTrash = 0;
        for (const std::string& path : files) {
            SCOPED_TRACE(path);
            const auto entry = last.find(path);
            if (fs::exists(path)) {
                EXPECT_TRUE(entry == last.end() || entry->second.result == JournalEntry::Result::restored)
                    << "in its place, yet journaled as moved";
                continue;
            }
            ++inTrash;
            EXPECT_TRUE(entry != last.end() && entry->second.result == JournalEntry::Result::trashed)
                << "in the Trash without its line";
            if (entry != last.end() && entry->second.trashPath) {
                EXPECT_TRUE(fs::exists(*entry->second.trashPath));
            }
        }
        return inTrash;
    }
};

// The display goes while a trash session moves items, or while put back brings them back: the
// process ends with the display's line once the item under way is whole, in its place or in the
// Trash with its journal line, and starts no other.
TEST(DisplayEnd, ASessionUnderWayLeavesTheJournalAndTheTrashWhole)
{
    const int cutAt = 3;
    {
        SCOPED_TRACE("a trash session");
        Session session;
        EXPECT_EXIT(
            {
                Connection connection;
                VeltraneOrlet::DisplayEnd::watch(connection.program(), display);
                const OrletTest::Trasher trasher = session.trasherWith(std::make_shared<LosingTrash>(LoseTheDisplay(connection, cutAt)));
                (void)trasher.run(session.items(), "SESSION-1", {}, [] { return false; });
                sleepForEver();
            },
            testing::ExitedWithCode(1), onlyItsLine);
        EXPECT_EQ(session.whole(), cutAt) << "the item under way finished, and no other began";
    }
    {
        SCOPED_TRACE("put back");
        Session session;
        EXPECT_EXIT(
            {
                const OrletTest::Trasher trasher = session.trasherWith(std::make_shared<OrletCore::LiveTrash>());
                if (trasher.run(session.items(), "SESSION-1", {}, [] { return false; }).moved.size() != Session::itemCount)
                    std::_Exit(2);
                Connection connection;
                VeltraneOrlet::DisplayEnd::watch(connection.program(), display);
                const OrletCore::PutBack putBack(session.policy(), session.journal,
                                                 std::make_shared<LosingRestore>(LoseTheDisplay(connection, cutAt)));
                (void)putBack.putBackSession("SESSION-1");
                sleepForEver();
            },
            testing::ExitedWithCode(1), onlyItsLine);
        EXPECT_EQ(session.whole(), Session::itemCount - cutAt) << "the item under way came back, and no other began";
    }
}

} // namespace
