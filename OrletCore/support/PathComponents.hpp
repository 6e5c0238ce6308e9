#pragma once

#include <optional>
#include <string>
#include <string_view>

// The one place where paths are split and joined, byte for byte. Trailing slashes are ignored, as
// a file location's path has none; a doubled slash inside a path is one separator. It depends on
// nothing but the standard library, so every layer, the platform's included, uses it.
//
//   path      parent   lastComponent
//   "/a/b"    "/a"     "b"
//   "/a/b/"   "/a"     "b"
//   "/a"      "/"      "a"
//   "/"       "/"      ""      the root has no last component: nothing to rename or append
//   "//a"     "/"      "a"
//   "a"       ""       "a"     a bare name has no folder
//   ""        ""       ""
//
// appending(parent(p), lastComponent(p)) gives p back without its trailing and doubled slashes.
namespace OrletCore::PathComponents {

// The path without trailing slashes; "/" (and "//") stays "/".
std::string_view trimmed(std::string_view path);

// The path without its last component.
std::string parent(std::string_view path);

// The last component.
std::string_view lastComponent(std::string_view path);

// `folder` + "/" + `name`, without doubling a slash that `folder` ends with; a bare `name` when
// `folder` is "".
std::string appending(std::string_view folder, std::string_view name);

// The bytes of a percent-encoded path ("%20" is a space); nothing when an escape is broken.
std::optional<std::string> percentDecoded(std::string_view text);

} // namespace OrletCore::PathComponents
