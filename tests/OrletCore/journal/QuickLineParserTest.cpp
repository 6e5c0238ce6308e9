/*
 * Generates journal lines from a seeded random source and checks that the quick parser agrees with
 * the general JSON parser on them. Each random entry is encoded, read back and then damaged into
 * several variants; both parsers feed an event log, and the logs are compared whenever the quick
 * parser accepts the text. It may also refuse a text and leave it to the general parser, so a
 * refusal fails a test only for lines as written and for the usual forms listed at the end.
 */
#include "OrletCore/journal/QuickLineParser.hpp"

#include "OrletCore/journal/JournalEntry.hpp"
#include "OrletCore/journal/JournalStore.hpp"
#include "OrletCore/support/Json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;
using OrletCore::AllowedRoot;
using OrletCore::DeletionModule;
using OrletCore::JournalEntry;
using OrletCore::JournalStore;
using OrletCore::QuickLineParser;
using Parser = JournalEntry::Parser;

// Writes down every parser event, so that two parsers can be compared event by event.
struct EventLog {
    std::vector<std::string> events;

    bool null() { return add("null"); }
    bool boolean(bool value) { return add(value ? "true" : "false"); }
    bool number_integer(std::int64_t value) { return add("int " + std::to_string(value)); }
    bool number_unsigned(std::uint64_t value) { return add("unsigned " + std::to_string(value)); }
    // Records the source text and drops the double, so the comparison covers the exact digits
    // handed over, without any rounding.
    bool number_float(double, const std::string& text) { return add("float " + text); }
    bool string(std::string& value) { return add("string " + value); }
    bool binary(nlohmann::json::binary_t&) { return add("binary"); }
    // The size is ignored because a parser of text cannot know the member count when it meets the
    // opening brace.
    bool start_object(std::size_t) { return add("{"); }
    bool end_object() { return add("}"); }
    bool start_array(std::size_t) { return add("["); }
    bool end_array() { return add("]"); }
    bool key(std::string& name) { return add("key " + name); }
    // Returning false ends the general parser's run, so an error shows in the result of sax_parse
    // and adds no event.
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&)
    {
        return false;
    }

    bool add(std::string event)
    {
        events.push_back(std::move(event));
        return true;
    }
};

// Makes journal lines from a fixed seed, so that every run reads the same ones.
class LineMaker {
public:
    // Gives 0 to below - 1; below must not be 0, since the remainder would be undefined.
    std::uint64_t next(std::uint64_t below) { return random_() % below; }
    bool chance(int percent) { return next(100) < static_cast<std::uint64_t>(percent); }
    template <class T, std::size_t n>
    const T& pick(const T (&items)[n])
    {
        return items[next(n)];
    }

    // Text as names and sentences hold it: ASCII, quotation marks, reverse solidi, control
    // characters and characters of two, three and four bytes.
    std::string text()
    {
        // Every piece is a complete UTF-8 character, because dump() in mutated() throws on broken
        // sequences; bad bytes come in only later, as raw text.
        static const char* const pieces[] = {"a", "Z", "7", " ", "/", ".", "-", "\"", "\\", "\t", "\n", "\x01",
                                             "\x1f", "\x7f", "é", "—", "日本", "😀", "\xE2\x80\xA8", "\xEF\xBF\xBF"};
        std::string result;
        for (std::uint64_t n = next(24); n > 0; --n) result += pick(pieces);
        return result;
    }

    // Half of the numbers are border values. The others are shifted right by 0 to 63 bits, so that
    // short numbers turn up as well as long ones: a shift by 60 leaves 0 to 15.
    std::uint64_t number()
    {
        static const std::uint64_t special[] = {0, 1, 9, 10, 52'428'800, 9'999'999'999'999'999'999u,
                                                std::numeric_limits<std::uint64_t>::max()};
        return chance(50) ? pick(special) : random_() >> next(64);
    }

    // An entry of any shape that this program could write.
    JournalEntry entry()
    {
        static const DeletionModule modules[] = {DeletionModule::map,          DeletionModule::largeOld,
                                                 DeletionModule::duplicates,   DeletionModule::uninstall,
                                                 DeletionModule::emptyFolders, DeletionModule::brokenShortcuts};
        static const AllowedRoot roots[] = {AllowedRoot::homeItem, AllowedRoot::applicationBundle,
                                            AllowedRoot::leftover};
        static const JournalEntry::Result results[] = {JournalEntry::Result::trashed, JournalEntry::Result::skipped,
                                                       JournalEntry::Result::restored,
                                                       JournalEntry::Result::restoreFailed};
        const auto maybe = [&]() -> std::optional<std::string> {
            if (chance(50)) return text();
            return std::nullopt;
        };
        // The time is in whole seconds and lies up to 2,000,000,000 s, about 63 years, on either
        // side of March 2025, so dates before 1970 occur as well.
        JournalEntry entry{
            .id = text(),
            .sessionID = text(),
            .time = sys_days{2025y / March / 14} + seconds(static_cast<std::int64_t>(next(4'000'000'000))) -
                    seconds(2'000'000'000),
            .module = pick(modules),
            .title = text(),
            .originalPath = text(),
            .originalParentRealPath = maybe(),
            .approvedRealPath = maybe(),
            .root = pick(roots),
            .trashPath = maybe(),
            .result = pick(results),
            .reason = maybe(),
            .note = maybe(),
            .refersTo = maybe(),
            .appVersion = text(),
        };
        if (chance(50)) entry.bytes = number();
        if (chance(50)) entry.trashedIdentity = JournalEntry::TrashedIdentity{number(), number(), number(), chance(50)};
        // The shift by one bit brings the number into the range of int64_t, at most 2^63 - 1, so
        // that neither the cast nor the change of sign can overflow.
        if (entry.trashedIdentity && chance(50)) // before 1970 too
            entry.trashedIdentity->birthNanos = static_cast<std::int64_t>(number() >> 1) * (chance(10) ? -1 : 1);
        if (chance(10)) entry.mode = text();
        return entry;
    }

    // A line from the members of a written entry with a few of them changed, removed, doubled
    // or added, tokens spaced out now and then, and perhaps some bytes broken afterwards.
    std::string mutated(const JournalEntry& entry)
    {
        // Raw JSON text that goes into the line unescaped, partly valid and partly malformed. Some
        // numbers sit on the borders of the integer types: 18446744073709551615 is the largest
        // uint64_t and 18446744073709551616 no longer fits, just as -9223372036854775809 is one
        // below the smallest int64_t. The escapes cover surrogate pairs, lone halves and wrong hex
        // digits.
        static const char* const values[] = {
            "null", "true", "false", "tru", "nul", "0", "-0", "7", "-1", "01", "1.5", "1e3", "1E+2", "2.", "-",
            "9999999999999999999", "10000000000000000000", "18446744073709551615", "18446744073709551616",
            "99999999999999999999999", "-9223372036854775809", "-9223372036854775808", "-01", R"("")", R"("x")", R"("trashed")", R"("tr\u0061shed")",
            R"("homeItem")", R"("largeOld")", R"("2025-03-14T09:26:53Z")", R"("2025-03-14T09:26:53.5Z")",
            R"("2025-03-14T09:26:53+02:00")", R"("\ud83d\ude00")", R"("\uD83D\uDE00")", R"("\ud83d")",
            R"("\ude00")", R"("\ud83dx")", R"("\ud83d\u0041")", R"("\ud83d\ue000")",
            R"("\u0080\u07FF\u0800\u8000\uffff")", R"("\u00G9")", R"("\x")", R"("\u12")", R"("\u12g4")",
            R"("\u00E9\/\b\f\n\r\t\"\\")", R"("\u0000")", "\"a\tb\"", "\"\x7f\"", "\"\xC3\"", "\"\xC3\xA9\"",
            "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xE0\x80\xAF\"", "\"\xF0\x9F\x98\x80\"", "\"\xC0\xAF\"",
            "\"\xFF\"", R"("unterminated)", "[]", "[1,{\"a\":2}]", "{}", R"({"a":{"b":{}}})", R"({"a":[null]})",
            R"({"device":1,"inode":2,"size":3,"isDirectory":true})",
            R"({"device":1,"inode":2,"size":3,"isDirectory":true,"device":null})",
            R"({"device":1,"inode":2,"size":3,"isDirectory":false,"checksum":"x","volume":null})",
            R"({"device":1,"inode":2,"size":3})", R"({"device":1,"inode":-2,"size":3,"isDirectory":false})",
            R"({"device":{"x":1},"inode":2,"size":3,"isDirectory":false})", R"({"device":1,})", "{\"device\"}",
        };
        static const char* const keys[] = {
            "id", "sessionID", "time", "module", "title", "originalPath", "originalParentRealPath",
            "approvedRealPath", "root", "bytes", "mode", "trashPath", "trashedIdentity", "result", "reason", "note",
            "refersTo", "appVersion", "futureField", "ID", "", R"(i\u0064)", R"(trashed\u0049dentity)",
        };
        static const char* const spaces[] = {" ", "\t", "\r", "\n", "  \r\n"};

        // Pairs of key and value text rather than a JSON object, since an object could hold
        // neither a doubled key nor a malformed value.
        std::vector<std::pair<std::string, std::string>> members;
        const nlohmann::json written = entry.toJson();
        for (const auto& [key, value] : written.items()) members.emplace_back(key, value.dump());
        // One to three edits. The position is drawn modulo the member count, so the loop has to
        // end once the last member is erased.
        for (std::uint64_t edits = 1 + next(3); edits > 0; --edits) {
            const std::size_t at = next(members.size());
            switch (next(5)) {
            case 0: members[at].second = pick(values); break;
            case 1: members.erase(members.begin() + static_cast<std::ptrdiff_t>(at)); break;
            // The double goes to the end, behind the first one, with the same value or another, so
            // both parsers must agree on how a repeated key counts.
            case 2: members.push_back(chance(50) ? members[at] : std::pair{members[at].first, pick(values)}); break;
            case 3: members.emplace_back(pick(keys), pick(values)); break;
            case 4: members.emplace(members.begin() + static_cast<std::ptrdiff_t>(at), pick(keys), "null"); break;
            }
            if (members.empty()) break;
        }

        const bool spaced = chance(20);
        const auto space = [&] { return spaced && chance(50) ? std::string(pick(spaces)) : std::string(); };
        std::string line = space() + "{";
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i > 0) line += space() + ",";
            line += space() + "\"" + members[i].first + "\"" + space() + ":" + space() + members[i].second + space();
        }
        line += "}" + space();

        if (chance(30)) {
            static const char* const garbage[] = {"x", "}", ",", "\xEF\xBB\xBF", "\"", "\\", "\xFF", " "};
            // The position may be one past the last byte: an insertion then appends, while resize
            // and erase leave the line as it is.
            const std::size_t at = next(line.size() + 1);
            switch (next(4)) {
            case 0: line.resize(at); break;
            case 1: line.insert(at, pick(garbage)); break;
            case 2: line.insert(at, 1, static_cast<char>(next(256))); break;
            case 3: line.erase(at, 1); break;
            }
        }
        return line;
    }

private:
    // The order of the draws decides every line, so an added draw changes the lines that follow.
    std::mt19937_64 random_{20250314};
};

// Reads with the quick parser; when it is sure of the text, the general parser must have given
// the very same events.
bool quickAgreesWithGeneral(const std::string& line)
{
    EventLog quick;
    // A refusal drops the events logged so far. True means only that the quick parser took the
    // line; a difference in events is reported by the expectations below and does not alter the
    // result.
    if (!QuickLineParser(line, quick).parse()) return false;
    EventLog general;
    // sax_parse is strict by default and fails on anything but whitespace after the value, so the
    // quick parser may not accept such a line either.
    EXPECT_TRUE(nlohmann::json::sax_parse(line.begin(), line.end(), &general)) << line;
    EXPECT_EQ(quick.events, general.events) << line;
    return true;
}

TEST(QuickLineParser, DecodesEveryLineAsTheGeneralParserDoes)
{
    LineMaker make;
    for (int i = 0; i < 1500; ++i) {
        const JournalEntry entry = make.entry();
        const std::string written = *JournalStore::encodeLine(entry);
        EXPECT_TRUE(quickAgreesWithGeneral(written)) << "a line as written is left to the general parser: " << written;
        EXPECT_EQ(JournalEntry::fromJsonText(written), entry) << written;

        for (int k = 0; k < 4; ++k) {
            const std::string line = make.mutated(entry);
            // The result is ignored on purpose: refusing a damaged line is allowed, accepting it
            // with other events is not.
            quickAgreesWithGeneral(line);
            EXPECT_EQ(JournalEntry::fromJsonText(line, Parser::quick), JournalEntry::fromJsonText(line, Parser::general))
                << line;
        }
    }

    // An unknown member nested far deeper than any line as written: read without a deep call stack.
    const JournalEntry entry = make.entry();
    // Cuts the closing brace off and adds a member x; depth + 1 braces then close the 200,000
    // nested objects and the line itself.
    const std::string written = *JournalStore::encodeLine(entry);
    constexpr std::size_t depth = 200'000;
    std::string deep = written.substr(0, written.size() - 1) + ",\"x\":";
    for (std::size_t i = 0; i < depth; ++i) deep += "{\"a\":";
    deep += "null" + std::string(depth + 1, '}');
    EXPECT_EQ(JournalEntry::fromJsonText(deep), entry);
}

// Besides lines as written, the forms other writers might use (whitespace, escapes, doubled keys)
// are read without the general parser.
TEST(QuickLineParser, TakesTheUsualFormsItself)
{
    // These are not complete entries, so only the events are compared. The second line repeats the
    // key a with a value of another type, and both must be reported. The third has a device above
    // the int64_t maximum of 9223372036854775807 that still fits uint64_t.
    const std::string lines[] = {
        " {\t\"note\" :\r\n\"a\" , \"bytes\": 5 ,\"x\":{ \"y\" : null } }\r",
        R"({"a":"\ud83d\ude00\u00e9\/\"","a":true,"b":false,"c":{}})",
        R"({"trashedIdentity":{"device":9999999999999999999,"inode":0,"size":1,"isDirectory":true}})",
    };
    for (const std::string& line : lines) EXPECT_TRUE(quickAgreesWithGeneral(line)) << line;
}

} // namespace
