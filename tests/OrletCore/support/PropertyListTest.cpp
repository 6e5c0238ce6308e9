/*
 * Checks that property lists survive both serialized forms, answer lookups by kind, and that
 * parsing refuses malformed, hostile or oversized bytes. One sample list feeds the round trip and
 * the size tests. Inputs that the serializer would not produce are put together by hand: small
 * encoders make single objects of the binary form, binaryOf() lays them out as a file, and
 * nestedXml() makes deep XML. Objects name each other by their index in the vector given to
 * binaryOf(), with index 0 as the root.
 */
#include "OrletCore/support/PropertyList.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace OrletCore {
// Failures show the list as XML.
void PrintTo(const PropertyList& value, std::ostream* out)
{
    *out << value.serialized(PropertyList::Format::xml);
}
} // namespace OrletCore

namespace {
using OrletCore::PropertyList;
using Format = PropertyList::Format;
using namespace std::chrono_literals;

PropertyList sample()
{
    return PropertyList::dictionary({
        {"CFBundleIdentifier", "com.example.Editor"},
        {"CFBundleName", "Editor \xC3\xA9t\xC3\xA9"}, // "Editor été"
        {"LSUIElement", PropertyList::boolean(true)},
        {"Count", PropertyList::integer(-42)},
        {"Big", PropertyList::integer(INT64_MAX)},
        {"Ratio", PropertyList::real(0.25)},
        {"Stamp", PropertyList::date(PropertyList::Date(1'700'000'000s))}, // the XML form keeps whole seconds
        {"Blob", PropertyList::data(std::string("\0\x01\xFFz", 4))},
        {"Groups", PropertyList::array({"group.a", "group.b", PropertyList::array({}), PropertyList::dictionary({})})},
        {"Nested", PropertyList::dictionary({{"inner", PropertyList::array({PropertyList::integer(7)})}})},
    });
}

// Big-endian bytes of a number.
std::string word(std::uint64_t value, int width)
{
    std::string out;
    // Goes from the highest byte down: 258 at width 4 gives 00 00 01 02. Bits above the width are
    // dropped without notice.
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

// Objects of the binary form with 4-byte references (at most 14 of them, or 14 bytes).
std::string arrayObject(const std::vector<std::uint32_t>& refs)
{
    // The high half of the marker byte is the kind and the low half the count, so two references
    // give A2 followed by eight bytes. A count of 15 would mean that the length follows
    // separately.
    std::string out(1, static_cast<char>(0xA0 | refs.size()));
    for (const std::uint32_t ref : refs) out += word(ref, 4);
    return out;
}
// All key references come first, then all value references. The count is taken from the keys
// alone, so both vectors must be equally long; one pair, {1} and {2}, gives D1, 00000001,
// 00000002.
std::string dictionaryObject(const std::vector<std::uint32_t>& keys, const std::vector<std::uint32_t>& values)
{
    std::string out(1, static_cast<char>(0xD0 | keys.size()));
    for (const std::uint32_t ref : keys) out += word(ref, 4);
    for (const std::uint32_t ref : values) out += word(ref, 4);
    return out;
}
std::string asciiObject(std::string_view text)
{
    return static_cast<char>(0x50 | text.size()) + std::string(text);
}
// Differs from asciiObject() only in the kind half of the marker, which lets a test offer the same
// bytes as a key that is not text.
std::string dataObject(std::string_view bytes)
{
    return static_cast<char>(0x40 | bytes.size()) + std::string(bytes);
}

// The bytes of a binary list of encoded objects, laid out as the format lays them: header,
// objects, offset table, trailer; the first object is the top one.
std::string binaryOf(const std::vector<std::string>& objects)
{
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& object : objects) {
        // The offset is noted before the object is appended, so it marks the object's first byte;
        // the first is 8, just after the header.
        offsets.push_back(out.size());
        out += object;
    }
    const std::uint64_t table = out.size();
    for (const std::uint64_t offset : offsets) out += word(offset, 4);
    // From here on the trailer, 32 bytes in all: six unused, the two widths, then the object
    // count, the index of the top object and the offset of the table, eight bytes each. The widths
    // must agree with the 4 passed to word() above and in the object encoders.
    out.append(6, '\0');
    out.push_back(4); // offset width
    out.push_back(4); // reference width
    return out + word(objects.size(), 8) + word(0, 8) + word(table, 8);
}

// Each inner vector is one array and its numbers are indexes into the outer one: {{1, 1}, {}} is
// an array holding the empty array twice.
std::string binaryOfArrays(const std::vector<std::vector<std::uint32_t>>& arrays)
{
    std::vector<std::string> objects;
    for (const auto& refs : arrays) objects.push_back(arrayObject(refs));
    return binaryOf(objects);
}

// Depth counts the arrays, the innermost one being empty; the plist element around them is not
// counted.
std::string nestedXml(std::size_t depth)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    for (std::size_t k = 0; k < depth; ++k) text += "<array>";
    for (std::size_t k = 0; k < depth; ++k) text += "</array>";
    return text + "</plist>\n";
}

TEST(PropertyList, RoundTripsBothForms)
{
    const PropertyList value = sample();
    for (const Format format : {Format::xml, Format::binary}) {
        const std::string bytes = value.serialized(format);
        EXPECT_TRUE(bytes.starts_with(format == Format::xml ? "<?xml" : "bplist00"));
        const auto back = PropertyList::parse(bytes);
        ASSERT_TRUE(back.has_value()) << bytes;
        EXPECT_EQ(*back, value);
        // Named lookups are made on the parsed copy, not on the original, so they show that keys
        // as well as values came through.
        EXPECT_EQ(*back->stringAt("CFBundleIdentifier"), "com.example.Editor");
        EXPECT_EQ(back->find("Count")->asInteger(), -42);
        EXPECT_EQ(back->find("Stamp")->asDate(), PropertyList::Date(1'700'000'000s));
    }
}

TEST(PropertyList, LookupsAnswerOnlyForTheirKind)
{
    const PropertyList value = sample();
    EXPECT_EQ(value.stringAt("LSUIElement"), nullptr) << "a boolean is no text";
    EXPECT_EQ(value.stringAt("Missing"), nullptr);
    EXPECT_EQ(value.find("Count")->asString(), nullptr);
    EXPECT_EQ(value.find("Count")->asBoolean(), std::nullopt);

    // The two strings look like a key and its value, but in an array they are only elements, and
    // lookups by key must find nothing.
    const auto list = PropertyList::parse(PropertyList::array({"CFBundleIdentifier", "x"}).serialized(Format::xml));
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->kind(), PropertyList::Kind::array);
    EXPECT_FALSE(list->isDictionary());
    EXPECT_EQ(list->find("CFBundleIdentifier"), nullptr) << "a list-shaped root has no keys";
    EXPECT_EQ(list->stringAt("x"), nullptr);

    // The repeated key keeps its first value, and the entry a moves to the front although it was
    // given second.
    const PropertyList twice = PropertyList::dictionary({{"k", "first"}, {"a", "z"}, {"k", "second"}});
    EXPECT_EQ(*twice.stringAt("k"), "first");
    EXPECT_EQ(twice.asDictionary()->front().key, "a") << "entries sorted by key";
}

TEST(PropertyList, RefusesWhatIsNoListOrTooBig)
{
    const std::string xml = sample().serialized(Format::xml);
    // This form ends in a 32-byte trailer. Cutting 40 bytes below takes all of it and 8 bytes
    // more, while overwriting the last 8 leaves the trailer in place but points the offset table
    // far outside the data.
    const std::string binary = sample().serialized(Format::binary);
    struct Case {
        const char* what;
        std::string bytes;
        bool parses;
    };
    // Accepted cases sit next to refused ones so that a parser refusing everything would fail too.
    // A closing tag inside a comment must not count as one, and a NUL must be noticed in a key
    // whether written as a decimal or a hexadecimal reference, while &#x41; is an ordinary A.
    const Case cases[] = {
        {"empty", "", false},
        {"plain text", "CFBundleIdentifier = x", false},
        {"JSON", R"({"CFBundleIdentifier": "x"})", false},
        {"XML cut short", xml.substr(0, xml.size() / 2), false},
        {"binary cut short", binary.substr(0, binary.size() - 40), false},
        {"binary with a broken trailer", binary.substr(0, binary.size() - 8) + std::string(8, '\xFF'), false},
        {"XML nested to the limit", nestedXml(PropertyList::maxDepth), true},
        {"XML nested beyond the limit", nestedXml(PropertyList::maxDepth + 1), false},
        {"XML nested very deep", nestedXml(1'000'000), false},
        {"XML declaring entities", "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"b\">]><plist><string>&a;</string></plist>", false},
        {"XML with a comment that closes nothing", "<plist><array><!-- </array> --></array></plist>", true},
        {"XML whose tags do not match", "<plist><array></dict></plist>", false},
        {"binary array inside itself", binaryOfArrays({{0}}), false},
        {"binary chain to the limit", [] {
             std::vector<std::vector<std::uint32_t>> chain;
             // Stops one short because the empty array pushed afterwards is a level too: a limit
             // of 3 would give {1}, {2}, {}, three arrays deep.
             for (std::uint32_t k = 0; k + 1 < PropertyList::maxDepth; ++k) chain.push_back({k + 1});
             chain.push_back({});
             return binaryOfArrays(chain);
         }(), true},
        {"binary chain beyond the limit", [] {
             std::vector<std::vector<std::uint32_t>> chain;
             // Each array names the one after it, so there is no cycle to find; the trouble is
             // length alone, 100001 arrays one inside the other.
             for (std::uint32_t k = 0; k < 100'000; ++k) chain.push_back({k + 1});
             chain.push_back({});
             return binaryOfArrays(chain);
         }(), false},
        // 40 levels of arrays that each name the next level twice: a few hundred bytes that would
        // expand to 2^40 values.
        {"binary references multiplying", [] {
             std::vector<std::vector<std::uint32_t>> levels;
             // Comes to 41 objects in 565 bytes. Both references of a level name the same next
             // array, so the number of values doubles at each step although the depth grows only
             // by one.
             for (std::uint32_t k = 0; k < 40; ++k) levels.push_back({k + 1, k + 1});
             levels.push_back({});
             return binaryOfArrays(levels);
         }(), false},
        {"binary references shared a little", binaryOfArrays({{1, 1, 1}, {2, 2}, {}}), true},
        {"binary reference to no object", binaryOfArrays({{5}}), false},
        // Keys holding NUL, which libplist would stop the process on.
        {"binary dictionary", binaryOf({dictionaryObject({1}, {2}), asciiObject("key"), asciiObject("value")}), true},
        {"binary key holding NUL", binaryOf({dictionaryObject({1}, {2}), asciiObject(std::string("k\0y", 3)), asciiObject("v")}), false},
        {"binary key that is no text", binaryOf({dictionaryObject({1}, {1}), dataObject("key")}), false},
        {"XML key holding NUL", "<plist><dict><key>a&#0;b</key><string>v</string></dict></plist>", false},
        {"XML key holding NUL in hex", "<plist><dict><key>a&#x000;b</key><string>v</string></dict></plist>", false},
        {"XML with a character reference", "<plist><dict><key>a&#x41;b</key><string>&#10;</string></dict></plist>", true},
    };
    // Getting to the end of the loop is part of the test, since an input that stopped the process
    // would take the remaining cases with it.
    for (const auto& c : cases) EXPECT_EQ(PropertyList::parse(c.bytes).has_value(), c.parses) << c.what;

    // Modest sharing is expanded in full: the root shows three arrays and each of them two empty
    // ones, so three objects become 1 + 3 + 6 = 10 values.
    const auto shared = PropertyList::parse(binaryOfArrays({{1, 1, 1}, {2, 2}, {}}));
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(shared->asArray()->size(), 3u);
    EXPECT_EQ(shared->asArray()->at(2).asArray()->size(), 2u);
}

TEST(PropertyList, ParsesNoMoreThanTheFileCap)
{
    // Reading a file (a regular file only, never blocking) is the small-file reader's, up to the
    // same cap; these are the bytes it may hand over.
    std::string padded = sample().serialized(Format::xml);
    // Blanks between the XML prolog and the root element change nothing in the value, so they
    // bring the text to exactly the cap. This relies on the sample being smaller than the cap;
    // otherwise the unsigned subtraction would wrap.
    padded.insert(padded.find("<plist"), PropertyList::maxFileBytes - padded.size(), ' ');
    EXPECT_EQ(PropertyList::parse(padded), sample()) << "at the cap";
    // A single further blank leaves the content the same, so only the size can account for the
    // refusal.
    padded.insert(padded.find("<plist"), 1, ' ');
    EXPECT_EQ(PropertyList::parse(padded), std::nullopt) << "over the cap";
}

} // namespace
