#pragma once

#include "OrletCore/safety/ProcessReader.hpp"
#include "OrletCore/safety/ProcessUse.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>

// Shared by the in-use check and the snapshots that walk the whole process table.
namespace OrletCore::ProcessTableScan {

// The process with its name, or "pid " and the identifier when its facts cannot be read.
ProcessUse useOf(const ProcessReader& reader, std::int32_t pid);

// Calls `body(i)` once for every i below `count`, spread over a few threads when the count is
// large enough to gain from it; returns when every call has returned. Each call must touch only
// its own slot of whatever it fills, so the result does not depend on the spread.
void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& body);

} // namespace OrletCore::ProcessTableScan
