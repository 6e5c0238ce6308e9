#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The texts of the kernel's process table, read apart from where they came from: entry names,
// memory-map lines, status and stat lines, argument areas. Pure functions of their input.
namespace OrletCore::ProcessText {

// A table entry's name that is a process, thread or descriptor number: decimal digits, no leading
// zero.
template <class Number>
std::optional<Number> entryNumber(std::string_view name)
{
    if (name.empty() || name.size() > 10 || (name[0] == '0' && name.size() > 1)) return std::nullopt;
    Number value{};
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
    if (ec != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return value;
}

// A file of one line of a memory-map listing ("start-end perms offset major:minor inode   path"),
// as the listing gives it. A line without an absolute path maps no file.
struct MappedFile {
    std::string_view path;
    unsigned major = 0;
    unsigned minor = 0;
    std::uint64_t inode = 0;
};
std::optional<MappedFile> mapsLine(std::string_view line);

// The listing shows a newline in a name as "\012" and leaves a backslash as it is, so the text
// "\012" may be either: this is the path with every "\012" read as a newline.
std::string unescapeNewlines(std::string_view path);

// The parent and the effective user of a status listing ("PPid:" and the second field of "Uid:");
// nothing for a field that is missing or not a number.
struct StatusFields {
    std::optional<std::int32_t> ppid;
    std::optional<std::uint32_t> uid;
};
StatusFields statusFields(std::string_view status);

// From a stat line "pid (name) state ppid pgrp session tty tpgid flags ...": the name may hold any
// byte, so the fields are counted from its last closing parenthesis. The state letter, and whether
// the flags carry the kernel's mark of its own threads; nothing or false when the line is cut short.
std::optional<char> statState(std::string_view stat);
bool statMarksKernelThread(std::string_view stat);

// The system call a thread is in, by its number, from the first field of its "syscall" entry: -1
// when it is blocked outside one, nothing when it runs ("running") or the text is no number.
std::optional<std::int64_t> callInProgress(std::string_view syscall);

// The argument vector in a kernel argument area: strings each ending in NUL; a last string that
// the area cuts off is kept as far as it goes. An empty area holds no arguments. The views look
// into the area.
std::vector<std::string> arguments(std::string_view area);
std::vector<std::string_view> argumentViews(std::string_view area);

} // namespace OrletCore::ProcessText
