/*
 * Pins down the text of journal lines and what may be read back from them. Three builders give
 * entries of different shapes, which encodeLine turns into one line of JSON each and decodeLine
 * reads again. For the strictness tests, edited() takes a valid entry, changes its JSON and skips
 * encodeLine, so that values the encoder would not write reach the decoder. Failure in either
 * direction shows as nullopt. The remaining tests cover raw result names and the version stamped
 * on new entries.
 */
#include "OrletCore/journal/JournalEntry.hpp"
#include "OrletCore/journal/JournalStore.hpp"
#include "OrletCore/support/Json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono;
using OrletCore::AllowedRoot;
using OrletCore::DeletionModule;
using OrletCore::JournalEntry;
using OrletCore::JournalStore;
using Result = JournalEntry::Result;

// sys_days counts in UTC, so the expected text does not depend on the host's time zone. Whole
// seconds let the entry survive a round trip unchanged.
const system_clock::time_point march14 = sys_days{2025y / March / 14} + 9h + 26min + 53s;

// Has nearly every optional field set, and quotes in its title and paths so that escaping is
// covered. The identity is filled by position: device, inode, size, isDirectory; birthNanos is
// left unset.
JournalEntry trashedEntry()
{
    return {
        .id = "6F1C2A9E-3B4D-4E8A-9C1F-2A7B5D3E9F10",
        .sessionID = "0B7D5E21-9A44-4C3B-8F2E-71C6A0D4B9E3",
        .time = march14,
        .module = DeletionModule::largeOld,
        .title = "Holiday \"2024\".mov",
        .originalPath = "/home/user/Movies/Holiday \"2024\".mov",
        .originalParentRealPath = "/home/user/Movies",
        .approvedRealPath = "/home/user/Movies/Holiday \"2024\".mov",
        .root = AllowedRoot::homeItem,
        .bytes = 52428800,
        .trashPath = "/home/user/.local/share/Trash/files/Holiday \"2024\".mov",
        .trashedIdentity = JournalEntry::TrashedIdentity{16777232, 4829371, 52428800, false},
        .result = Result::trashed,
        .note = "Frees nothing while other links exist",
        .appVersion = "1.4.2",
    };
}

// Of the optional fields this sets the reason alone, which shows that the others are left out of
// the line.
JournalEntry skippedEntry()
{
    return {
        .id = "A1",
        .sessionID = "S1",
        .time = march14,
        .module = DeletionModule::emptyFolders,
        .title = "Old",
        .originalPath = "/home/user/Old",
        .root = AllowedRoot::homeItem,
        .result = Result::skipped,
        .reason = "No longer empty: scan again",
        .appVersion = "1.4.2",
    };
}

// Points back to another entry through refersTo and has a trash path without an identity, so the
// two must be independent of each other.
JournalEntry restoreFailedEntry()
{
    return {
        .id = "R1",
        .sessionID = "S1",
        .time = march14,
        .module = DeletionModule::uninstall,
        .title = "Tool.app",
        .originalPath = "/home/user/Applications/Tool.app",
        .originalParentRealPath = "/home/user/Applications",
        .root = AllowedRoot::applicationBundle,
        .bytes = 7,
        .trashPath = "/home/user/.local/share/Trash/files/Tool.app",
        .result = Result::restoreFailed,
        .reason = "Something already exists at the original location",
        .refersTo = "T1",
        .appVersion = "dev",
    };
}

JournalEntry withBirth(std::int64_t birthNanos)
{
    JournalEntry entry = trashedEntry();
    // Dereferences the identity without a check, which holds because trashedEntry() sets one.
    entry.trashedIdentity->birthNanos = birthNanos;
    return entry;
}

TEST(JournalLine, ExactTextOfEachEntryShape)
{
    struct Case {
        JournalEntry entry;
        std::string line;
    };
    // Keys are written in alphabetical order, not in the order of the struct's fields, and absent
    // fields are left out instead of written as null. The "mode" key appears although no builder
    // sets it, since a new entry starts with "trash".
    const Case cases[] = {
        {trashedEntry(),
         R"({"appVersion":"1.4.2","approvedRealPath":"/home/user/Movies/Holiday \"2024\".mov","bytes":52428800,)"
         R"("id":"6F1C2A9E-3B4D-4E8A-9C1F-2A7B5D3E9F10","mode":"trash","module":"largeOld",)"
         R"("note":"Frees nothing while other links exist","originalParentRealPath":"/home/user/Movies",)"
         R"("originalPath":"/home/user/Movies/Holiday \"2024\".mov","result":"trashed","root":"homeItem",)"
         R"("sessionID":"0B7D5E21-9A44-4C3B-8F2E-71C6A0D4B9E3","time":"2025-03-14T09:26:53Z",)"
         R"("title":"Holiday \"2024\".mov","trashPath":"/home/user/.local/share/Trash/files/Holiday \"2024\".mov",)"
         R"("trashedIdentity":{"device":16777232,"inode":4829371,"isDirectory":false,"size":52428800}})"},
        // With every optional field absent, exactly the ten required keys.
        {skippedEntry(),
         R"({"appVersion":"1.4.2","id":"A1","mode":"trash","module":"emptyFolders","originalPath":"/home/user/Old",)"
         R"("reason":"No longer empty: scan again","result":"skipped","root":"homeItem","sessionID":"S1",)"
         R"("time":"2025-03-14T09:26:53Z","title":"Old"})"},
        {restoreFailedEntry(),
         R"({"appVersion":"dev","bytes":7,"id":"R1","mode":"trash","module":"uninstall",)"
         R"("originalParentRealPath":"/home/user/Applications","originalPath":"/home/user/Applications/Tool.app",)"
         R"("reason":"Something already exists at the original location","refersTo":"T1","result":"restoreFailed",)"
         R"("root":"applicationBundle","sessionID":"S1","time":"2025-03-14T09:26:53Z","title":"Tool.app",)"
         R"("trashPath":"/home/user/.local/share/Trash/files/Tool.app"})"},
    };
    for (const Case& c : cases) {
        // Both directions are checked against the fixed text; a round trip alone would miss a
        // change made alike in writing and reading.
        EXPECT_EQ(JournalStore::encodeLine(c.entry), c.line);
        EXPECT_EQ(JournalStore::decodeLine(c.line), c.entry) << c.line;
    }

    // The birth time sorts with the identity's other keys.
    std::string withBirthLine = cases[0].line;
    const std::string identity = R"("trashedIdentity":{)";
    // "birthNanos" sorts ahead of "device", so it belongs directly after the identity's opening
    // brace.
    withBirthLine.insert(withBirthLine.find(identity) + identity.size(), R"("birthNanos":1741944413123456789,)");
    // The number is far above 2^53, where a double can no longer hold each integer, so a detour
    // through floating point would change its last digits.
    EXPECT_EQ(JournalStore::encodeLine(withBirth(1741944413123456789)), withBirthLine);
    EXPECT_EQ(JournalStore::decodeLine(withBirthLine), withBirth(1741944413123456789));

    JournalEntry minimal = skippedEntry();
    // With the last optional field gone, the ten keys left are those that StrictDecoding removes
    // one at a time.
    minimal.reason.reset();
    const nlohmann::json written = *OrletCore::Json::parse(*JournalStore::encodeLine(minimal));
    EXPECT_EQ(written.size(), 10u);
}

TEST(JournalLine, ControlCharactersAndNonAsciiTextSurvive)
{
    JournalEntry entry = skippedEntry();
    entry.title = "tab\there, bell\a, é, 日本";
    entry.originalPath = "/home/user/back\\slash/new\nline";
    const auto line = JournalStore::encodeLine(entry);
    ASSERT_TRUE(line);
    // The journal is read line by line, so a raw newline inside a path would cut the entry in two.
    EXPECT_EQ(line->find('\n'), std::string::npos);
    // In the line the backslash is doubled and the newline has become the two characters "\n".
    EXPECT_NE(line->find("\"/home/user/back\\\\slash/new\\nline\""), std::string::npos);
    EXPECT_EQ(JournalStore::decodeLine(*line), entry);

    // The byte FF does not occur in UTF-8. The encoder must report this as nullopt instead of
    // letting the JSON library's exception out.
    entry.originalPath = "/home/user/\xFFname"; // not UTF-8: cannot be a JSON text
    EXPECT_EQ(JournalStore::encodeLine(entry), std::nullopt);
}

TEST(JournalLine, FractionOfASecondIsDropped)
{
    JournalEntry entry = skippedEntry();
    // 53.75 seconds is written as 53. Rounding would give 54, so the comparison with march14 also
    // shows that the fraction is cut off.
    entry.time = march14 + 750ms;
    const auto decoded = JournalStore::decodeLine(*JournalStore::encodeLine(entry));
    ASSERT_TRUE(decoded);
    EXPECT_NE(*decoded, entry);
    EXPECT_EQ(decoded->time, march14);
}

// A valid line with one change made to its JSON object.
std::string edited(const std::function<void(nlohmann::json&)>& edit)
{
    // Starts from an entry that decodes, so a refusal can be put down to the edit.
    nlohmann::json value = trashedEntry().toJson();
    edit(value);
    return value.dump();
}

TEST(JournalLine, StrictDecoding)
{
    // For a required key, null is as bad as absence.
    for (const char* key : {"id", "sessionID", "time", "module", "title", "originalPath", "root", "mode", "result",
                            "appVersion"}) {
        EXPECT_EQ(JournalStore::decodeLine(edited([&](auto& v) { v.erase(key); })), std::nullopt) << key;
        EXPECT_EQ(JournalStore::decodeLine(edited([&](auto& v) { v[key] = nullptr; })), std::nullopt) << key;
    }

    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> edit;
    };
    // Each case makes one change. Names are compared with their case, so "HomeItem" is refused.
    // The limits lie just past the integer types: 1.8446744073709552e19 is 2^64, and
    // 9223372036854775808 is one more than a signed 64-bit integer can hold. A bad field inside
    // the optional identity refuses the whole line instead of dropping the identity.
    const Case undecodable[] = {
        {"unknown module", [](auto& v) { v["module"] = "trash"; }},
        {"unknown root", [](auto& v) { v["root"] = "HomeItem"; }},
        {"unknown result", [](auto& v) { v["result"] = "deleted"; }},
        {"negative bytes", [](auto& v) { v["bytes"] = -1; }},
        {"fractional bytes", [](auto& v) { v["bytes"] = 1.5; }},
        {"bytes as text", [](auto& v) { v["bytes"] = "12"; }},
        {"bytes too large", [](auto& v) { v["bytes"] = 1.8446744073709552e19; }},
        {"time with fraction", [](auto& v) { v["time"] = "2025-03-14T09:26:53.5Z"; }},
        {"time as number", [](auto& v) { v["time"] = 1741944413; }},
        {"identity without size", [](auto& v) { v["trashedIdentity"].erase("size"); }},
        {"identity with negative inode", [](auto& v) { v["trashedIdentity"]["inode"] = -5; }},
        {"id as number", [](auto& v) { v["id"] = 5; }},
        {"note as array", [](auto& v) { v["note"] = {"a"}; }},
        {"title as object", [](auto& v) { v["title"] = {{"text", "a"}}; }},
        {"identity as array", [](auto& v) { v["trashedIdentity"] = {1, 2, 3, false}; }},
        {"identity field as text", [](auto& v) { v["trashedIdentity"]["device"] = "1"; }},
        {"identity field as object", [](auto& v) { v["trashedIdentity"]["size"] = {{"size", 1}}; }},
        {"identity with null field", [](auto& v) { v["trashedIdentity"]["isDirectory"] = nullptr; }},
        {"birth time as text", [](auto& v) { v["trashedIdentity"]["birthNanos"] = "1"; }},
        {"fractional birth time", [](auto& v) { v["trashedIdentity"]["birthNanos"] = 1.5; }},
        {"birth time too large", [](auto& v) { v["trashedIdentity"]["birthNanos"] = 9223372036854775808u; }},
    };
    for (const Case& c : undecodable) EXPECT_EQ(JournalStore::decodeLine(edited(c.edit)), std::nullopt) << c.what;

    // Optional fields written as null read as absent; unknown keys are ignored; mode reads as written.
    const auto decoded = JournalStore::decodeLine(edited([](auto& v) {
        v["note"] = nullptr;
        v["trashedIdentity"] = nullptr;
        v["bytes"] = nullptr;
        // Repeats known names with wrong values further down. A decoder that matched names at any
        // depth would trip over them.
        v["futureField"] = {{"id", 5}, {"trashedIdentity", "x"}, {"list", {{{"result", "bogus"}}}}};
        // Begins like a known key, so matching by prefix would take its negative device for a bad
        // identity.
        v["trashedIdentityMore"] = {{"device", -1}};
        // Unlike module, root and result, the mode is free text.
        v["mode"] = "shred";
    }));
    ASSERT_TRUE(decoded);
    JournalEntry expected = trashedEntry();
    expected.note.reset();
    expected.trashedIdentity.reset();
    expected.bytes.reset();
    expected.mode = "shred";
    EXPECT_EQ(*decoded, expected);

    // The birth time may be missing (entries written before it was kept) or null, and lie before 1970.
    EXPECT_EQ(JournalStore::decodeLine(edited([](auto& v) { v["trashedIdentity"]["birthNanos"] = nullptr; })),
              trashedEntry());
    // Birth times are signed: -1 is one nanosecond before 1970, while a negative inode or byte
    // count is refused.
    EXPECT_EQ(JournalStore::decodeLine(edited([](auto& v) { v["trashedIdentity"]["birthNanos"] = -1; })),
              withBirth(-1));

    // Unknown keys inside the identity are ignored too, null or not.
    EXPECT_EQ(JournalStore::decodeLine(edited([](auto& v) {
                  // Null is refused for the identity's isDirectory but has no effect under a name
                  // the decoder does not know.
                  v["trashedIdentity"]["checksum"] = nullptr;
                  v["trashedIdentity"]["volume"] = "x";
              })),
              trashedEntry());

    // Valid JSON that is no object is refused like text that is no JSON. The last sample stops
    // before its closing brace, as a line cut short while being written would.
    for (const char* text : {"", "[]", "\"text\"", "not json", "{\"id\":\"A\""})
        EXPECT_EQ(JournalStore::decodeLine(text), std::nullopt) << text;

    // Of a key written twice, the last one counts.
    const std::string line = *JournalStore::encodeLine(trashedEntry());
    // substr(1) drops the opening brace, so "bogus" stands ahead of the valid result and is
    // overridden by it.
    EXPECT_EQ(JournalStore::decodeLine("{\"result\":\"bogus\"," + line.substr(1)), trashedEntry());
    // Here the closing brace is cut off and a null result added at the end. It overrides the valid
    // one, and a required key that is null makes the line undecodable.
    EXPECT_EQ(JournalStore::decodeLine(line.substr(0, line.size() - 1) + ",\"result\":null}"), std::nullopt);
}

TEST(JournalEntryResult, RawNamesBothWays)
{
    // Covers the four results, so a name changed in one direction only would show up here.
    for (const Result result : {Result::trashed, Result::skipped, Result::restored, Result::restoreFailed})
        EXPECT_EQ(JournalEntry::resultFromRawName(JournalEntry::rawName(result)), result);
    EXPECT_EQ(JournalEntry::rawName(Result::restoreFailed), "restoreFailed");
    for (const char* name : {"Trashed", "restore_failed", "", "moved"})
        EXPECT_EQ(JournalEntry::resultFromRawName(name), std::nullopt) << name;
}

TEST(JournalEntryVersion, BuildVersionOrDev)
{
    EXPECT_EQ(JournalEntry::appVersionFrom(""), "dev");
    EXPECT_EQ(JournalEntry::appVersionFrom("1.4.2"), "1.4.2");
    // Passing the build's version through the same function lets the check hold for whatever
    // version the tests are built with.
    EXPECT_EQ(JournalEntry::currentAppVersion(), JournalEntry::appVersionFrom(ORLET_APP_VERSION));
    // A new entry is stamped with the running version. The builders above set their own, which
    // keeps the exact lines stable from build to build.
    EXPECT_EQ(JournalEntry{}.appVersion, JournalEntry::currentAppVersion());
    EXPECT_EQ(JournalEntry{}.mode, "trash");
}

} // namespace
