#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The program's JSON: nlohmann::json values written in one of two fixed forms and read back
// through strict typed readers. Objects keep their keys sorted (byte order), so both forms write
// sorted keys. Dates are ISO 8601 internet date-times in UTC with whole seconds.
namespace OrletCore::Json {

using Date = std::chrono::system_clock::time_point;

// One JSON text; nothing when it is not valid JSON (invalid UTF-8 inside a string included).
std::optional<nlohmann::json> parse(std::string_view text);

// The journal form: compact, no whitespace between tokens, "/" written plainly. Nothing when a
// string holds invalid UTF-8.
std::optional<std::string> writeCompact(const nlohmann::json& value);

// The export form: indented by two spaces, every "/" inside a string written as "\/". Bytes of a
// string that are not UTF-8 are written as U+FFFD, as everywhere names become text for a person.
std::optional<std::string> writePretty(const nlohmann::json& value);

// Writes every "/" inside the string tokens of a serialised JSON text as "\/".
std::string escapeSolidi(std::string_view serialized);

// YYYY-MM-DDTHH:MM:SSZ in UTC; a fraction of a second is dropped (rounded towards the past).
std::string dateText(Date date);

// The internet date-time form without a fraction: YYYY-MM-DDTHH:MM:SS followed by "Z" or by an
// offset "+HH:MM" / "-HH:MM". Nothing for any other text, an impossible date or time, or a date
// outside what a time point holds.
std::optional<Date> parseDate(std::string_view text);

// Typed readers of single values. Each answers nothing for a value of another JSON type.
// An unsigned is a JSON integer of 0 to 2^64 - 1: negative numbers, numbers with a fraction or
// exponent and larger numbers answer nothing. A signed is a JSON integer that fits 64 bits.
std::optional<std::uint64_t> readUnsigned(const nlohmann::json& value);
std::optional<std::int64_t> readSigned(const nlohmann::json& value);
std::optional<std::string> readText(const nlohmann::json& value);
std::optional<bool> readBool(const nlohmann::json& value);
std::optional<Date> readDate(const nlohmann::json& value); // a text in the form of parseDate

// Reads the members of one object by key. A required member must be there, not null, and of its
// type; an optional member that is missing or null reads as absent but, when present, must be of
// its type. Unknown keys are ignored. Any failure marks the whole read failed; the value returned
// by a failed read is a default and must not be used.
//
//     Json::ObjectReader read(value);
//     Thing thing{.name = read.text("name"), .size = read.optionalUnsigned("size")};
//     if (!read.ok()) return std::nullopt;
class ObjectReader {
public:
    explicit ObjectReader(const nlohmann::json& value);

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    // The member at a key, or nullptr when it is missing or null.
    const nlohmann::json* member(std::string_view key) const;

    std::string text(std::string_view key) { return required(key, readText); }
    std::uint64_t unsignedNumber(std::string_view key) { return required(key, readUnsigned); }
    std::int64_t signedNumber(std::string_view key) { return required(key, readSigned); }
    bool boolean(std::string_view key) { return required(key, readBool); }
    Date date(std::string_view key) { return required(key, readDate); }

    std::optional<std::string> optionalText(std::string_view key) { return optionalMember(key, readText); }
    std::optional<std::uint64_t> optionalUnsigned(std::string_view key) { return optionalMember(key, readUnsigned); }
    std::optional<std::int64_t> optionalSigned(std::string_view key) { return optionalMember(key, readSigned); }
    std::optional<bool> optionalBoolean(std::string_view key) { return optionalMember(key, readBool); }
    std::optional<Date> optionalDate(std::string_view key) { return optionalMember(key, readDate); }

    // An enumeration stored by raw name: a text that `fromRawName` (text → optional case) knows.
    template <class FromRawName>
    auto rawName(std::string_view key, FromRawName fromRawName)
    {
        return required(key, rawNameReader(fromRawName));
    }
    template <class FromRawName>
    auto optionalRawName(std::string_view key, FromRawName fromRawName)
    {
        return optionalMember(key, rawNameReader(fromRawName));
    }

    // A nested value read by `decode` (const nlohmann::json& → std::optional<T>), such as a
    // record's fromJson.
    template <class Decode>
    auto object(std::string_view key, Decode decode)
    {
        return required(key, decode);
    }
    template <class Decode>
    auto optionalObject(std::string_view key, Decode decode)
    {
        return optionalMember(key, decode);
    }

    // An array whose every element `decode` reads; one bad element fails the read.
    template <class Decode>
    auto array(std::string_view key, Decode decode)
    {
        using T = typename std::invoke_result_t<Decode, const nlohmann::json&>::value_type;
        std::vector<T> result;
        const nlohmann::json* found = member(key);
        if (found == nullptr || !found->is_array()) {
            fail();
            return result;
        }
        result.reserve(found->size());
        for (const nlohmann::json& element : *found) {
            auto decoded = decode(element);
            if (!decoded) {
                fail();
                return std::vector<T>{};
            }
            result.push_back(std::move(*decoded));
        }
        return result;
    }

private:
    template <class Read>
    using ReadResult = std::invoke_result_t<Read, const nlohmann::json&>;

    template <class Read>
    typename ReadResult<Read>::value_type required(std::string_view key, Read read)
    {
        if (const nlohmann::json* found = member(key)) {
            if (auto value = read(*found)) return std::move(*value);
        }
        fail();
        return {};
    }

    template <class Read>
    ReadResult<Read> optionalMember(std::string_view key, Read read)
    {
        const nlohmann::json* found = member(key);
        if (found == nullptr) return std::nullopt;
        ReadResult<Read> value = read(*found);
        if (!value) fail();
        return value;
    }

    template <class FromRawName>
    static auto rawNameReader(FromRawName fromRawName)
    {
        return [fromRawName](const nlohmann::json& value) -> decltype(fromRawName(std::string_view{})) {
            if (!value.is_string()) return std::nullopt;
            return fromRawName(std::string_view(value.get_ref<const std::string&>()));
        };
    }

    const nlohmann::json* object_;
    bool ok_;
};

// Sets a member only when the value is present: absent optional fields are left out, never null.
template <class T>
void setIfPresent(nlohmann::json& object, std::string_view key, const std::optional<T>& value)
{
    if (value) object[std::string(key)] = *value;
}

} // namespace OrletCore::Json
