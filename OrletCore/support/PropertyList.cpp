/*
 * Turns property-list bytes into a tree of plain values and back, with libplist reading and
 * writing the formats. On the way in, the bytes pass a size check, then a scan of their own form,
 * binary or XML, then libplist, and the resulting nodes are copied into values and freed. On the
 * way out, a value is copied into nodes, which libplist writes to a buffer that is copied and
 * released. Dictionaries are kept sorted by key without duplicates, which lookup by binary search
 * and comparison rely on.
 */
#include "OrletCore/support/PropertyList.hpp"

#include "OrletCore/support/Check.hpp"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace OrletCore {
namespace {

constexpr std::string_view binaryMagic = "bplist00";

// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr std::int64_t referenceEpoch = 978'307'200;

// plist_free releases a node with its children, so a Node may hold only the root of a tree; a
// child held by one would be freed twice.
struct NodeDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

// --- Limits, checked before libplist sees the bytes -------------------------------------------
//
// libplist builds a node for every reference of a binary list and recurses once per nesting
// level, so both are bounded here first.

std::uint64_t readBigEndian(std::string_view bytes, std::size_t at, std::size_t width)
{
    // The caller must have checked that the bytes lie inside the view, and width is at most 8 so
    // that nothing is shifted out. The bytes 01 02 give 1, then 1 * 256 + 2 = 258.
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < width; ++k) value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

// The binary form: a header, the objects, a table of object offsets and a 32-byte trailer. Every
// object must lie between the header and the offset table, every reference must name an object,
// no object may contain itself, and the values reached from the top object, counted once per
// reference, must stay within the limits.
bool binaryWithinLimits(std::string_view bytes)
{
    constexpr std::size_t trailerSize = 32;
    if (bytes.size() < binaryMagic.size() + 1 + trailerSize) return false;
    const std::size_t trailer = bytes.size() - trailerSize;
    const auto offsetWidth = static_cast<std::size_t>(static_cast<unsigned char>(bytes[trailer + 6]));
    const auto refWidth = static_cast<std::size_t>(static_cast<unsigned char>(bytes[trailer + 7]));
    const std::uint64_t count = readBigEndian(bytes, trailer + 8, 8);
    const std::uint64_t top = readBigEndian(bytes, trailer + 16, 8);
    const std::uint64_t table = readBigEndian(bytes, trailer + 24, 8);
    if (offsetWidth < 1 || offsetWidth > 8 || refWidth < 1 || refWidth > 8) return false;
    if (count == 0 || top >= count || table < binaryMagic.size() || table > trailer) return false;
    // Divided rather than multiplied, so a huge count cannot overflow. With 30 bytes between table
    // and trailer and offsets of 2 bytes, at most 15 objects pass. This also bounds the vectors
    // sized by the count below.
    if (count > (trailer - table) / offsetWidth) return false;
    const auto objects = static_cast<std::size_t>(count);

    // Where object `i`'s references start and how many it has, and whether it is a text; false for
    // a malformed object, a text holding a NUL among them (libplist stops the process on a key
    // that holds one).
    const auto references = [&](std::size_t i, std::size_t& first, std::size_t& refs, bool& isText) {
        const std::uint64_t offset = readBigEndian(bytes, table + i * offsetWidth, offsetWidth);
        if (offset < binaryMagic.size() || offset >= table) return false;
        std::size_t at = static_cast<std::size_t>(offset);
        const auto marker = static_cast<unsigned char>(bytes[at++]);
        const unsigned type = marker >> 4;
        std::uint64_t length = marker & 0x0F;
        // A low half of 15 means that the real length follows: 5F 10 14 is a text whose length
        // takes one byte (2 to the power 0) and is 0x14, or 20. The subtraction table - at cannot
        // wrap, since at never passes the table.
        if (type >= 0x4 && type != 0x8 && length == 0x0F) { // the length follows as an integer
            if (at >= table) return false;
            const auto lengthMarker = static_cast<unsigned char>(bytes[at++]);
            const std::size_t width = std::size_t{1} << (lengthMarker & 0x0F);
            if ((lengthMarker >> 4) != 0x1 || width > 8 || table - at < width) return false;
            length = readBigEndian(bytes, at, width);
            at += width;
        }
        std::uint64_t payload = 0;
        refs = 0;
        switch (type) {
        case 0x0: if (length != 0x0 && length != 0x8 && length != 0x9 && length != 0xF) return false; break;
        case 0x1: if (length > 4) return false; payload = std::uint64_t{1} << length; break;
        case 0x2: if (length != 2 && length != 3) return false; payload = std::uint64_t{1} << length; break;
        case 0x3: if (length != 3) return false; payload = 8; break;
        case 0x4:
        case 0x5: payload = length; break;
        // Compared before doubling, as a length near the top of 64 bits would wrap to a small
        // payload and pass the check below.
        case 0x6: if (length > (table - at) / 2) return false; payload = length * 2; break;
        case 0x8: payload = length + 1; break;
        // The length is capped at the table offset so that doubling it for a dictionary cannot
        // overflow. A capped length is still refused below, since fewer bytes than that are left
        // for the references.
        case 0xA: refs = static_cast<std::size_t>(std::min<std::uint64_t>(length, table)); break;
        case 0xD: refs = static_cast<std::size_t>(std::min<std::uint64_t>(length, table) * 2); break;
        default: return false;
        }
        if (refs != 0) {
            if (refs > (table - at) / refWidth) return false;
            payload = refs * refWidth;
        }
        if (payload > table - at) return false;
        isText = type == 0x5 || type == 0x6;
        if (type == 0x5 && bytes.substr(at, payload).find('\0') != std::string_view::npos) return false;
        // Two-byte units are tested in pairs, because one zero byte is ordinary here: the letter A
        // is stored as 00 41.
        if (type == 0x6)
            for (std::size_t k = 0; k < payload; k += 2)
                if (bytes[at + k] == '\0' && bytes[at + k + 1] == '\0') return false;
        first = at;
        return true;
    };

    // Depth-first from the top object, each object's value count worked out once.
    enum : std::uint8_t { unseen, open, done };
    // An object is open while its frame is on the stack and done once its count is known, so
    // meeting an open one means a cycle, while a done one is merely shared.
    std::vector<std::uint8_t> state(objects, unseen);
    // Keeping the count lets shared objects be charged for each reference without being walked
    // again. A text counts 1; an array of ten references to it counts 11; an array of ten
    // references to that one counts 1 + 10 * 11 = 111.
    std::vector<std::uint64_t> values(objects, 0);
    std::vector<std::uint8_t> isText(objects, 0);
    // next is the index of the reference to follow next, keys is how many of the first references
    // are dictionary keys, and values starts at 1 for the object itself and grows as children
    // finish.
    struct Frame {
        std::size_t object, first, refs, keys, next;
        std::uint64_t values;
    };
    std::vector<Frame> stack;
    const auto enter = [&](std::size_t i) {
        Frame frame{i, 0, 0, 0, 0, 1};
        bool text = false;
        if (!references(i, frame.first, frame.refs, text)) return false;
        isText[i] = text;
        const auto marker = static_cast<unsigned char>(bytes[readBigEndian(bytes, table + i * offsetWidth, offsetWidth)]);
        if ((marker >> 4) == 0xD) frame.keys = frame.refs / 2; // a dictionary's keys come first
        state[i] = open;
        stack.push_back(frame);
        return stack.size() <= PropertyList::maxDepth;
    };
    if (!enter(static_cast<std::size_t>(top))) return false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        // Its references are used up, so the object's count is final: it is stored for later
        // references and added to the parent now on top of the stack. An object without references
        // gets here at once, with a count of 1.
        if (frame.next == frame.refs) {
            values[frame.object] = frame.values;
            state[frame.object] = done;
            const std::uint64_t total = frame.values;
            stack.pop_back();
            if (stack.empty()) return total <= PropertyList::maxValues;
            stack.back().values += total;
            if (stack.back().values > PropertyList::maxValues) return false;
            continue;
        }
        const std::uint64_t child = readBigEndian(bytes, frame.first + frame.next * refWidth, refWidth);
        const bool isKey = frame.next < frame.keys;
        ++frame.next;
        if (child >= count) return false;
        const auto c = static_cast<std::size_t>(child);
        if (state[c] == open) return false; // an object inside itself
        if (state[c] == done) {
            if (isKey && !isText[c]) return false;
            frame.values += values[c];
            if (frame.values > PropertyList::maxValues) return false;
            continue;
        }
        if (!enter(c)) return false; // `frame` may dangle from here on
        if (isKey && !isText[c]) return false;
    }
    return false;
}

// The XML form: elements must nest properly; comments, processing instructions and character
// sections are passed over, and a document type with an internal subset (where entities would be
// declared) is refused.
bool xmlWithinLimits(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos) return false;
    // A character reference to NUL ("&#0;", "&#x00;"): libplist stops the process on a key that
    // holds one.
    for (std::size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2)) {
        std::size_t k = at + 2;
        if (k < text.size() && (text[k] == 'x' || text[k] == 'X')) ++k;
        while (k < text.size() && text[k] == '0') ++k;
        // The character before the semicolon must be a zero, so "&#x;" is left to libplist while
        // "&#x00;" is refused; "&#10;" stops at the 1 and passes.
        if (k < text.size() && text[k] == ';' && text[k - 1] == '0') return false;
    }
    std::vector<std::string_view> open;
    std::size_t values = 0;
    const auto isNameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == ':' || c == '.';
    };
    const auto skipPast = [&](std::size_t& i, std::string_view end) {
        const std::size_t found = text.find(end, i);
        if (found == std::string_view::npos) return false;
        i = found + end.size();
        return true;
    };
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            i += 4;
            if (!skipPast(i, "-->")) return false;
        } else if (rest.starts_with("<![CDATA[")) {
            i += 9;
            if (!skipPast(i, "]]>")) return false;
        } else if (rest.starts_with("<?")) {
            i += 2;
            if (!skipPast(i, "?>")) return false;
        } else if (rest.starts_with("<!")) {
            const std::size_t end = text.find('>', i);
            if (end == std::string_view::npos || text.substr(i, end - i).find('[') != std::string_view::npos)
                return false;
            i = end + 1;
        } else if (rest.starts_with("</")) {
            std::size_t end = i + 2;
            while (end < text.size() && isNameChar(text[end])) ++end;
            const std::string_view name = text.substr(i + 2, end - i - 2);
            while (end < text.size() && (text[end] == ' ' || text[end] == '\t' || text[end] == '\n' || text[end] == '\r'))
                ++end;
            // The closing name must match the innermost open element: in "<a><b></a>" the top is
            // b, so the text is refused. An end tag with nothing open is refused too.
            if (end >= text.size() || text[end] != '>' || open.empty() || open.back() != name) return false;
            open.pop_back();
            i = end + 1;
        } else {
            std::size_t end = i + 1;
            while (end < text.size() && isNameChar(text[end])) ++end;
            const std::string_view name = text.substr(i + 1, end - i - 1);
            if (name.empty()) return false;
            // A ">" between quotes belongs to the attribute value and must not end the tag; the
            // quote character is remembered so that the other kind may appear inside.
            char quote = 0;
            for (; end < text.size(); ++end) {
                const char c = text[end];
                if (quote != 0) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (end >= text.size()) return false;
            if (++values > PropertyList::maxValues + 1) return false; // the root element besides
            // An element such as "<true/>" closes itself: it counts as a value but is never waited
            // for on the stack.
            if (text[end - 1] != '/') {
                open.push_back(name);
                if (open.size() > PropertyList::maxDepth + 1) return false;
            }
            i = end + 1;
        }
    }
    return open.empty();
}

// --- Conversion between libplist's nodes and values -------------------------------------------

std::optional<PropertyList> fromNode(plist_t node, std::size_t depth)
{
    // The top node has depth 0 and each dictionary or array adds one. A failure further down is
    // handed up, so the result is a whole tree or nothing, never a part of one.
    if (depth > PropertyList::maxDepth + 1) return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        std::vector<PropertyList::Entry> entries;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (iter == nullptr) return std::nullopt;
        // A failed entry is remembered rather than returned at once, because the iterator must be
        // freed on both paths.
        bool ok = true;
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            // A null value marks the end of the dictionary. The value still belongs to the
            // dictionary, whereas the key is a copy that has to be freed here in each round.
            if (value == nullptr) {
                std::free(key);
                break;
            }
            auto converted = key != nullptr ? fromNode(value, depth + 1) : std::nullopt;
            if (converted) entries.push_back({key, std::move(*converted)});
            std::free(key);
            if (!converted) {
                ok = false;
                break;
            }
        }
        std::free(iter);
        if (!ok) return std::nullopt;
        return PropertyList::dictionary(std::move(entries));
    }
    case PLIST_ARRAY: {
        PropertyList::Array values;
        const std::uint32_t size = plist_array_get_size(node);
        values.reserve(size);
        for (std::uint32_t k = 0; k < size; ++k) {
            auto converted = fromNode(plist_array_get_item(node, k), depth + 1);
            if (!converted) return std::nullopt;
            values.push_back(std::move(*converted));
        }
        return PropertyList::array(std::move(values));
    }
    case PLIST_STRING: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        if (text == nullptr) return std::nullopt;
        return PropertyList(std::string(text, static_cast<std::size_t>(length)));
    }
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PropertyList::boolean(value != 0);
    }
    case PLIST_UINT: {
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return PropertyList::integer(static_cast<std::int64_t>(value)); // negative ones arrive as two's complement
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PropertyList::real(value);
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0, micros = 0;
        plist_get_date_val(node, &seconds, &micros);
        // libplist counts from 2001: 86,400 seconds become 978,307,200 + 86,400 = 978,393,600
        // since 1970. The sum is formed in 64 bits, as the epoch constant has that width.
        const auto since1970 = std::chrono::seconds(referenceEpoch + seconds) + std::chrono::microseconds(micros);
        return PropertyList::date(PropertyList::Date(std::chrono::duration_cast<PropertyList::Date::duration>(since1970)));
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return PropertyList::data(bytes != nullptr ? std::string(bytes, static_cast<std::size_t>(length)) : std::string());
    }
    default: return std::nullopt; // keyed-archive identifiers and the like are not read
    }
}

// Builds the libplist tree for a value by recursion. The caller owns the node returned; the set
// and append calls hand each child to its container, so freeing the root frees it too, and a child
// must not be freed on its own.
plist_t toNode(const PropertyList& value)
{
    switch (value.kind()) {
    case PropertyList::Kind::dictionary: {
        plist_t node = plist_new_dict();
        for (const auto& entry : *value.asDictionary()) plist_dict_set_item(node, entry.key.c_str(), toNode(entry.value));
        return node;
    }
    case PropertyList::Kind::array: {
        plist_t node = plist_new_array();
        for (const auto& item : *value.asArray()) plist_array_append_item(node, toNode(item));
        return node;
    }
    case PropertyList::Kind::string: {
        const std::string& text = *value.asString();
        ORLET_CHECK(text.find('\0') == std::string::npos, "a property-list text holds no NUL");
        return plist_new_string(text.c_str());
    }
    case PropertyList::Kind::boolean: return plist_new_bool(*value.asBoolean() ? 1 : 0);
    case PropertyList::Kind::integer: return plist_new_uint(static_cast<std::uint64_t>(*value.asInteger()));
    case PropertyList::Kind::real: return plist_new_real(*value.asReal());
    case PropertyList::Kind::date: {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(value.asDate()->time_since_epoch());
        const std::int64_t sinceReference = micros.count() - referenceEpoch * 1'000'000;
        std::int64_t seconds = sinceReference / 1'000'000;
        std::int64_t rest = sinceReference % 1'000'000;
        // Division rounds toward zero, but the microseconds must not be negative. 1.5 seconds
        // before 2001 gives -1 and -500,000, which becomes -2 and 500,000: the same instant.
        if (rest < 0) {
            rest += 1'000'000;
            --seconds;
        }
        ORLET_CHECK(seconds >= INT32_MIN && seconds <= INT32_MAX, "a property-list date within 1933 to 2069");
        return plist_new_date(static_cast<std::int32_t>(seconds), static_cast<std::int32_t>(rest));
    }
    case PropertyList::Kind::data: {
        const std::string& bytes = value.asData()->bytes;
        return plist_new_data(bytes.data(), bytes.size());
    }
    }
    return plist_new_dict();
}

} // namespace

PropertyList::PropertyList() : value_(Dictionary{}) {}
PropertyList::PropertyList(std::string text) : value_(std::move(text)) {}
PropertyList::PropertyList(std::string_view text) : value_(std::string(text)) {}
PropertyList::PropertyList(const char* text) : value_(std::string(text)) {}
PropertyList::PropertyList(Value value) : value_(std::move(value)) {}

PropertyList PropertyList::boolean(bool value) { return PropertyList(Value(value)); }
PropertyList PropertyList::integer(std::int64_t value) { return PropertyList(Value(value)); }
PropertyList PropertyList::real(double value) { return PropertyList(Value(value)); }
PropertyList PropertyList::data(std::string bytes) { return PropertyList(Value(Data{std::move(bytes)})); }
PropertyList PropertyList::array(Array values) { return PropertyList(Value(std::move(values))); }

PropertyList PropertyList::date(Date value)
{
    // Rounding down, not toward zero, treats dates before 1970 the same way: 1.5 microseconds
    // before it becomes 2 before it. Two dates within the same microsecond then compare equal.
    return PropertyList(Value(std::chrono::floor<std::chrono::microseconds>(value)));
}

PropertyList PropertyList::dictionary(std::vector<Entry> entries)
{
    // The sort must be stable: equal keys keep their given order, so the removal below leaves the
    // first. From b=1, a=2, b=3 comes a=2, b=1.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    entries.erase(std::unique(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                  entries.end());
    return PropertyList(Value(std::move(entries)));
}

PropertyList::Kind PropertyList::kind() const
{
    // The enumerators of Kind stand in the same order as the alternatives of Value; adding or
    // moving one in only one of the two would give wrong kinds.
    return static_cast<Kind>(value_.index());
}

const PropertyList::Dictionary* PropertyList::asDictionary() const { return std::get_if<Dictionary>(&value_); }
const PropertyList::Array* PropertyList::asArray() const { return std::get_if<Array>(&value_); }
const std::string* PropertyList::asString() const { return std::get_if<std::string>(&value_); }
const PropertyList::Data* PropertyList::asData() const { return std::get_if<Data>(&value_); }

std::optional<bool> PropertyList::asBoolean() const
{
    if (const bool* value = std::get_if<bool>(&value_)) return *value;
    return std::nullopt;
}

std::optional<std::int64_t> PropertyList::asInteger() const
{
    if (const auto* value = std::get_if<std::int64_t>(&value_)) return *value;
    return std::nullopt;
}

std::optional<double> PropertyList::asReal() const
{
    if (const double* value = std::get_if<double>(&value_)) return *value;
    return std::nullopt;
}

std::optional<PropertyList::Date> PropertyList::asDate() const
{
    if (const Date* value = std::get_if<Date>(&value_)) return *value;
    return std::nullopt;
}

const PropertyList* PropertyList::find(std::string_view key) const
{
    const Dictionary* entries = asDictionary();
    if (entries == nullptr) return nullptr;
    // The search needs the order that dictionary sets up. It stops at the first key not less than
    // the one sought, which may be a greater key or the end, so equality is tested afterwards.
    const auto found = std::lower_bound(entries->begin(), entries->end(), key,
                                        [](const Entry& entry, std::string_view k) { return entry.key < k; });
    return found != entries->end() && found->key == key ? &found->value : nullptr;
}

const std::string* PropertyList::stringAt(std::string_view key) const
{
    const PropertyList* value = find(key);
    return value != nullptr ? value->asString() : nullptr;
}

std::optional<PropertyList> PropertyList::parse(std::string_view bytes)
{
    // Besides refusing large input, this keeps the size within the 32 bits that libplist takes.
    if (bytes.size() > maxFileBytes) return std::nullopt;
    const bool binary = bytes.starts_with(binaryMagic);
    if (binary ? !binaryWithinLimits(bytes) : !xmlWithinLimits(bytes)) return std::nullopt;

    plist_t raw = nullptr;
    const auto length = static_cast<std::uint32_t>(bytes.size());
    if (binary) plist_from_bin(bytes.data(), length, &raw);
    else plist_from_xml(bytes.data(), length, &raw);
    // Owned at once, so the tree is freed on each way out; fromNode has copied what it needs by
    // then.
    const Node node(raw);
    if (!node) return std::nullopt;
    return fromNode(node.get(), 0);
}

std::string PropertyList::serialized(Format format) const
{
    const Node node(toNode(*this));
    char* out = nullptr;
    std::uint32_t length = 0;
    if (format == Format::xml) plist_to_xml(node.get(), &out, &length);
    else plist_to_bin(node.get(), &out, &length);
    // The buffer comes from libplist and is copied before it is released with the function that
    // matches the format. If nothing was written, the result is an empty string.
    std::string result = out != nullptr ? std::string(out, length) : std::string();
    if (format == Format::xml) plist_to_xml_free(out);
    else plist_to_bin_free(out);
    return result;
}

bool operator==(const PropertyList& a, const PropertyList& b)
{
    // The kinds must match as well as the contents: the integer 1 differs from the real 1.0, and a
    // real that is NaN differs even from itself.
    return a.value_ == b.value_;
}

} // namespace OrletCore
