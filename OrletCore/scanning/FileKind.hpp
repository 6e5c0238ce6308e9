#pragma once

#include "OrletCore/support/RawTable.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace OrletCore {

// One coarse kind per entry, decided from its name alone and stored as one byte per node.
enum class FileKind : std::uint8_t {
    folder = 0,
    video = 1,
    diskImage = 2,
    archive = 3,
    document = 4,
    application = 5,
    virtualMachine = 6,
    other = 7,
};

namespace FileKinds {

// A kind is stored as its raw number, the case's own value.
inline constexpr RawTable<FileKind, std::uint8_t, 8> table{{{
    {FileKind::folder, 0},
    {FileKind::video, 1},
    {FileKind::diskImage, 2},
    {FileKind::archive, 3},
    {FileKind::document, 4},
    {FileKind::application, 5},
    {FileKind::virtualMachine, 6},
    {FileKind::other, 7},
}}};
static_assert(table.isWellFormed());

inline constexpr auto allCases = table.allCases();

// The case's own value, also for a stray byte cast to a kind.
constexpr std::uint8_t rawValue(FileKind kind) { return static_cast<std::uint8_t>(kind); }

// A kind for 0 to 7, nothing for 8 to 255.
constexpr std::optional<FileKind> fromRaw(std::uint8_t raw) { return table.fromRaw(raw); }

// How every reader of a stored kind byte reads it: a stray byte reads back as `other`.
constexpr FileKind fromStored(std::uint8_t raw) { return fromRaw(raw).value_or(FileKind::other); }

std::string_view title(FileKind kind);

// A kind in JSON is its raw number; reading a number outside 0 to 7, or anything but a whole
// number, gives nothing.
nlohmann::json toJson(FileKind kind);
std::optional<FileKind> fromJson(const nlohmann::json& value);

// The lowercased extension of a name: the text after its last full stop, unless that full stop
// is the first character, or the text is empty or longer than 12 characters.
std::optional<std::string> pathExtension(std::string_view name);

// The name's extension is one of the package extensions (folders the map treats as single items).
bool isPackage(std::string_view name);

FileKind classify(std::string_view name, bool isFolder, bool isPackage);

// The kind for a lowercased extension, if the table has one.
std::optional<FileKind> kindForExtension(std::string_view lowercasedExtension);

} // namespace FileKinds
} // namespace OrletCore
