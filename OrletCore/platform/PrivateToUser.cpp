/*
 * Judges whether a file or folder is under this user's sole control and words the first problem
 * found as a sentence. One entry point examines a path, the other an open descriptor; both share
 * the same checks.
 */
#include "OrletCore/platform/PrivateToUser.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace OrletCore::platform {
namespace {

std::optional<std::string_view> problemOf(const struct stat& info)
{
    // Comes before the mode test because a link's own mode reads as 0777 on Linux.
    if (S_ISLNK(info.st_mode)) return "is a symbolic link";
    if (info.st_uid != ::geteuid()) return "belongs to another user";
    // Mode 0755 passes, while 0775 fails on the group's write bit.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "can be changed by other users";
    return std::nullopt;
}

std::string sentence(std::string_view label, const std::string& path, std::string_view problem)
{
    std::string text(label);
    text += ' ';
    text += path;
    text += ' ';
    text += problem;
    return text;
}

} // namespace

std::optional<std::string> trustProblem(std::string_view label, const std::string& path)
{
    struct stat info{};
    // lstat describes a link itself; stat would follow it and the link would go unnoticed.
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt; // nothing there to trust or not
        return sentence(label, path, "cannot be examined");
    }
    const auto problem = problemOf(info);
    if (!problem) return std::nullopt;
    return sentence(label, path, *problem);
}

std::optional<std::string> trustProblemOfOpen(std::string_view label, const std::string& path, int fd)
{
    struct stat info{};
    if (::fstat(fd, &info) != 0) return sentence(label, path, "cannot be examined");
    const auto problem = problemOf(info);
    if (!problem) return std::nullopt;
    return sentence(label, path, *problem);
}

} // namespace OrletCore::platform
