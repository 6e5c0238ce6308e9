/*
 * Splits and joins paths as text, without asking the disk; parent and lastComponent trim first, so
 * "/a/b/" acts like "/a/b".
 */
#include "OrletCore/paths/PathComponents.hpp"

namespace OrletCore::PathComponents {

std::string_view trimmed(std::string_view path)
{
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    return path;
}

std::string parent(std::string_view path)
{
    path = trimmed(path);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    // Trimmed again for doubled slashes: "/a//b" is cut to "/a/", then "/a".
    return std::string(trimmed(path.substr(0, slash)));
}

// The result points into the caller's text, which must outlive it.
std::string_view lastComponent(std::string_view path)
{
    path = trimmed(path);
    if (path == "/") return {};
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string appending(std::string_view folder, std::string_view name)
{
    std::string result(folder);
    // An empty folder gets no slash, so the name stays relative.
    if (!result.empty() && !result.ends_with('/')) result += '/';
    result += name;
    return result;
}

} // namespace OrletCore::PathComponents
