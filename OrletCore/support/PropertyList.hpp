#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace OrletCore {

// One value of a property list (the key/value files applications and the desktop keep their
// settings in): a dictionary, an array, a text, a boolean, an integer, a real, a date or bytes.
// A plain value, copied and compared like any other; the lists are parsed and serialized in the
// XML and the binary form through libplist. It works on bytes only: a caller reads the file, with
// `platform::readSmallFile` up to `maxFileBytes`, which opens a regular file only (a FIFO, a
// device or a huge file gives nothing at once).
//
// Parsing is built for files that anybody may have placed: more than `maxFileBytes`, and a list
// nested deeper than `maxDepth` or holding more than `maxValues` values (counting every reference
// of a binary list as a value of its own), is refused before libplist sees it, so neither a deep
// nesting nor a small binary file whose values refer to each other many times can exhaust the
// stack or the memory.
class PropertyList {
public:
    enum class Kind { dictionary, array, string, boolean, integer, real, date, data };
    enum class Format { xml, binary };

    struct Entry;
    using Array = std::vector<PropertyList>;
    // Sorted by key bytes; every key once.
    using Dictionary = std::vector<Entry>;
    using Date = std::chrono::system_clock::time_point;
    struct Data {
        std::string bytes;
        friend bool operator==(const Data&, const Data&) = default;
    };

    static constexpr std::size_t maxFileBytes = std::size_t{4} << 20;
    static constexpr std::size_t maxDepth = 128;
    static constexpr std::size_t maxValues = 200'000;

    // An empty dictionary.
    PropertyList();
    // A text.
    PropertyList(std::string text);
    PropertyList(std::string_view text);
    PropertyList(const char* text);

    static PropertyList boolean(bool value);
    static PropertyList integer(std::int64_t value);
    static PropertyList real(double value);
    static PropertyList date(Date value); // to the microsecond; the XML form keeps whole seconds
    static PropertyList data(std::string bytes);
    static PropertyList array(Array values);
    // The entries sorted by key; of a key given twice the first value is kept.
    static PropertyList dictionary(std::vector<Entry> entries);

    Kind kind() const;
    bool isDictionary() const { return kind() == Kind::dictionary; }

    // The value when it is of that kind, else nothing.
    const Dictionary* asDictionary() const;
    const Array* asArray() const;
    const std::string* asString() const;
    std::optional<bool> asBoolean() const;
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asReal() const;
    std::optional<Date> asDate() const;
    const Data* asData() const;

    // The value under `key` when this is a dictionary that holds the key, else nothing.
    const PropertyList* find(std::string_view key) const;
    // The text under `key`: nothing when this is no dictionary, the key is missing or its value
    // is not a text.
    const std::string* stringAt(std::string_view key) const;

    // Parses the XML or the binary form. Nothing for anything else, for a malformed list and for
    // one beyond the limits above.
    static std::optional<PropertyList> parse(std::string_view bytes);

    // The list in the given form (XML with its declaration and doctype, or "bplist00").
    std::string serialized(Format format) const;

    friend bool operator==(const PropertyList&, const PropertyList&);

private:
    using Value = std::variant<Dictionary, Array, std::string, bool, std::int64_t, double, Date, Data>;
    explicit PropertyList(Value value);

    Value value_;
};

struct PropertyList::Entry {
    std::string key;
    PropertyList value;
    friend bool operator==(const Entry&, const Entry&) = default;
};

} // namespace OrletCore
