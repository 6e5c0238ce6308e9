#pragma once

#include "OrletCore/support/Text.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace OrletCore {

// Reads one journal line as this program writes it and gives the events to a handler of
// nlohmann::json's SAX interface, exactly as nlohmann::json::sax_parse would, only several times
// faster. It knows only what journal lines hold: one object with string, integer, true, false and
// null members and objects directly inside it, with or without whitespace between tokens. At
// anything else (arrays, deeper objects, fractional numbers, numbers beyond 64 bits, a byte order mark, an unknown escape, a control character, invalid
// UTF-8, anything after the object, any syntax error) `parse` stops and answers false; the
// handler may have seen some events by then, and the caller reads the line again with the
// general parser. Its call stack never goes deeper than the two objects.
template <class Handler>
class QuickLineParser {
public:
    QuickLineParser(std::string_view text, Handler& handler)
        : at_(text.data())
        , end_(text.data() + text.size())
        , handler_(handler)
    {
    }

    // True when the text was one object and the handler saw all of its events.
    bool parse()
    {
        skipSpace();
        if (!consume('{') || !object(1)) return false;
        skipSpace();
        return at_ == end_;
    }

private:
    static constexpr int maxDepth = 2; // the line's object and objects directly in it
    static constexpr std::uint64_t maxNumber = std::numeric_limits<std::uint64_t>::max();
    static constexpr std::size_t unknownSize = static_cast<std::size_t>(-1);

    // After its opening brace.
    bool object(int depth)
    {
        if (!handler_.start_object(unknownSize)) return false;
        skipSpace();
        if (consume('}')) return handler_.end_object();
        do {
            skipSpace();
            if (!consume('"') || !string(key_) || !handler_.key(key_)) return false;
            skipSpace();
            if (!consume(':')) return false;
            skipSpace();
            if (!value(depth)) return false;
            skipSpace();
        } while (consume(','));
        return consume('}') && handler_.end_object();
    }

    bool value(int depth)
    {
        if (at_ == end_) return false;
        switch (*at_++) {
        case '"': return string(text_) && handler_.string(text_);
        case '{': return depth < maxDepth && object(depth + 1);
        case 't': return word("rue") && handler_.boolean(true);
        case 'f': return word("alse") && handler_.boolean(false);
        case 'n': return word("ull") && handler_.null();
        default: --at_; return number();
        }
    }

    bool number()
    {
        const bool negative = at_ != end_ && *at_ == '-';
        if (negative) ++at_;
        const char* start = at_;
        std::uint64_t value = 0;
        for (; at_ != end_ && isDigit(*at_); ++at_) {
            const auto digit = static_cast<std::uint64_t>(*at_ - '0');
            if (value > (maxNumber - digit) / 10) return false; // beyond 64 bits
            value = value * 10 + digit;
        }
        // A fraction or an exponent that follows is not a member's end: the line is left as a whole.
        if (at_ == start || (*start == '0' && at_ - start > 1)) return false;
        if (!negative) return handler_.number_unsigned(value);
        // A negative number beyond 64 bits is a floating-point one to the general parser.
        constexpr std::uint64_t mostNegative = std::uint64_t{1} << 63;
        if (value > mostNegative) return false;
        const std::int64_t signedValue =
            value == mostNegative ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(value);
        return handler_.number_integer(signedValue);
    }

    // After its opening quotation mark; `out` gets the decoded text.
    bool string(std::string& out)
    {
        out.clear();
        const char* run = at_;
        for (;;) {
            at_ = plainEnd(at_);
            if (at_ == end_) return false;
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') break;
            if (c == '\\') {
                out.append(run, at_);
                ++at_;
                if (!escape(out)) return false;
                run = at_;
            } else if (c >= 0x80) {
                const std::size_t length = Text::validSequenceLength(std::string_view(at_, static_cast<std::size_t>(end_ - at_)));
                if (length == 0) return false;
                at_ += length;
            } else {
                return false; // a control character
            }
        }
        out.append(run, at_);
        ++at_;
        return true;
    }

    // The end of the run of plain bytes at `at`.
    const char* plainEnd(const char* at) const
    {
        while (at != end_ && plainByte[static_cast<unsigned char>(*at)]) ++at;
        return at;
    }

    // The bytes that stand for themselves inside a string: ASCII except control characters,
    // the quotation mark and the reverse solidus.
    static constexpr auto plainByte = [] {
        std::array<bool, 256> plain{};
        for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
        return plain;
    }();

    // After its reverse solidus.
    bool escape(std::string& out)
    {
        if (at_ == end_) return false;
        switch (*at_++) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        std::uint32_t code = 0;
        if (!hex4(code) || (code >= 0xDC00 && code <= 0xDFFF)) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (!consume('\\') || !consume('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, code);
        return true;
    }

    bool hex4(std::uint32_t& code)
    {
        if (end_ - at_ < 4) return false;
        for (int i = 0; i < 4; ++i) {
            const char c = *at_++;
            std::uint32_t digit = 0;
            if (isDigit(c)) digit = static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
            else return false;
            code = code << 4 | digit;
        }
        return true;
    }

    static void appendUtf8(std::string& out, std::uint32_t code)
    {
        const auto byte = [&](std::uint32_t b) { out += static_cast<char>(b); };
        if (code < 0x80) {
            byte(code);
        } else if (code < 0x800) {
            byte(0xC0 | code >> 6);
            byte(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            byte(0xE0 | code >> 12);
            byte(0x80 | (code >> 6 & 0x3F));
            byte(0x80 | (code & 0x3F));
        } else {
            byte(0xF0 | code >> 18);
            byte(0x80 | (code >> 12 & 0x3F));
            byte(0x80 | (code >> 6 & 0x3F));
            byte(0x80 | (code & 0x3F));
        }
    }

    // The rest of a literal after its first letter.
    bool word(std::string_view rest)
    {
        if (static_cast<std::size_t>(end_ - at_) < rest.size() || std::string_view(at_, rest.size()) != rest)
            return false;
        at_ += rest.size();
        return true;
    }

    bool consume(char c)
    {
        if (at_ == end_ || *at_ != c) return false;
        ++at_;
        return true;
    }

    void skipSpace()
    {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    const char* at_;
    const char* const end_;
    Handler& handler_;
    std::string key_;  // reused for every key
    std::string text_; // each string value; the handler may move it away
};

} // namespace OrletCore
