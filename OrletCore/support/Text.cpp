/*
 * Checks, repairs, normalizes, compares and measures UTF-8 text. One hand-written sequence check
 * decides what is valid, and the validation and repair functions are built on it; normalization,
 * grapheme breaks and case mapping come from utf8proc. Functions that normalize repair their input
 * first, so broken bytes never reach the normalizer, and plain ASCII takes shorter ways past the
 * library.
 */
#include "OrletCore/support/Text.hpp"

#include <utf8proc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace OrletCore::Text {
namespace {

// Length of the valid UTF-8 sequence at `i`, or 0 with `consumed` set to the length of the
// maximal invalid subpart to replace.
std::size_t validSequenceAt(std::string_view s, std::size_t i, std::size_t& consumed)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;

    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    // The second byte's range is narrowed for some leads: E0 and F0 would otherwise admit overlong
    // forms, ED surrogates, and F4 values above U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) { length = 3; low = 0xA0; }
    else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) length = 3;
    else if (lead == 0xED) { length = 3; high = 0x9F; }
    else if (lead == 0xF0) { length = 4; low = 0x90; }
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) { length = 4; high = 0x8F; }
    else { consumed = 1; return 0; }

    for (std::size_t k = 1; k < length; ++k) {
        if (i + k >= s.size()) { consumed = k; return 0; }
        const unsigned char b = byte(i + k);
        const bool ok = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        // The bytes accepted so far are replaced as one unit. In E2 82 41 the check fails at k =
        // 2, so two bytes are consumed and the letter A is read afresh.
        if (!ok) { consumed = k; return 0; }
    }
    return length;
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

std::string nfcOfValid(std::string_view text)
{
    if (isAscii(text)) return std::string(text);
    utf8proc_uint8_t* out = nullptr;
    const auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
    const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                            static_cast<utf8proc_ssize_t>(text.size()), &out, options);
    // utf8proc_map allocates its result with malloc, hence a deleter that calls free.
    std::unique_ptr<utf8proc_uint8_t, FreeDeleter> owner(out);
    if (n < 0) return std::string(text);
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(n));
}

utf8proc_int32_t codePointAt(std::string_view text, std::size_t i, std::size_t& length)
{
    utf8proc_int32_t cp = -1;
    const utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                                static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (n <= 0) {
        // An undecodable byte counts as one replacement character, so callers that step by length
        // still move forward.
        length = 1;
        return 0xFFFD;
    }
    length = static_cast<std::size_t>(n);
    return cp;
}

} // namespace

bool isAscii(std::string_view bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    // Runs of ASCII, the common case, are passed over eight bytes at a time.
    for (std::uint64_t word; i + sizeof word <= bytes.size(); i += sizeof word) {
        std::memcpy(&word, bytes.data() + i, sizeof word);
        // The byte loop takes over at the start of this word; what came before was ASCII, so that
        // is a character boundary.
        if ((word & 0x8080808080808080u) != 0) break;
    }
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) { // an ASCII byte is a whole character
            ++i;
            continue;
        }
        std::size_t consumed = 0;
        const std::size_t n = validSequenceAt(bytes, i, consumed);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::size_t validSequenceLength(std::string_view bytes)
{
    std::size_t consumed = 0;
    return bytes.empty() ? 0 : validSequenceAt(bytes, 0, consumed);
}

std::string decodeLossy(std::string_view bytes)
{
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t consumed = 0;
        const std::size_t n = validSequenceAt(bytes, i, consumed);
        if (n == 0) {
            out += replacementCharacter;
            i += consumed;
        } else {
            out.append(bytes.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string singleLine(std::string_view bytes)
{
    const std::string text = decodeLossy(bytes);
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // U+0080 to U+009F are stored as C2 followed by 80 to 9F. The text has been repaired by
        // now, so C2 is followed by a continuation byte and the upper bound is enough.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1) {
            line += replacementCharacter;
            if (c1) ++i;
        } else {
            line += text[i];
        }
    }
    return line;
}

std::string nfc(std::string_view text)
{
    if (isAscii(text)) return std::string(text);
    if (!isValidUtf8(text)) return nfcOfValid(decodeLossy(text));
    return nfcOfValid(text);
}

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    if (a == b) return true;
    // ASCII is already in normal form, so differing bytes settle it.
    if (isAscii(a) && isAscii(b)) return false;
    return nfc(a) == nfc(b);
}

int compareCanonical(std::string_view a, std::string_view b)
{
    if (a == b) return 0;
    if (!(isAscii(a) && isAscii(b))) {
        const std::string na = nfc(a), nb = nfc(b);
        if (const int c = na.compare(nb); c != 0) return c < 0 ? -1 : 1;
    }
    // Texts that are canonically equal but differ in bytes still get an order, so 0 means
    // identical bytes. An e with a combining acute (65 CC 81) comes before the single character
    // (C3 A9).
    return a < b ? -1 : 1;
}

// start must lie inside the text and at a cluster boundary, since the break state begins afresh
// there. Without a break the cluster runs to the end of the text.
std::size_t graphemeEnd(std::string_view text, std::size_t start)
{
    // ASCII followed by ASCII always breaks, except carriage return + line feed.
    const auto ascii = [&](std::size_t k) { return static_cast<unsigned char>(text[k]) < 0x80; };
    if (ascii(start) && (start + 1 == text.size() ||
                         (ascii(start + 1) && !(text[start] == '\r' && text[start + 1] == '\n'))))
        return start + 1;

    std::size_t length = 0;
    utf8proc_int32_t previous = codePointAt(text, start, length);
    std::size_t i = start + length;
    // Carried from pair to pair: some breaks depend on more than two neighbours, such as flags,
    // where regional indicators pair up.
    utf8proc_int32_t state = 0;
    while (i < text.size()) {
        const utf8proc_int32_t next = codePointAt(text, i, length);
        if (utf8proc_grapheme_break_stateful(previous, next, &state)) break;
        previous = next;
        i += length;
    }
    return i;
}

std::size_t graphemeCount(std::string_view text)
{
    std::size_t count = 0;
    // Each step moves at least one byte, so the loop ends; an empty text counts 0.
    for (std::size_t i = 0; i < text.size(); i = graphemeEnd(text, i)) ++count;
    return count;
}

std::string lowercase(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    if (isAscii(text)) {
        for (const char c : text) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        return out;
    }
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        const utf8proc_int32_t original = codePointAt(text, i, length);
        // The one code point whose full lowercase mapping is longer than its simple one.
        if (original == 0x130) {
            out += "i\u0307";
            i += length;
            continue;
        }
        const utf8proc_int32_t cp = utf8proc_tolower(original);
        utf8proc_uint8_t buffer[4];
        const utf8proc_ssize_t n = utf8proc_encode_char(cp, buffer);
        // The mapped character may take a different number of bytes than the original, so the
        // input advances by the length read, not by n.
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
        i += length;
    }
    return out;
}

} // namespace OrletCore::Text
