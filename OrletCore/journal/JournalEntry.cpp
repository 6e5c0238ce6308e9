/*
 * Converts journal entries to JSON and back, and builds the entry that records the outcome of an
 * earlier one. Reading is driven by parser events: a line reader writes each value straight into
 * the entry and keeps a state for each known key, and complete() then decides whether the result
 * counts. Until that answer the entry may be half filled, so it is returned only afterwards. The
 * quick parser and the general JSON parser feed the same reader, so both follow the same rules for
 * fields.
 */
#include "OrletCore/journal/JournalEntry.hpp"

#include "OrletCore/journal/QuickLineParser.hpp"
#include "OrletCore/platform/FileTimes.hpp"
#include "OrletCore/platform/Uuid.hpp"
#include "OrletCore/support/Json.hpp"
#include "OrletCore/support/RawTable.hpp"

#include <array>
#include <cstddef>
#include <limits>
#include <string_view>

#ifndef ORLET_APP_VERSION
#define ORLET_APP_VERSION ""
#endif

namespace OrletCore {

namespace {

// Stands for any value, to count the fields an aggregate is built from.
struct AnyField {
    // Needs no body, because the conversion is named only inside a requires expression, which is
    // never evaluated.
    template <class T>
    operator T() const;
};

// The number of fields of the aggregate `Record`: the most values it can be built from.
template <class Record, class... Fields>
constexpr std::size_t fieldCountOf()
{
    // Offers one more value at each step until the braces no longer compile. A record of three
    // fields takes one, two and three values but not four, so the answer is 3.
    if constexpr (requires { Record{Fields{}..., AnyField{}}; }) return fieldCountOf<Record, Fields..., AnyField>();
    else return sizeof...(Fields);
}

// Reads an entry straight from the parser's events, without building a document first: every
// line of the journal passes through here once, when the store first reads the file and then as
// it reads the lines added since, so this is the path that decides how fast a long journal opens.
// It answers as a lookup by key in the parsed object would: a key written twice counts with its
// last value.
class LineReader {
public:
    // Holds a reference and fills the entry as events arrive, so the entry must outlive the
    // reader.
    explicit LineReader(JournalEntry& entry)
        : entry_(entry)
    {
    }

    // True when the text held one object whose members all read well and whose required
    // members were all there.
    bool complete() const
    {
        // Text such as [1] is valid JSON but opens no object at depth 0, so it is refused here.
        if (!sawObject_) return false;
        for (std::size_t i = 0; i < fieldCount; ++i) {
            const State state = states_[i];
            // A bad member refuses the entry even when it is optional: "bytes":"12" fails, while a
            // null or absent "bytes" does not.
            if (state == State::bad) return false;
            if (isRequired(static_cast<Field>(i)) && state != State::ok) return false;
        }
        return true;
    }

    // Parser events. Only members of the top object, and of a `trashedIdentity` object directly
    // in it, are read; everything deeper belongs to keys we do not know, or makes a member bad.
    bool null()
    {
        if (depth_ == 1) {
            setNull(field_);
        } else if (inIdentity() && identityField_ != IdentityField::unknown) {
            // The other identity members are required, so their null state is enough to spoil the
            // identity. A birth time may be null, and a number from an earlier copy of the key
            // must not survive it.
            if (identityField_ == IdentityField::birthNanos) entry_.trashedIdentity->birthNanos.reset();
            identityStates_[identityIndex()] = State::null;
        }
        return true;
    }

    bool boolean(bool value)
    {
        if (depth_ == 1) {
            // No top member holds a boolean, so true or false under a known key spoils the entry.
            markBad(field_);
        } else if (inIdentity()) {
            if (identityField_ == IdentityField::isDirectory) {
                entry_.trashedIdentity->isDirectory = value;
                identityStates_[identityIndex()] = State::ok;
            } else {
                markIdentityBad();
            }
        }
        return true;
    }

    bool number_integer(nlohmann::json::number_integer_t value)
    {
        // The parser gives non-negative integers as unsigned; only "-0" arrives here as zero.
        if (value >= 0) return number_unsigned(static_cast<std::uint64_t>(value));
        if (depth_ == 1) {
            markBad(field_);
        } else if (inIdentity()) {
            // Only a birth time can lie before 1970.
            if (identityField_ == IdentityField::birthNanos) {
                entry_.trashedIdentity->birthNanos = value;
                identityStates_[identityIndex()] = State::ok;
            } else {
                markIdentityBad();
            }
        }
        return true;
    }

    bool number_unsigned(nlohmann::json::number_unsigned_t value)
    {
        if (depth_ == 1) {
            if (field_ == Field::bytes) {
                entry_.bytes = value;
                set(field_, State::ok);
            } else {
                markBad(field_);
            }
        } else if (inIdentity()) {
            auto& identity = *entry_.trashedIdentity;
            switch (identityField_) {
            case IdentityField::device: identity.device = value; break;
            case IdentityField::inode: identity.inode = value; break;
            case IdentityField::size: identity.size = value; break;
            case IdentityField::birthNanos:
                // The target is signed, so a value above 9223372036854775807 would turn negative
                // in the cast. The early return keeps the `ok` after the switch from replacing the
                // bad state.
                if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                    markIdentityBad();
                    return true;
                }
                identity.birthNanos = static_cast<std::int64_t>(value);
                break;
            case IdentityField::isDirectory:
            case IdentityField::unknown: markIdentityBad(); return true;
            }
            identityStates_[identityIndex()] = State::ok;
        }
        return true;
    }

    bool number_float(nlohmann::json::number_float_t, const std::string&)
    {
        // No known member takes a floating-point number, so even 1.0 for "bytes" is bad. The JSON
        // library also reports integers too large for 64 bits through this event.
        if (depth_ == 1) markBad(field_);
        else if (inIdentity()) markIdentityBad();
        return true;
    }

    bool string(std::string& value)
    {
        if (depth_ == 1) readString(value);
        else if (inIdentity()) markIdentityBad();
        return true;
    }

    // The parser's event interface requires this handler, but JSON text has no binary values.
    bool binary(nlohmann::json::binary_t&) { return true; }

    bool start_object(std::size_t)
    {
        if (depth_ == 0) {
            sawObject_ = true;
        } else if (depth_ == 1 && field_ == Field::trashedIdentity) {
            // A new value and cleared states remove what an earlier object under the same key
            // left, so a repeated "trashedIdentity" is judged by its last copy alone.
            entry_.trashedIdentity = JournalEntry::TrashedIdentity{};
            identityStates_.fill(State::missing);
            // depth_ is still 1 here and grows below, so this is 2, the depth at which the
            // identity's own members arrive.
            identityDepth_ = depth_ + 1;
        } else if (depth_ == 1) {
            markBad(field_);
        } else if (inIdentity()) {
            markIdentityBad();
        }
        // Raised last, because the tests above need the depth of the container that holds the new
        // object.
        ++depth_;
        return true;
    }

    bool end_object()
    {
        // Compared before depth_ drops, while it still counts the closing object. An object nested
        // in the identity closes at depth 3 and does not end it.
        if (identityDepth_ != 0 && depth_ == identityDepth_) {
            identityDepth_ = 0;
            bool whole = true;
            for (std::size_t i = 0; i < identityStates_.size(); ++i) {
                const State state = identityStates_[i];
                // Required members must be `ok`; the birth time may also be missing or null, but
                // not bad.
                whole = whole && (state == State::ok || (!isRequired(static_cast<IdentityField>(i)) && state != State::bad));
            }
            set(Field::trashedIdentity, whole ? State::ok : State::bad);
        }
        --depth_;
        return true;
    }

    bool start_array(std::size_t)
    {
        if (depth_ == 1) markBad(field_);
        else if (inIdentity()) markIdentityBad();
        // The elements arrive one level deeper, where they match neither test and are ignored. The
        // member that holds the array is already marked bad.
        ++depth_;
        return true;
    }

    bool end_array()
    {
        --depth_;
        return true;
    }

    bool key(std::string& name)
    {
        // Keys at other depths change neither name, so a key inside an unknown object cannot pass
        // for a member of the entry.
        if (depth_ == 1) field_ = fieldNamed(name);
        else if (inIdentity()) identityField_ = identityFieldNamed(name);
        return true;
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&)
    {
        // Makes sax_parse return false instead of throwing, and fromJsonText then gives nothing.
        return false;
    }

private:
    // A case's number is also its index in fieldNames and states_, so both lists must keep the
    // same order. The assertions below compare only the counts and would not notice two swapped
    // names. `unknown` stays last, so that its number equals the count of real fields.
    enum class Field : std::uint8_t {
        id, sessionID, time, module, title, originalPath, originalParentRealPath, approvedRealPath, root, bytes,
        mode, trashPath, trashedIdentity, result, reason, note, refersTo, appVersion, unknown,
    };
    static constexpr std::size_t fieldCount = static_cast<std::size_t>(Field::unknown);
    static constexpr auto fieldNames = std::to_array<std::string_view>({
        "id", "sessionID", "time", "module", "title", "originalPath", "originalParentRealPath", "approvedRealPath",
        "root", "bytes", "mode", "trashPath", "trashedIdentity", "result", "reason", "note", "refersTo",
        "appVersion",
    });

    enum class IdentityField : std::uint8_t { device, inode, size, isDirectory, birthNanos, unknown };
    static constexpr std::size_t identityFieldCount = static_cast<std::size_t>(IdentityField::unknown);
    static constexpr auto identityFieldNames = std::to_array<std::string_view>({
        "device", "inode", "size", "isDirectory", "birthNanos",
    });

    // A field of the record that this reader does not know would never be read back: each field
    // has its case and its name.
    static_assert(fieldCountOf<JournalEntry>() == fieldCount && fieldNames.size() == fieldCount,
                  "every field of JournalEntry needs its case in Field and its name in fieldNames");
    static_assert(fieldCountOf<JournalEntry::TrashedIdentity>() == identityFieldCount &&
                      identityFieldNames.size() == identityFieldCount,
                  "every field of TrashedIdentity needs its case in IdentityField and its name in identityFieldNames");

    // missing: never seen; null: last written as null; ok: last value read well; bad: last value
    // of the wrong type or not a known name.
    enum class State : std::uint8_t { missing, null, ok, bad };

    static bool isRequired(Field field)
    {
        // A field not listed here is optional, so a new required field must be added to these
        // cases.
        switch (field) {
        case Field::id:
        case Field::sessionID:
        case Field::time:
        case Field::module:
        case Field::title:
        case Field::originalPath:
        case Field::root:
        case Field::mode:
        case Field::result:
        case Field::appVersion: return true;
        default: return false;
        }
    }

    static bool isRequired(IdentityField field) { return field != IdentityField::birthNanos; }

    static Field fieldNamed(std::string_view name)
    {
        for (std::size_t i = 0; i < fieldCount; ++i)
            if (fieldNames[i] == name) return static_cast<Field>(i);
        return Field::unknown;
    }

    static IdentityField identityFieldNamed(std::string_view name)
    {
        for (std::size_t i = 0; i < identityFieldNames.size(); ++i)
            if (identityFieldNames[i] == name) return static_cast<IdentityField>(i);
        return IdentityField::unknown;
    }

    // The test against 0 matters at the top level: for a bare value such as 5 both depths are 0,
    // and without it the handlers would reach into an identity that was never created.
    bool inIdentity() const { return identityDepth_ != 0 && depth_ == identityDepth_; }
    // Valid only for a known identity field: `unknown` is 5, one past the end of the five states.
    std::size_t identityIndex() const { return static_cast<std::size_t>(identityField_); }

    void set(Field field, State state)
    {
        // `unknown` would index one past the end of states_. Skipping it also lets an entry with
        // extra keys still read well.
        if (field != Field::unknown) states_[static_cast<std::size_t>(field)] = state;
    }
    void markBad(Field field) { set(field, State::bad); }

    void markIdentityBad()
    {
        if (identityField_ != IdentityField::unknown) identityStates_[identityIndex()] = State::bad;
    }

    void setNull(Field field)
    {
        // Clearing matters when a key is repeated: "note":"a" followed by "note":null must end
        // without a note. Required fields have nothing to clear, since their null state already
        // makes complete() fail.
        switch (field) {
        case Field::originalParentRealPath: entry_.originalParentRealPath.reset(); break;
        case Field::approvedRealPath: entry_.approvedRealPath.reset(); break;
        case Field::bytes: entry_.bytes.reset(); break;
        case Field::trashPath: entry_.trashPath.reset(); break;
        case Field::trashedIdentity: entry_.trashedIdentity.reset(); break;
        case Field::reason: entry_.reason.reset(); break;
        case Field::note: entry_.note.reset(); break;
        case Field::refersTo: entry_.refersTo.reset(); break;
        default: break;
        }
        set(field, State::null);
    }

    template <class Value>
    void setIf(Field field, std::optional<Value> value, Value& target)
    {
        // A failed conversion leaves the old value in place, but the bad state refuses the entry
        // unless a later copy of the key reads well.
        if (value) target = *value;
        set(field, value ? State::ok : State::bad);
    }

    void readString(std::string& value)
    {
        const Field field = field_;
        switch (field) {
        case Field::id: entry_.id = std::move(value); break;
        case Field::sessionID: entry_.sessionID = std::move(value); break;
        case Field::title: entry_.title = std::move(value); break;
        case Field::originalPath: entry_.originalPath = std::move(value); break;
        case Field::mode: entry_.mode = std::move(value); break;
        case Field::appVersion: entry_.appVersion = std::move(value); break;
        case Field::originalParentRealPath: entry_.originalParentRealPath = std::move(value); break;
        case Field::approvedRealPath: entry_.approvedRealPath = std::move(value); break;
        case Field::trashPath: entry_.trashPath = std::move(value); break;
        case Field::reason: entry_.reason = std::move(value); break;
        case Field::note: entry_.note = std::move(value); break;
        case Field::refersTo: entry_.refersTo = std::move(value); break;
        // setIf records the state of these four itself. They return at once, because the `ok` at
        // the end would hide a failed conversion.
        case Field::time: setIf(field, Json::parseDate(value), entry_.time); return;
        case Field::module: setIf(field, DeletionModules::fromRawName(value), entry_.module); return;
        case Field::root: setIf(field, AllowedRoots::fromRawName(value), entry_.root); return;
        case Field::result: setIf(field, JournalEntry::resultFromRawName(value), entry_.result); return;
        case Field::bytes:
        case Field::trashedIdentity: markBad(field); return;
        case Field::unknown: return;
        }
        set(field, State::ok);
    }

    JournalEntry& entry_;
    // Value-initialization gives zero, which is State::missing, so a key that never appears needs
    // no further handling.
    std::array<State, fieldCount> states_{};
    std::array<State, identityFieldCount> identityStates_{};
    Field field_ = Field::unknown;
    IdentityField identityField_ = IdentityField::unknown;
    int depth_ = 0;         // containers open around the current event
    int identityDepth_ = 0; // the depth inside an open `trashedIdentity` object, else 0
    bool sawObject_ = false;
};

} // namespace

JournalEntry::TrashedIdentity JournalEntry::TrashedIdentity::of(const FileStamp& stamp, const std::string& path)
{
    // The birth time is looked up by path while the rest comes from the stamp, so `path` must
    // still name the stamped item. A failed lookup leaves the field empty, which the reader
    // accepts.
    const auto birth = platform::birthNanos(path);
    return {stamp.identity.device, stamp.identity.inode, stamp.size, stamp.isDirectory, birth ? *birth : std::nullopt};
}

nlohmann::json JournalEntry::TrashedIdentity::toJson() const
{
    nlohmann::json value = {{"device", device}, {"inode", inode}, {"size", size}, {"isDirectory", isDirectory}};
    Json::setIfPresent(value, "birthNanos", birthNanos);
    return value;
}

const std::string& JournalEntry::currentAppVersion()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::string version = appVersionFrom(ORLET_APP_VERSION);
    return version;
}

std::string JournalEntry::appVersionFrom(std::string_view buildVersion)
{
    return buildVersion.empty() ? std::string("dev") : std::string(buildVersion);
}

namespace {

// These names are stored in the journal. Changing one makes lines that hold the old name
// unreadable, because an unknown result is a bad member.
constexpr RawTable<JournalEntry::Result, std::string_view, 4> results{{{
    {JournalEntry::Result::trashed, "trashed"},
    {JournalEntry::Result::skipped, "skipped"},
    {JournalEntry::Result::restored, "restored"},
    {JournalEntry::Result::restoreFailed, "restoreFailed"},
}}};
static_assert(results.isWellFormed());

} // namespace

std::string_view JournalEntry::rawName(Result result)
{
    return results.raw(result);
}

std::optional<JournalEntry::Result> JournalEntry::resultFromRawName(std::string_view name)
{
    return results.fromRaw(name);
}

JournalEntry JournalEntry::outcomeOf(const JournalEntry& referred, Result result, std::optional<std::string> reason)
{
    // Fields not named here, such as mode and trashedIdentity, take the struct's defaults and not
    // the referred entry's values. The entry has its own id and time, and refersTo links it to the
    // earlier one.
    return JournalEntry{.id = platform::randomUuid(),
                        .sessionID = referred.sessionID,
                        .time = std::chrono::system_clock::now(),
                        .module = referred.module,
                        .title = referred.title,
                        .originalPath = referred.originalPath,
                        .originalParentRealPath = referred.originalParentRealPath,
                        .root = referred.root,
                        .bytes = referred.bytes,
                        .trashPath = referred.trashPath,
                        .result = result,
                        .reason = std::move(reason),
                        .refersTo = referred.id};
}

nlohmann::json JournalEntry::toJson() const
{
    // These ten members are exactly those that isRequired names for an entry; without any one of
    // them the reader would refuse the line.
    nlohmann::json value = {
        {"id", id},
        {"sessionID", sessionID},
        {"time", Json::dateText(time)},
        {"module", DeletionModules::rawName(module)},
        {"title", title},
        {"originalPath", originalPath},
        {"root", AllowedRoots::rawName(root)},
        {"mode", mode},
        {"result", rawName(result)},
        {"appVersion", appVersion},
    };
    Json::setIfPresent(value, "originalParentRealPath", originalParentRealPath);
    Json::setIfPresent(value, "approvedRealPath", approvedRealPath);
    Json::setIfPresent(value, "bytes", bytes);
    Json::setIfPresent(value, "trashPath", trashPath);
    if (trashedIdentity) value["trashedIdentity"] = trashedIdentity->toJson();
    Json::setIfPresent(value, "reason", reason);
    Json::setIfPresent(value, "note", note);
    Json::setIfPresent(value, "refersTo", refersTo);
    return value;
}

std::optional<JournalEntry> JournalEntry::fromJsonText(std::string_view text, Parser parser)
{
    if (parser == Parser::quick) {
        JournalEntry entry;
        LineReader reader(entry);
        if (QuickLineParser(text, reader).parse()) {
            // Once the quick parser accepts the text, an incomplete entry is final, and the
            // general parser is not tried.
            if (!reader.complete()) return std::nullopt;
            return entry;
        }
        // Not a line as this program writes it: start again from scratch.
    }
    // The failed attempt may have left values and states behind, so both the entry and the reader
    // are new.
    JournalEntry entry;
    LineReader reader(entry);
    // The library's parse is strict by default, so anything but white space after the object also
    // gives nothing.
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &reader) || !reader.complete()) return std::nullopt;
    return entry;
}

} // namespace OrletCore
