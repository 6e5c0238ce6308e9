#pragma once

#include <string>
#include <string_view>

namespace OrletCore::ManageHint {

// Turns the safety policy's refusal of an item from the scanned tree into advice where another
// tool or place manages the item: device backups, Docker's disk image, developer caches, and
// anything outside the home folder and the Applications folder. Otherwise the refusal unchanged.
std::string explain(std::string_view path, std::string_view refusal, std::string_view homePath);

} // namespace OrletCore::ManageHint
