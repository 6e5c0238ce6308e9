#pragma once

#include <string>
#include <string_view>

// Byte-level path component helpers. Trailing slashes are ignored, as a file location's path has
// none.
namespace OrletCore::PathComponents {

// The path without trailing slashes; "/" stays "/".
std::string_view trimmed(std::string_view path);

// The path without its last component: "/a/b" → "/a", "/a" → "/", "/" → "/", "a" → "".
std::string parent(std::string_view path);

// The last component: "/a/b" → "b", "/" → "", "a" → "a".
std::string_view lastComponent(std::string_view path);

// `folder` + "/" + `name`, without doubling the slash when `folder` is "/".
std::string appending(std::string_view folder, std::string_view name);

} // namespace OrletCore::PathComponents
