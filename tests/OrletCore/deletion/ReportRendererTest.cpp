/*
 * Pins the exact text that ReportRenderer produces for a deletion report and for a list of journal
 * entries, each as Markdown and as JSON. The report tests start from emptyReport or fullReport,
 * and the journal tests build their entries with journalEntry. Markdown is compared as whole
 * strings, so spacing and line order count. JSON is compared as text where its form matters and is
 * also parsed back, to show that no field is lost on the way.
 */
#include "OrletCore/deletion/ReportRenderer.hpp"

#include "OrletCore/journal/JournalStore.hpp"
#include "OrletCore/support/Json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace OrletCore {
namespace {

using namespace std::chrono;
using ::testing::HasSubstr;
using ::testing::Not;
using Result = JournalEntry::Result;

// sys_days counts in UTC, so the expected texts end in Z and do not depend on the machine's time
// zone.
const system_clock::time_point finished = sys_days{2025y / March / 14} + 9h + 26min + 53s;

DeletionReport emptyReport()
{
    // Starting 53 seconds earlier puts startedAt on the full minute, 09:26:00Z, which tells it
    // apart from finishedAt in the JSON.
    return {.sessionID = "0B7D5E21-9A44-4C3B-8F2E-71C6A0D4B9E3", .startedAt = finished - 53s, .finishedAt = finished};
}

// Fills both lists and sets several optional fields together, so one comparison also fixes the
// order of their lines. The sandbox flag is left alone here and has its own case further down.
DeletionReport fullReport()
{
    DeletionReport report = emptyReport();
    // The sizes add up to 3'200'000'000 bytes, which the heading shows as 3.2 GB: units are
    // decimal, with 1 GB as 10^9 bytes. Only the second item has a note, so both forms of a moved
    // line are covered.
    report.moved = {{"Holiday.mov", "/home/user/Movies/Holiday.mov", 2'500'000'000, std::nullopt},
                    {"Old Projects", "/home/user/Old Projects", 700'000'000, "Frees nothing while other links exist"}};
    report.skipped = {{"Tool.app", "/Applications/Tool.app", "Needs admin: remove it in the file manager"}};
    report.cancelled = true;
    report.stoppedForMismatch = true;
    report.journalFailed = true;
    report.uncheckedProcesses = 3;
    return report;
}

// Also serves as the base text into which the optional lines are inserted one at a time, so a
// change of wording here reaches those cases too.
const std::string emptyReportText = "# Veltrane Pellum \u2014 Deletion report\n"
                                    "\n"
                                    "- Date: 2025-03-14T09:26:53Z\n"
                                    "- Moved to Trash: 0 B (measured just now).\n"
                                    "- Disk space returns when you empty the Trash.\n"
                                    "\n"
                                    "## Moved to Trash (0)\n"
                                    "\n"
                                    "_Nothing._\n"
                                    "\n"
                                    "## Skipped (0)\n"
                                    "\n"
                                    "_Nothing._\n";

TEST(ReportRenderer, ReportAsMarkdown)
{
    // The two spaces before a line end are a Markdown hard line break; they keep the path on its
    // own line under the title. An editor that strips trailing spaces inside these strings would
    // break the comparison. A moved item's note stands in parentheses after its size, while a
    // skipped item's reason follows the dash directly.
    EXPECT_EQ(ReportRenderer::markdown(fullReport()),
              "# Veltrane Pellum \u2014 Deletion report\n"
              "\n"
              "- Date: 2025-03-14T09:26:53Z\n"
              "- Moved to Trash: 3.2 GB (measured just now).\n"
              "- Disk space returns when you empty the Trash.\n"
              "- Cancelled before all items ran.\n"
              "- Stopped: an item in the Trash did not match the approved item.\n"
              "- Stopped: the journal could not be written.\n"
              "- Could not check 3 system processes for open files.\n"
              "\n"
              "## Moved to Trash (2)\n"
              "\n"
              "- Holiday.mov \u2014 2.5 GB  \n"
              "  `/home/user/Movies/Holiday.mov`\n"
              "- Old Projects \u2014 700 MB (Frees nothing while other links exist)  \n"
              "  `/home/user/Old Projects`\n"
              "\n"
              "## Skipped (1)\n"
              "\n"
              "- Tool.app \u2014 Needs admin: remove it in the file manager  \n"
              "  `/Applications/Tool.app`\n");
    EXPECT_EQ(ReportRenderer::markdown(emptyReport()), emptyReportText);
}

// Each case sets one field on a fresh empty report, so a line that depended on another flag would
// show up as a difference. A count of -1 unchecked processes adds no line, just as zero does.
TEST(ReportRenderer, EachOptionalLineOfAReportStandsAlone)
{
    const struct {
        std::function<void(DeletionReport&)> change;
        std::string line; // after the trash note; empty for none
    } cases[] = {
        {[](DeletionReport& r) { r.cancelled = true; }, "- Cancelled before all items ran.\n"},
        {[](DeletionReport& r) { r.stoppedForMismatch = true; },
         "- Stopped: an item in the Trash did not match the approved item.\n"},
        {[](DeletionReport& r) { r.journalFailed = true; }, "- Stopped: the journal could not be written.\n"},
        {[](DeletionReport& r) { r.uncheckedProcesses = 1; }, "- Could not check 1 system processes for open files.\n"},
        {[](DeletionReport& r) { r.uncheckedProcesses = -1; }, ""},
        {[](DeletionReport& r) { r.uncheckedOutsideSandbox = true; },
         "- Could not check the processes outside this program's sandbox for open files.\n"},
    };
    const std::string note = "the Trash.\n";
    // The first match is the end of "when you empty the Trash.", since the line above it says "to
    // Trash" without "the". Adding the length of the note moves past its newline, so the inserted
    // text starts a line of its own.
    const std::size_t afterNote = emptyReportText.find(note) + note.size();
    for (const auto& c : cases) {
        DeletionReport report = emptyReport();
        c.change(report);
        std::string expected = emptyReportText;
        expected.insert(afterNote, c.line);
        EXPECT_EQ(ReportRenderer::markdown(report), expected);
    }
}

// Builds an entry from the fields that the journal output depends on. The trash path is the same
// for every result, even a skipped one, and entries with equal titles get equal ids.
JournalEntry journalEntry(std::string session, system_clock::time_point time, Result result, std::string title,
                          std::string path, std::optional<std::uint64_t> bytes, std::optional<std::string> reason)
{
    // Designated initializers are evaluated in the order written, so the id reads the title before
    // the later line moves it away. Moving the title first would leave the id without it.
    return {.id = "ID-" + title,
            .sessionID = std::move(session),
            .time = time,
            .title = std::move(title),
            .originalPath = std::move(path),
            .bytes = bytes,
            .trashPath = "/home/user/.local/share/Trash/files/x",
            .result = result,
            .reason = std::move(reason)};
}

TEST(ReportRenderer, JournalAsMarkdownGroupsSessionsOldestFirst)
{
    // Session A comes first in the input, but B's entry is four days older, so B must be printed
    // first.
    const std::vector<JournalEntry> entries = {
        journalEntry("A", finished, Result::trashed, "Holiday.mov", "/home/user/Movies/Holiday.mov", 2'500'000'000,
                     std::nullopt),
        journalEntry("B", finished - days{4}, Result::skipped, "Tool.app", "/Applications/Tool.app", std::nullopt,
                     "Needs admin: remove it in the file manager"),
        journalEntry("A", finished + 17s, Result::restoreFailed, "Notes.txt", "/home/user/Notes.txt", 1'500,
                     "Something already exists at the original location"),
        // Put back days later: still listed with the session that moved it, which keeps its place.
        journalEntry("A", finished + days{6}, Result::restored, "Holiday.mov", "/home/user/Movies/Holiday.mov",
                     2'500'000'000, std::nullopt),
    };
    // A's heading keeps 14 March although its last entry is from six days later, and its entries
    // stay in input order. Sizes are rounded by unit: 1'500 bytes become 2 KB, while 2'500'000'000
    // keep one decimal as 2.5 GB. An entry without bytes goes straight from the title to the
    // reason.
    EXPECT_EQ(ReportRenderer::markdown(entries),
              "# Veltrane Pellum \u2014 Journal\n"
              "\n"
              "## 2025-03-10T09:26:53Z\n"
              "\n"
              "- **skipped** Tool.app \u2014 Needs admin: remove it in the file manager  \n"
              "  `/Applications/Tool.app`\n"
              "\n"
              "## 2025-03-14T09:26:53Z\n"
              "\n"
              "- **trashed** Holiday.mov \u2014 2.5 GB  \n"
              "  `/home/user/Movies/Holiday.mov`\n"
              "- **restoreFailed** Notes.txt \u2014 2 KB \u2014 Something already exists at the original location  \n"
              "  `/home/user/Notes.txt`\n"
              "- **restored** Holiday.mov \u2014 2.5 GB  \n"
              "  `/home/user/Movies/Holiday.mov`\n"
              "\n");
    // Naming the vector type selects the journal overload; bare braces could stand for a report as
    // well.
    EXPECT_EQ(ReportRenderer::markdown(std::vector<JournalEntry>{}), "# Veltrane Pellum \u2014 Journal\n\n_No entries._\n");
}

TEST(ReportRenderer, ReportAsJson)
{
    DeletionReport report = emptyReport();
    report.moved = {{"Holiday.mov", "/home/user/Movies/Holiday.mov", 2'500'000'000, std::nullopt}};
    const auto text = ReportRenderer::json(report);
    ASSERT_TRUE(text);
    // Keys are in alphabetical order, the indent is two spaces and each solidus is escaped. The
    // missing note has no key at all rather than a null, while an empty list is still written as
    // [].
    EXPECT_EQ(*text, R"({
  "cancelled": false,
  "finishedAt": "2025-03-14T09:26:53Z",
  "journalFailed": false,
  "moved": [
    {
      "bytes": 2500000000,
      "path": "\/home\/user\/Movies\/Holiday.mov",
      "title": "Holiday.mov"
    }
  ],
  "sessionID": "0B7D5E21-9A44-4C3B-8F2E-71C6A0D4B9E3",
  "skipped": [],
  "startedAt": "2025-03-14T09:26:00Z",
  "stoppedForMismatch": false,
  "uncheckedProcesses": 0
})");

    const DeletionReport full = fullReport();
    // If rendering failed, the empty string would not parse as JSON, and the assertion below would
    // stop the test before the value is used.
    const auto parsed = Json::parse(ReportRenderer::json(full).value_or(""));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(DeletionReport::fromJson(*parsed), full);
}

TEST(ReportRenderer, JournalAsJsonEscapesSolidiUnlikeTheJournalLine)
{
    JournalEntry trashed = journalEntry("A", finished, Result::trashed, "Movies", "/Users/user/Movies", 52'428'800,
                                        std::nullopt);
    // Only this entry carries an identity and a note, so reading both entries back covers these
    // fields when present and when absent.
    trashed.trashedIdentity = JournalEntry::TrashedIdentity{16'777'232, 4'829'371, 96, true};
    trashed.note = "Frees nothing while other links exist";
    const std::vector<JournalEntry> entries = {
        trashed, journalEntry("A", finished, Result::skipped, "Tool.app", "/Applications/Tool.app", std::nullopt,
                              "Needs admin: remove it in the file manager")};

    const auto text = ReportRenderer::json(entries);
    ASSERT_TRUE(text);
    // The export writes \/ and a space after the colon; the journal line below has a plain solidus
    // and no space. Raw strings keep the backslashes as they appear in the output.
    EXPECT_THAT(*text, HasSubstr(R"("originalPath": "\/Users\/user\/Movies")"));
    EXPECT_THAT(*text, Not(HasSubstr(R"("originalPath": "/Users)")));
    EXPECT_THAT(JournalStore::encodeLine(trashed).value_or(""), HasSubstr(R"("originalPath":"/Users/user/Movies")"));

    const auto parsed = Json::parse(*text);
    ASSERT_TRUE(parsed && parsed->is_array());
    std::vector<JournalEntry> readBack;
    // Each element is turned back into text and read on its own, as the reader takes the JSON of a
    // single entry. One that cannot be read is left out, which makes the lists differ in the
    // comparison below.
    for (const auto& element : *parsed)
        if (auto entry = JournalEntry::fromJsonText(element.dump())) readBack.push_back(*entry);
    EXPECT_EQ(readBack, entries);
    EXPECT_EQ(ReportRenderer::json(std::vector<JournalEntry>{}), "[]");
}

TEST(ReportRenderer, TextThatIsNotUtf8IsWrittenWithReplacementCharacters)
{
    DeletionReport report = emptyReport();
    // The byte FF never occurs in valid UTF-8, although a Linux file name may contain it. The
    // space after it also ends the hex escape, which would otherwise take in any hex digits that
    // follow.
    report.skipped = {{"bad \xFF name", "/home/user/bad \xFF name", "Already gone"}};
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character. One bad byte becomes one
    // such character and the text around it is kept, so a single odd name does not cost the user
    // the whole report.
    EXPECT_THAT(ReportRenderer::json(report).value_or(""), HasSubstr("\"title\": \"bad \xEF\xBF\xBD name\""));
    EXPECT_THAT(ReportRenderer::markdown(report), HasSubstr("- bad \xEF\xBF\xBD name \u2014 Already gone  \n"));

    JournalEntry entry =
        journalEntry("A", finished, Result::skipped, "bad \xFF name", "/home/user/x", std::nullopt, "Already gone");
    // The journal overload has to make the same replacement, so it is checked separately.
    EXPECT_THAT(ReportRenderer::json(std::vector{entry}).value_or(""), HasSubstr("bad \xEF\xBF\xBD name"));
}

} // namespace
} // namespace OrletCore
