/*
 * Turns JSON text into nlohmann values and back, and converts single values to C++ types,
 * answering an empty optional for a wrong type. Both writers go through dump, which turns the
 * library's exceptions into nothing; the pretty one then passes its text through escapeSolidi.
 * Dates travel as text: readDate hands a string to parseDate, which reverses dateText for whole
 * seconds. ObjectReader's constructor and member supply the lookup under its typed reads.
 */
#include "OrletCore/support/Json.hpp"

#include <array>
#include <limits>

namespace OrletCore::Json {
namespace {

using namespace std::chrono;

std::optional<std::string> dump(const nlohmann::json& value, int indent,
                                nlohmann::json::error_handler_t invalidText = nlohmann::json::error_handler_t::strict)
{
    try {
        return value.dump(indent, ' ', false, invalidText);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt; // a string that is not valid UTF-8
    }
}

// Writes `value` as `width` decimal digits with leading zeros.
char* putDigits(char* out, unsigned value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        // Digits come out last first: 7 at width 2 puts '7' in out[1], then '0' in out[0]. A value
        // too wide would lose its leading digits.
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// Reads exactly `width` decimal digits at `at`.
std::optional<unsigned> digits(std::string_view text, std::size_t at, std::size_t width)
{
    unsigned value = 0;
    // There is no bounds check here; parseDate settles the text's length before asking for digits.
    for (std::size_t i = at; i < at + width; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

} // namespace

std::optional<nlohmann::json> parse(std::string_view text)
{
    // The last argument turns exceptions off, so bad text comes back as a discarded value, which
    // is distinct from a JSON null.
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<std::string> writeCompact(const nlohmann::json& value)
{
    return dump(value, -1);
}

std::optional<std::string> writePretty(const nlohmann::json& value)
{
    std::optional<std::string> text = dump(value, 2, nlohmann::json::error_handler_t::replace);
    // Escaping must follow the dump: a backslash put into the value beforehand would itself be
    // escaped.
    if (text) *text = escapeSolidi(*text);
    return text;
}

std::string escapeSolidi(std::string_view serialized)
{
    std::string out;
    out.reserve(serialized.size() + serialized.size() / 16);
    bool inString = false;
    bool escaped = false;
    for (const char c : serialized) {
        if (inString) {
            // The character after a backslash is copied unjudged, so \" does not end the string
            // and an existing \/ gains no second backslash.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            } else if (c == '/') {
                out += '\\';
            }
        } else if (c == '"') {
            inString = true;
        }
        out += c;
    }
    return out;
}

std::string dateText(Date date)
{
    // Rounding down keeps the time of day non-negative before 1970: half a second before the epoch
    // gives 1969-12-31T23:59:59, where truncation would give 1970-01-01T00:00:00.
    const auto day = floor<days>(date);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> time{floor<seconds>(date) - day};

    // A time point holds the years 1677 to 2262, so four digits always suffice.
    std::array<char, 20> buffer{};
    char* out = buffer.data();
    out = putDigits(out, static_cast<unsigned>(static_cast<int>(ymd.year())), 4);
    *out++ = '-';
    out = putDigits(out, static_cast<unsigned>(ymd.month()), 2);
    *out++ = '-';
    out = putDigits(out, static_cast<unsigned>(ymd.day()), 2);
    *out++ = 'T';
    out = putDigits(out, static_cast<unsigned>(time.hours().count()), 2);
    *out++ = ':';
    out = putDigits(out, static_cast<unsigned>(time.minutes().count()), 2);
    *out++ = ':';
    out = putDigits(out, static_cast<unsigned>(time.seconds().count()), 2);
    *out++ = 'Z';
    // The text fills all 20 bytes and leaves no terminator, so the string is built from a pointer
    // range.
    return std::string(buffer.data(), out);
}

std::optional<Date> parseDate(std::string_view text)
{
    // 0123456789012345678 9
    // YYYY-MM-DDTHH:MM:SS Z | +HH:MM
    if (text.size() != 20 && text.size() != 25) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
    const auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
    // A leap second written as 60 is refused too.
    if (*h > 23 || *mi > 59 || *s > 59) return std::nullopt;

    std::int64_t offsetSeconds = 0;
    if (text.size() == 20) {
        if (text[19] != 'Z') return std::nullopt;
    } else {
        const char sign = text[19];
        if ((sign != '+' && sign != '-') || text[22] != ':') return std::nullopt;
        const auto oh = digits(text, 20, 2), om = digits(text, 23, 2);
        if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
        // Local time is ahead of UTC for "+", so the offset is subtracted below: 12:00:00+02:00
        // gives 7200 and becomes 10:00:00Z.
        offsetSeconds = (sign == '+' ? 1 : -1) * static_cast<std::int64_t>(*oh * 3600 + *om * 60);
    }

    const year_month_day ymd{year{static_cast<int>(*y)}, month{*mo}, day{*d}};
    if (!ymd.ok()) return std::nullopt;
    const std::int64_t total = sys_days{ymd}.time_since_epoch().count() * std::int64_t{86400} + *h * 3600 +
                               *mi * 60 + *s - offsetSeconds;

    // The range is compared in whole seconds because converting a far year such as 9999 to finer
    // ticks first could overflow.
    constexpr std::int64_t latest = duration_cast<seconds>(Date::max().time_since_epoch()).count();
    constexpr std::int64_t earliest = duration_cast<seconds>(Date::min().time_since_epoch()).count();
    if (total > latest || total < earliest) return std::nullopt;
    return Date{duration_cast<Date::duration>(seconds{total})};
}

std::optional<std::uint64_t> readUnsigned(const nlohmann::json& value)
{
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    // Reached by integers stored as signed, such as a value built from an int: 5 passes, -1 does
    // not.
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number >= 0) return static_cast<std::uint64_t>(number);
    }
    return std::nullopt;
}

std::optional<std::int64_t> readSigned(const nlohmann::json& value)
{
    // Unsigned goes first because is_number_integer is true for it as well, and
    // 9223372036854775808 would otherwise wrap to a negative number.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(number);
        return std::nullopt;
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

std::optional<std::string> readText(const nlohmann::json& value)
{
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

std::optional<bool> readBool(const nlohmann::json& value)
{
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

std::optional<Date> readDate(const nlohmann::json& value)
{
    if (!value.is_string()) return std::nullopt;
    return parseDate(value.get_ref<const std::string&>());
}

// Only a pointer is kept, so the value must outlive the reader.
ObjectReader::ObjectReader(const nlohmann::json& value)
    : object_(&value), ok_(value.is_object())
{
}

const nlohmann::json* ObjectReader::member(std::string_view key) const
{
    // On a non-object each lookup finds nothing, so optional reads look absent while ok() is
    // already false.
    if (!object_->is_object()) return nullptr;
    const auto found = object_->find(key);
    if (found == object_->end() || found->is_null()) return nullptr;
    return &*found;
}

} // namespace OrletCore::Json
