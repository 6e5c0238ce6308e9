#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text rules shared by the library. Names from the disk and the kernel are raw bytes; they become
// text through `decodeLossy`, which replaces every invalid UTF-8 sequence with U+FFFD. Texts that
// a person looks up are compared under Unicode canonical equivalence; paths that safety compares
// stay byte strings and never pass through here.
namespace OrletCore::Text {

inline constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD"; // U+FFFD

bool isAscii(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

// The length of the valid UTF-8 sequence that starts at the front of `bytes`, or 0 when none does.
std::size_t validSequenceLength(std::string_view bytes);

// Valid UTF-8 for any bytes: each maximal invalid subpart becomes one U+FFFD.
std::string decodeLossy(std::string_view bytes);

// Valid UTF-8 that stays on one line, for a line of plain text built from outside input: decoded
// like `decodeLossy`, and every control character (U+0000 to U+001F, U+007F to U+009F, line
// feeds and tabs among them) written as U+FFFD.
std::string singleLine(std::string_view bytes);

// Canonical composition (NFC) of a text; invalid input is decoded lossily first.
std::string nfc(std::string_view text);

// True when the two texts are canonically equivalent; byte-identical texts are equal at once.
bool canonicallyEqual(std::string_view a, std::string_view b);

// Orders texts by their NFC forms, with the raw bytes as the tie-break, so the order is total.
int compareCanonical(std::string_view a, std::string_view b);

// The number of user-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view text);

// The end offset of the grapheme cluster that starts at `start` (a valid offset below size).
std::size_t graphemeEnd(std::string_view text, std::size_t start);

// Lowercases every character with Unicode's full lowercase mapping, which needs no context: each
// code point by its own mapping, and "İ" (U+0130) becomes "i" followed by U+0307.
std::string lowercase(std::string_view text);

} // namespace OrletCore::Text
