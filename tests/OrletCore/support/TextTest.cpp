#include "OrletCore/support/Text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace OrletCore;

constexpr const char* fffd = "\xEF\xBF\xBD";

TEST(Text, DecodeLossyReplacesEachMaximalInvalidSubpart)
{
    struct Case {
        std::string bytes;
        std::string expected;
    };
    const std::string r = fffd;
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},                    // valid two-byte sequence stays
        {"a\xFF" "b", "a" + r + "b"},                      // a byte that never starts a sequence
        {"\xC3", r},                                       // truncated at the end
        {"\xE2\x82" "x", r + "x"},                         // a truncated three-byte sequence is one subpart
        {"\xE0\x80\x80", r + r + r},                       // overlong: no valid prefix, three replacements
        {"\xED\xA0\x80", r + r + r},                       // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},               // beyond U+10FFFF
        {"\xF0\x9F\x98", r},                               // truncated four-byte sequence
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},          // a valid emoji
        {"\x80\x80", r + r},                               // lone continuation bytes
        // Long runs of ASCII are checked a word at a time: what follows them still counts.
        {"a-long-ascii-name\xFF.txt", "a-long-ascii-name" + r + ".txt"},
        {"sixteen-ascii-by\xC3", "sixteen-ascii-by" + r},
        {"eight-ok caf\xC3\xA9 and more ascii", "eight-ok caf\xC3\xA9 and more ascii"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::decodeLossy(c.bytes), c.expected) << "input size " << c.bytes.size();
        EXPECT_TRUE(Text::isValidUtf8(Text::decodeLossy(c.bytes)));
        EXPECT_EQ(Text::isValidUtf8(c.bytes), c.bytes == c.expected);
    }
}

TEST(Text, SingleLineReplacesControlCharacters)
{
    const std::string r = fffd;
    struct Case {
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"Editor \xC3\xA9t\xC3\xA9", "Editor \xC3\xA9t\xC3\xA9"},
        {"a\nb\r\tc", "a" + r + "b" + r + r + "c"},
        {std::string("a\0b", 3), "a" + r + "b"},
        {"\x7F\xC2\x85\xC2\x9F\xC2\xA0", r + r + r + "\xC2\xA0"}, // DEL and C1 controls; no-break space stays
        {"\xFF\n", r + r},
    };
    for (const auto& c : cases) EXPECT_EQ(Text::singleLine(c.bytes), c.expected);
}

TEST(Text, CanonicalEquivalence)
{
    const std::string precomposed = "Caf\xC3\xA9";  // é as one code point
    const std::string decomposed = "Cafe\xCC\x81";  // e + combining acute
    EXPECT_TRUE(Text::canonicallyEqual(precomposed, decomposed));
    EXPECT_EQ(Text::compareCanonical(precomposed, decomposed) == 0, false) << "raw bytes break the tie";
    EXPECT_EQ(Text::compareCanonical(precomposed, decomposed), -Text::compareCanonical(decomposed, precomposed));
    EXPECT_FALSE(Text::canonicallyEqual("Cafe", precomposed));
    EXPECT_FALSE(Text::canonicallyEqual("a", "A"));
    EXPECT_EQ(Text::nfc(decomposed), precomposed);
    EXPECT_LT(Text::compareCanonical("apple", "banana"), 0);
    // Ordering goes by the composed form first: decomposed "Cafe\u0301" sorts with "Café", after "Cafez"?
    // "Café" (C3 A9) sorts after "Cafez" (7A) in byte order of the composed forms.
    EXPECT_GT(Text::compareCanonical(decomposed, "Cafez"), 0);
}

TEST(Text, GraphemesAndLowercase)
{
    EXPECT_EQ(Text::graphemeCount(""), 0u);
    EXPECT_EQ(Text::graphemeCount("abc"), 3u);
    EXPECT_EQ(Text::graphemeCount("a\r\nb"), 3u);                          // CR LF is one character
    EXPECT_EQ(Text::graphemeCount("Cafe\xCC\x81"), 4u);                    // e + combining mark
    EXPECT_EQ(Text::graphemeCount("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 1u); // thumbs up + skin tone
    EXPECT_EQ(Text::lowercase("MP4"), "mp4");
    EXPECT_EQ(Text::lowercase("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9"); // ÉTÉ → été
    EXPECT_EQ(Text::lowercase("\xC4\xB0SO"), "i\xCC\x87so");               // İSO: İ → i + U+0307
}

} // namespace
