#pragma once

#include "OrletCore/paths/FileIdentity.hpp"

#include <string>

namespace OrletCore {

// One file that a process has open or mapped (`ProcessReader::VnodeRef`).
struct VnodeRef {
    std::string path;      // as the kernel reports it (" (deleted)" included)
    FileIdentity identity; // device and inode, encoded as lstat encodes them

    friend bool operator==(const VnodeRef&, const VnodeRef&) = default;
};

} // namespace OrletCore
