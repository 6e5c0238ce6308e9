/*
 * Parses texts of the process table through string views and reads no file itself. nextField cuts
 * one field off the front of a view and moves the view on, and parseNumber accepts a text only
 * when all of it is a number; mapsLine, statMarksKernelThread and callInProgress are built from
 * these two. The results of mapsLine and argumentViews point into the caller's text, which must
 * outlive them, while unescapeNewlines and arguments return copies.
 */
#include "OrletCore/safety/ProcessText.hpp"

namespace OrletCore::ProcessText {
namespace {

// Every single space ends a field, so two in a row give an empty field between them. Without a
// space the whole rest is the field and nothing remains; further calls then give empty fields,
// which parseNumber turns down.
std::string_view nextField(std::string_view& rest)
{
    const std::size_t space = rest.find(' ');
    const std::string_view field = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    return field;
}

// from_chars stops at the first character that does not fit and still reports success, so the end
// is compared too: "12x" is refused, though value may already hold 12. A number too large for the
// type is refused by its error code.
template <class Number>
bool parseNumber(std::string_view text, Number& value, int base = 10)
{
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

std::optional<MappedFile> mapsLine(std::string_view line)
{
    std::string_view rest = line;
    nextField(rest); // address range
    nextField(rest); // permissions
    nextField(rest); // offset
    const std::string_view device = nextField(rest);
    const std::string_view inode = nextField(rest);
    // The padding before the path varies in width, so it is skipped as a run. The path is not cut
    // with nextField because it may hold spaces itself.
    const std::size_t pathStart = rest.find_first_not_of(' ');
    if (pathStart == std::string_view::npos || rest[pathStart] != '/') return std::nullopt;

    const std::size_t colon = device.find(':');
    MappedFile file{rest.substr(pathStart)};
    // The device numbers are hexadecimal and the inode is decimal: "fd:01" gives major 253 and
    // minor 1.
    if (colon == std::string_view::npos || !parseNumber(device.substr(0, colon), file.major, 16) ||
        !parseNumber(device.substr(colon + 1), file.minor, 16) || !parseNumber(inode, file.inode))
        return std::nullopt;
    return file;
}

std::string unescapeNewlines(std::string_view path)
{
    std::string result;
    result.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Near the end substr returns fewer than four characters, so a cut-off escape is copied as
        // it stands. After a match, the 3 added here and the loop's own step pass all four.
        if (path.substr(i, 4) == "\\012") {
            result.push_back('\n');
            i += 3;
        } else {
            result.push_back(path[i]);
        }
    }
    return result;
}

StatusFields statusFields(std::string_view text)
{
    StatusFields fields;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        std::string_view value = line.substr(colon + 1);
        // Unlike nextField this takes a run of spaces and tabs as one separator: from
        // "\t1000\t1001" the first call gives 1000 and the second 1001.
        const auto field = [&value]() {
            const std::size_t start = value.find_first_not_of(" \t");
            if (start == std::string_view::npos) return std::string_view{};
            value.remove_prefix(start);
            const std::size_t end = value.find_first_of(" \t");
            const std::string_view f = value.substr(0, end);
            value = end == std::string_view::npos ? std::string_view{} : value.substr(end);
            return f;
        };
        if (key == "PPid") {
            std::int32_t n = 0;
            if (parseNumber(field(), n)) fields.ppid = n;
        } else if (key == "Uid") {
            field(); // real
            std::uint32_t n = 0;
            if (parseNumber(field(), n)) fields.uid = n;
        }
    }
    return fields;
}

std::optional<char> statState(std::string_view stat)
{
    const std::size_t close = stat.rfind(')');
    // The letter stands after the parenthesis and one space. In "7 (a) b) S 1" the last
    // parenthesis is at 7, so index 9 gives S; counting from the first one would give b.
    if (close == std::string_view::npos || close + 2 >= stat.size()) return std::nullopt;
    return stat[close + 2];
}

bool statMarksKernelThread(std::string_view stat)
{
    constexpr std::uint64_t kernelThreadFlag = 0x00200000;
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos) return false;
    std::string_view rest = stat.substr(close + 1);
    nextField(rest); // the space after the name
    // Passes state, ppid, pgrp, session, tty and tpgid, which leaves the flags next.
    for (int field = 0; field < 6; ++field) nextField(rest);
    std::uint64_t flags = 0;
    return parseNumber(nextField(rest), flags) && (flags & kernelThreadFlag) != 0;
}

std::optional<std::int64_t> callInProgress(std::string_view syscall)
{
    std::string_view rest = syscall;
    std::string_view field = nextField(rest);
    // When the entry is a single field, the line's newline is still attached and would make
    // parseNumber refuse a number.
    if (field.ends_with('\n')) field.remove_suffix(1);
    std::int64_t call = 0;
    if (!parseNumber(field, call)) return std::nullopt;
    return call;
}

std::vector<std::string_view> argumentViews(std::string_view area)
{
    std::vector<std::string_view> arguments;
    std::size_t position = 0;
    while (position < area.size()) {
        const std::size_t nul = area.find('\0', position);
        const std::size_t end = nul == std::string_view::npos ? area.size() : nul;
        arguments.push_back(area.substr(position, end - position));
        // A NUL at the very end starts no further argument, while two in a row give an empty one:
        // "a", NUL, NUL, "b" gives three arguments.
        position = end + 1;
    }
    return arguments;
}

std::vector<std::string> arguments(std::string_view area)
{
    const std::vector<std::string_view> views = argumentViews(area);
    return {views.begin(), views.end()};
}

} // namespace OrletCore::ProcessText
