#include "OrletCore/scanning/FileKind.hpp"

#include "OrletCore/support/Json.hpp"
#include "OrletCore/support/Text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace OrletCore::FileKinds {
namespace {

constexpr std::size_t maxExtensionCharacters = 12;
constexpr std::size_t maxPackageExtensionCharacters = 13; // the longest package extension

struct KindList {
    FileKind kind;
    std::initializer_list<std::string_view> extensions;
};

const std::unordered_map<std::string_view, FileKind>& byExtension()
{
    static const auto table = [] {
        const KindList lists[] = {
            {FileKind::video, {"mp4", "mov", "m4v", "mkv", "avi", "wmv", "flv", "webm", "mpg", "mpeg", "mts", "m2ts",
                               "3gp", "braw", "r3d", "mxf", "insv", "lrv"}},
            {FileKind::diskImage, {"dmg", "iso", "img", "sparseimage", "sparsebundle", "toast", "cdr"}},
            {FileKind::archive,
             {"zip", "tar", "gz", "tgz", "bz2", "xz", "7z", "rar", "zst", "lz4", "xip", "pkg", "mpkg"}},
            {FileKind::document, {"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "pages", "numbers", "key",
                                  "txt", "rtf", "rtfd", "md", "csv", "epub", "psd", "ai", "sketch", "fig"}},
            {FileKind::application, {"app", "ipa", "apk", "exe", "appex"}},
            {FileKind::virtualMachine, {"vmdk", "qcow2", "utm", "vdi", "vhd", "vhdx", "pvm", "vmwarevm", "hdd"}},
        };
        std::unordered_map<std::string_view, FileKind> map;
        for (const auto& list : lists)
            for (const auto extension : list.extensions) map.emplace(extension, list.kind);
        return map;
    }();
    return table;
}

const std::unordered_set<std::string_view>& packageExtensions()
{
    static const std::unordered_set<std::string_view> set = {
        "app",       "appex",     "framework", "bundle",      "plugin",     "kext",     "xpc",
        "photoslibrary", "photolibrary", "musiclibrary", "tvlibrary", "imovielibrary", "fcpbundle",
        "logicx",    "band",      "rtfd",      "pages",       "numbers",    "key",      "sparsebundle",
        "utm",       "pvm",       "vmwarevm",  "xcarchive",   "xcodeproj",  "xcworkspace", "playground",
        "docset",    "mlmodelc",  "scptd",     "wdgt",        "pkg",        "mpkg",
    };
    return set;
}

// Up to eight bytes of an extension, lowercased, packed into one number, first byte lowest.
constexpr std::size_t packedBytes = 8;

std::uint64_t packLowercased(std::string_view extension)
{
    std::uint64_t packed = 0;
    for (std::size_t k = 0; k < extension.size(); ++k) {
        char c = extension[k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        packed |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * k);
    }
    return packed;
}

// The kinds of the extensions of up to eight bytes, by packed key: a name's kind is found without
// building a string or hashing one, which the walker does for every file. The table is open and
// indexed by a multiple of the key, so a lookup takes a probe or two, where a search of sorted
// keys took seven branches that no processor predicts.
class PackedKinds {
public:
    PackedKinds()
    {
        for (const auto& [extension, kind] : byExtension())
            if (extension.size() <= packedBytes) insert(packLowercased(extension), kind);
    }

    std::optional<FileKind> find(std::uint64_t key) const
    {
        for (std::size_t s = slotOf(key);; s = (s + 1) % slots) {
            if (keys_[s] == key) return kinds_[s];
            if (keys_[s] == 0) return std::nullopt;
        }
    }

private:
    static constexpr std::size_t slots = 256; // well over the extensions, so probes stay short
    static std::size_t slotOf(std::uint64_t key) { return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 56); }

    void insert(std::uint64_t key, FileKind kind)
    {
        std::size_t s = slotOf(key);
        while (keys_[s] != 0 && keys_[s] != key) s = (s + 1) % slots;
        keys_[s] = key;
        kinds_[s] = kind;
    }

    std::array<std::uint64_t, slots> keys_{}; // 0: empty; no extension packs to 0
    std::array<FileKind, slots> kinds_{};
};

const PackedKinds& packedKinds()
{
    static const PackedKinds table;
    return table;
}

// Whether every byte is ASCII and none is a carriage return: then every byte is one character.
bool oneByteCharacters(std::string_view name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\r'; });
}

std::optional<std::string> asciiExtension(std::string_view name, std::size_t maxCharacters)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view rest = name.substr(dot + 1);
    if (rest.empty() || rest.size() > maxCharacters) return std::nullopt;
    std::string lowered(rest);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

std::optional<std::string> unicodeExtension(std::string_view name, std::size_t maxCharacters)
{
    std::size_t afterDot = std::string_view::npos; // offset just past the last full-stop character
    std::size_t index = 0, dotIndex = 0;
    for (std::size_t i = 0; i < name.size(); ++index) {
        const std::size_t end = Text::graphemeEnd(name, i);
        if (end - i == 1 && name[i] == '.') {
            afterDot = end;
            dotIndex = index;
        }
        i = end;
    }
    if (afterDot == std::string_view::npos || dotIndex == 0) return std::nullopt;
    const std::size_t characters = index - dotIndex - 1;
    if (characters == 0 || characters > maxCharacters) return std::nullopt;
    return Text::lowercase(name.substr(afterDot));
}

std::optional<std::string> extension(std::string_view name, std::size_t maxCharacters)
{
    // In ASCII every byte is a character, except that carriage return + line feed is one.
    if (oneByteCharacters(name)) return asciiExtension(name, maxCharacters);
    return unicodeExtension(name, maxCharacters);
}

} // namespace

std::string_view title(FileKind kind)
{
    switch (kind) {
    case FileKind::folder: return "Folders";
    case FileKind::video: return "Video";
    case FileKind::diskImage: return "Disk images";
    case FileKind::archive: return "Archives";
    case FileKind::document: return "Documents";
    case FileKind::application: return "Apps";
    case FileKind::virtualMachine: return "Virtual machines";
    case FileKind::other: break;
    }
    return "Other";
}

nlohmann::json toJson(FileKind kind)
{
    return rawValue(kind);
}

std::optional<FileKind> fromJson(const nlohmann::json& value)
{
    const std::optional<std::uint64_t> raw = Json::readUnsigned(value);
    if (!raw || *raw > rawValue(FileKind::other)) return std::nullopt;
    return fromRaw(static_cast<std::uint8_t>(*raw));
}

std::optional<std::string> pathExtension(std::string_view name)
{
    return extension(name, maxExtensionCharacters);
}

std::optional<FileKind> kindForExtension(std::string_view lowercasedExtension)
{
    const auto& table = byExtension();
    const auto found = table.find(lowercasedExtension);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

bool isPackage(std::string_view name)
{
    if (name.find('.') == std::string_view::npos) return false;
    // Package extensions are matched without the length cap of kinds: "photoslibrary" and
    // "imovielibrary" are thirteen characters long.
    const auto found = extension(name, maxPackageExtensionCharacters);
    return found && packageExtensions().contains(*found);
}

FileKind classify(std::string_view name, bool isFolder, bool isPackage)
{
    if (name == "Docker.raw") return FileKind::virtualMachine;
    if (isFolder && !isPackage) return FileKind::folder;
    const FileKind fallback = isFolder ? FileKind::folder : FileKind::other;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return fallback;
    // The common case, a short extension in a name of one-byte characters, is looked up packed.
    if (const std::string_view rest = name.substr(dot + 1); rest.size() <= packedBytes && oneByteCharacters(name)) {
        if (dot == 0 || rest.empty()) return fallback;
        return packedKinds().find(packLowercased(rest)).value_or(fallback);
    }
    const auto found = pathExtension(name);
    if (!found) return fallback;
    return kindForExtension(*found).value_or(fallback);
}

} // namespace OrletCore::FileKinds
