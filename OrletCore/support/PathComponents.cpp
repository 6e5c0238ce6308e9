/*
 * Splits, joins and decodes slash-separated paths as plain text, without asking the file system.
 * Both splitting functions cut trailing slashes through the same helper before they look for the
 * last slash; joining and decoding take their input as given.
 */
#include "OrletCore/support/PathComponents.hpp"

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
    // Trimmed once more because a doubled separator leaves a slash behind: "/a//b" is cut to
    // "/a/", then to "/a".
    return std::string(trimmed(path.substr(0, slash)));
}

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
    if (!result.empty() && !result.ends_with('/')) result += '/';
    result += name;
    return result;
}

std::optional<std::string> percentDecoded(std::string_view text)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be there: "%2" has size 2, and i + 2 reaches it, so nothing is
        // returned.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = digit(text[i + 1]), low = digit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

} // namespace OrletCore::PathComponents
