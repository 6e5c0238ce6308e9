/*
 * Holds the JSON helpers to their contract by feeding them literal text and comparing what comes
 * back. The number tests go through parsed(), which turns text into a JSON value, and the object
 * tests through readSample(), which runs an ObjectReader over that value and yields nothing if a
 * member was bad. Dates are checked in both directions against at(), and the writers against exact
 * bytes and by parsing their output again. Malformed JSON text is expected back as an empty
 * optional.
 */
#include "OrletCore/support/Json.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace std::chrono;
using OrletCore::Json::Date;
namespace Json = OrletCore::Json;

nlohmann::json parsed(std::string_view text)
{
    auto value = Json::parse(text);
    // A failed parse is recorded but does not stop the test: the caller goes on with a JSON null,
    // so a bad literal may show up as a second failure further on.
    EXPECT_TRUE(value) << text;
    return value.value_or(nullptr);
}

Date at(int y, unsigned mo, unsigned d, int h, int mi, int s)
{
    // The calendar day becomes a UTC midnight and the clock time is added to it. Nothing here
    // checks the fields, so callers pass a date that exists.
    return Date{sys_days{year{y} / month{mo} / day{d}}} + hours{h} + minutes{mi} + seconds{s};
}

TEST(JsonNumbers, UnsignedAcceptsOnlyWholeNumbersInRange)
{
    struct Case {
        const char* text;
        std::optional<std::uint64_t> expected;
    };
    // The limit is 2^64 - 1. The spelling counts as well as the value: 1.0 and 1e3 are whole
    // numbers but are refused for their fraction or exponent, while -0 still reads as 0.
    const Case cases[] = {
        {"0", 0},
        {"18446744073709551615", 18446744073709551615ull},
        {"-0", 0},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"18446744073709551616", std::nullopt}, // one past the largest
        {"\"5\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Json::readUnsigned(parsed(c.text)), c.expected) << c.text;
}

TEST(JsonNumbers, SignedAcceptsWhatFitsSixtyFourBits)
{
    // Both ends of the range are tried, then one past the upper end, which must be refused and not
    // wrap round to the smallest value.
    EXPECT_EQ(Json::readSigned(parsed("-9223372036854775808")), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Json::readSigned(parsed("9223372036854775807")), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Json::readSigned(parsed("9223372036854775808")), std::nullopt);
    EXPECT_EQ(Json::readSigned(parsed("-2.5")), std::nullopt);
}

enum class Colour { red, green };
// The empty result for an unknown name is what makes rawName() fail the whole object, so blue is
// refused and does not fall back to red.
std::optional<Colour> colourFromRawName(std::string_view name)
{
    if (name == "red") return Colour::red;
    if (name == "green") return Colour::green;
    return std::nullopt;
}

// The optional fields mark the members that may be missing; name and colour are required.
struct Sample {
    std::string name;
    std::optional<std::uint64_t> size;
    Colour colour = Colour::red;
    std::optional<bool> flag;
};

std::optional<Sample> readSample(const nlohmann::json& value)
{
    // Every member is read before ok() is asked. A failed read therefore still has to hand back
    // some value to fill the field, and the reader has to remember the failure.
    Json::ObjectReader read(value);
    Sample sample{.name = read.text("name"),
                  .size = read.optionalUnsigned("size"),
                  .colour = read.rawName("colour", colourFromRawName),
                  .flag = read.optionalBoolean("flag")};
    // The one place where failures surface; without it a sample filled from failed reads would
    // pass as real.
    if (!read.ok()) return std::nullopt;
    return sample;
}

TEST(JsonObjectReader, RequiredAndOptionalMembers)
{
    struct Case {
        const char* text;
        bool decodes;
    };
    const Case cases[] = {
        {R"({"name":"a","colour":"green"})", true},
        {R"({"name":"a","colour":"green","size":null,"flag":null})", true}, // null reads as absent
        {R"({"name":"a","colour":"green","extra":[1,{"x":2}]})", true},     // unknown keys ignored
        {R"({"colour":"green"})", false},                                     // required key missing
        {R"({"name":null,"colour":"green"})", false},                        // required key null
        {R"({"name":7,"colour":"green"})", false},                           // wrong type
        {R"({"name":"a","colour":"blue"})", false},                          // unknown raw name
        {R"({"name":"a","colour":"green","size":-4})", false},              // optional but bad
        {R"({"name":"a","colour":"green","flag":1})", false},
        {R"(["name","a"])", false},
        {R"("name")", false},
    };
    for (const Case& c : cases) EXPECT_EQ(readSample(parsed(c.text)).has_value(), c.decodes) << c.text;

    const auto sample = readSample(parsed(R"({"name":"a","colour":"green","size":12,"flag":false})"));
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->name, "a");
    EXPECT_EQ(sample->size, 12u);
    EXPECT_EQ(sample->colour, Colour::green);
    // Tells false from absent: an empty optional does not compare equal to false, so a lost flag
    // would fail here.
    EXPECT_EQ(sample->flag, false);
}

TEST(JsonObjectReader, NestedObjectsAndArrays)
{
    // Boils a document down to the number of items and whether first was there, or to nothing if
    // any read failed, including those made inside readSample.
    const auto read = [](std::string_view text) {
        const nlohmann::json value = parsed(text);
        Json::ObjectReader reader(value);
        auto items = reader.array("items", readSample);
        auto first = reader.optionalObject("first", readSample);
        return reader.ok() ? std::optional(std::pair(items.size(), first.has_value())) : std::nullopt;
    };
    EXPECT_EQ(read(R"({"items":[{"name":"a","colour":"red"},{"name":"b","colour":"green"}]})"),
              std::pair(std::size_t{2}, false));
    EXPECT_EQ(read(R"({"items":[],"first":{"name":"a","colour":"red"}})"), std::pair(std::size_t{0}, true));
    // The second item lacks its colour. One bad element fails the whole array; it is not skipped
    // to leave a list of one.
    EXPECT_EQ(read(R"({"items":[{"name":"a","colour":"red"},{"name":"b"}]})"), std::nullopt);
    // An optional object that is present but bad is an error, not an absent one.
    EXPECT_EQ(read(R"({"items":[],"first":{"colour":"red"}})"), std::nullopt);
    EXPECT_EQ(read(R"({"items":{}})"), std::nullopt);
}

TEST(JsonDates, WrittenInUtcWithWholeSecondsDroppingTheFraction)
{
    EXPECT_EQ(Json::dateText(at(2025, 3, 14, 9, 26, 53)), "2025-03-14T09:26:53Z");
    EXPECT_EQ(Json::dateText(at(2025, 3, 14, 9, 26, 53) + milliseconds{999}), "2025-03-14T09:26:53Z");
    EXPECT_EQ(Json::dateText(at(2024, 2, 29, 23, 59, 59)), "2024-02-29T23:59:59Z");
    EXPECT_EQ(Json::dateText(Date{}), "1970-01-01T00:00:00Z");
    // Before 1970 the fraction still goes towards the past.
    EXPECT_EQ(Json::dateText(Date{} - milliseconds{1}), "1969-12-31T23:59:59Z");
}

TEST(JsonDates, ParsesOnlyTheInternetFormWithoutFraction)
{
    struct Case {
        const char* text;
        std::optional<Date> expected;
    };
    // Offsets are taken off to reach UTC: 10:56:53 at +01:30 and 04:26:53 at -05:00 are both
    // 09:26:53Z. The refused forms include a day missing from a common year, hour 24, second 60,
    // an offset without its colon, and a sign standing where a year digit belongs.
    const Case cases[] = {
        {"2025-03-14T09:26:53Z", at(2025, 3, 14, 9, 26, 53)},
        {"2025-03-14T10:56:53+01:30", at(2025, 3, 14, 9, 26, 53)},
        {"2025-03-14T04:26:53-05:00", at(2025, 3, 14, 9, 26, 53)},
        {"1969-12-31T23:59:59Z", Date{} - seconds{1}},
        {"2024-02-29T00:00:00Z", at(2024, 2, 29, 0, 0, 0)},
        {"2025-03-14T09:26:53.250Z", std::nullopt},
        {"2025-03-14T09:26:53", std::nullopt},
        {"2025-03-14 09:26:53Z", std::nullopt},
        {"2025-03-14T09:26:53z", std::nullopt},
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2025-13-01T00:00:00Z", std::nullopt},
        {"2025-03-14T24:00:00Z", std::nullopt},
        {"2025-03-14T23:60:00Z", std::nullopt},
        {"2025-03-14T23:59:60Z", std::nullopt},
        {"2025-03-14T09:26:53+0100", std::nullopt},
        {"+025-03-14T09:26:53Z", std::nullopt},
        {"9999-12-31T23:59:59Z", std::nullopt}, // beyond what a time point holds
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Json::parseDate(c.text), c.expected) << c.text;

    // Cut to whole seconds first, because the text form drops the fraction and the round trip
    // would otherwise not give the same time back.
    const Date now = floor<seconds>(system_clock::now());
    EXPECT_EQ(Json::parseDate(Json::dateText(now)), now);
}

TEST(JsonWriting, CompactFormSortsKeysAndLeavesSolidiPlain)
{
    // Members are given out of order at both levels. Capitals sort before small letters, so Alpha
    // leads; the accented letter stays as it is, while the newline and the control character are
    // escaped.
    nlohmann::json value = {{"zeta", 1}, {"Alpha", true}, {"path", "/Users/user/a \"b\"\\c"},
                            {"nested", {{"y", nullptr}, {"x", {1, 2}}}}, {"text", "é\n\x01"}};
    EXPECT_EQ(Json::writeCompact(value),
              R"({"Alpha":true,"nested":{"x":[1,2],"y":null},"path":"/Users/user/a \"b\"\\c","text":"é\n\u0001","zeta":1})");

    // The byte FF never occurs in UTF-8, and the compact form gives up on such text where the
    // pretty form replaces it.
    EXPECT_EQ(Json::writeCompact(nlohmann::json{{"name", "bad \xFF byte"}}), std::nullopt);
}

TEST(JsonWriting, PrettyFormEscapesSolidiOnlyInsideStrings)
{
    const nlohmann::json value = {{"a/b", "/Users/user/Movies"}, {"n", 5}};
    EXPECT_EQ(Json::writePretty(value), "{\n  \"a\\/b\": \"\\/Users\\/user\\/Movies\",\n  \"n\": 5\n}");

    // Reverse solidi and quotation marks next to a solidus survive a round trip.
    for (const char* text : {"\\/", "\"/", "//", "\\\\/x\\", "a\\\"/\"b"}) {
        // The text stands both as a member and inside an array. Its first value, a reverse solidus
        // and a solidus, has to be written as three reverse solidi and a solidus to come back
        // unchanged.
        const nlohmann::json original = {{"s", text}, {"list", {text, 1}}};
        const auto pretty = Json::writePretty(original);
        ASSERT_TRUE(pretty);
        EXPECT_EQ(Json::parse(*pretty), original) << *pretty;
    }
    // C3 opens a two-byte sequence that never ends, so the replacement character U+FFFD (EF BF BD)
    // takes its place.
    EXPECT_EQ(Json::writePretty(nlohmann::json{{"name", "a\xC3"}}), "{\n  \"name\": \"a\xEF\xBF\xBD\"\n}");
}

TEST(JsonParsing, RejectsWhatIsNotOneValidJsonText)
{
    for (const char* text : {"", "{", "{\"a\":1} x", "{\"a\":\"\xFF\"}", "[1,]", "{'a':1}", "{\"a\":1}\n{\"b\":2}"})
        EXPECT_EQ(Json::parse(text), std::nullopt) << text;
    // White space around the one value is allowed. The outer parentheses keep the macro from
    // splitting its arguments at the comma inside the braces.
    EXPECT_EQ(Json::parse(" {\"a\":1} \n"), (nlohmann::json{{"a", 1}}));
}

TEST(JsonParsing, DeepNestingIsHandledWithoutExhaustingTheStack)
{
    // 200000 arrays inside one another. The parsed value is also destroyed within the next
    // statement, so tearing it down at that depth is exercised along with parsing.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_TRUE(Json::parse(deep));
    EXPECT_FALSE(Json::parse(std::string(200000, '[')));
}

} // namespace
