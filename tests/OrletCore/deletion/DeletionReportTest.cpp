/*
 * Checks the report of a finished deletion: the headline with its total, and the JSON form in both
 * directions. The tests start from sampleReport() and change one thing at a time, in the report or
 * in its JSON, so that a failure points at that change. Reading is strict about missing keys and
 * gives no report instead of filling them in, except for the few that may be absent.
 */
#include "OrletCore/deletion/DeletionReport.hpp"

#include "OrletCore/support/Json.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace OrletCore {
namespace {

using namespace std::chrono_literals;

// One moved item has a note and one has none, so both forms are covered. Fields not named here
// keep their defaults. The times are whole seconds, since the JSON form carries no fraction and a
// finer time would not survive the round trip.
DeletionReport sampleReport()
{
    const DeletionReport::Date start{std::chrono::seconds(1'741'944'413)};
    return {.sessionID = "0B7D5E21-9A44-4C3B-8F2E-71C6A0D4B9E3",
            .startedAt = start,
            .finishedAt = start + 3s,
            .moved = {{"Holiday.mov", "/home/ann/Movies/Holiday.mov", 52'428'800, std::nullopt},
                      {"linked.bin", "/home/ann/linked.bin", 4096, "Frees nothing while other links exist"}},
            .skipped = {{"busy.db", "/home/ann/busy.db", "In use by editor (pid 42)"}},
            .journalFailed = true,
            .uncheckedProcesses = 5};
}

TEST(DeletionReport, HeadlineCarriesTheMovedTotal)
{
    DeletionReport report = sampleReport();
    report.moved.clear();
    EXPECT_EQ(report.movedBytes(), 0u);
    EXPECT_EQ(report.headline(), "Moved to Trash: 0 B (measured just now).");

    // 2,000,000,000 + 500,000,000 bytes read as 2.5 GB because the units are decimal; in powers of
    // 1024 it would be about 2.3.
    report.moved = {{"a", "/a", 2'000'000'000, {}}, {"b", "/b", 500'000'000, {}}};
    EXPECT_EQ(report.headline(), "Moved to Trash: 2.5 GB (measured just now).");

    // The total wraps instead of failing.
    report.moved = {{"a", "/a", 1ull << 63, {}}, {"b", "/b", 1ull << 63, {}}};
    // 2^63 + 2^63 is 2^64, which is 0 in 64 unsigned bits.
    EXPECT_EQ(report.movedBytes(), 0u);
}

TEST(DeletionReport, JsonRoundTripsAndLeavesAbsentNotesOut)
{
    const DeletionReport report = sampleReport();
    const nlohmann::json json = report.toJson();
    EXPECT_EQ(json["startedAt"], "2025-03-14T09:26:53Z");
    EXPECT_FALSE(json["moved"][0].contains("note"));
    EXPECT_EQ(json["moved"][1]["note"], "Frees nothing while other links exist");
    EXPECT_EQ(json["uncheckedProcesses"], 5);
    // fromJson returns an optional, and an empty one is unequal to any report, so a failed read
    // fails here too.
    EXPECT_EQ(DeletionReport::fromJson(json), report);

    const auto pretty = Json::writePretty(json);
    ASSERT_TRUE(pretty.has_value());
    // Goes through text as well, so that writing and parsing are covered and not just the
    // conversion in memory.
    EXPECT_EQ(DeletionReport::fromJson(*Json::parse(*pretty)), report);
}

// Processes outside the session's sandbox that could not be checked: said only where it holds,
// and read as not said from a report that does not say it.
TEST(DeletionReport, JsonSaysSoOnlyWhereProcessesOutsideTheSandboxWentUnchecked)
{
    DeletionReport report = sampleReport();
    EXPECT_FALSE(report.toJson().contains("uncheckedOutsideSandbox"));
    report.uncheckedOutsideSandbox = true;
    const nlohmann::json json = report.toJson();
    EXPECT_EQ(json["uncheckedOutsideSandbox"], true);
    EXPECT_EQ(DeletionReport::fromJson(json), report);
    // With the key gone, the flag falls back to false, which makes the result equal to the
    // untouched sample.
    nlohmann::json without = json;
    without.erase("uncheckedOutsideSandbox");
    EXPECT_EQ(DeletionReport::fromJson(without), sampleReport());
}

TEST(DeletionReport, DecodingNeedsEveryKeyButTheNote)
{
    const nlohmann::json json = sampleReport().toJson();
    // Each round erases one key from a fresh copy. cancelled and stoppedForMismatch are not set in
    // the sample and still have to be written, since erasing them must make a difference.
    for (const char* key : {"sessionID", "startedAt", "finishedAt", "moved", "skipped", "cancelled",
                            "stoppedForMismatch", "journalFailed", "uncheckedProcesses"}) {
        nlohmann::json without = json;
        without.erase(key);
        EXPECT_FALSE(DeletionReport::fromJson(without).has_value()) << key;
    }
    // One incomplete item is enough to refuse the whole report.
    for (const char* key : {"title", "path", "bytes"}) {
        nlohmann::json without = json;
        without["moved"][0].erase(key);
        EXPECT_FALSE(DeletionReport::fromJson(without).has_value()) << key;
    }
    nlohmann::json badReason = json;
    badReason["skipped"][0].erase("reason");
    EXPECT_FALSE(DeletionReport::fromJson(badReason).has_value());
    // Byte counts are unsigned, so -1 must be refused and not wrap to a huge number.
    nlohmann::json negative = json;
    negative["moved"][0]["bytes"] = -1;
    EXPECT_FALSE(DeletionReport::fromJson(negative).has_value());
}

} // namespace
} // namespace OrletCore
