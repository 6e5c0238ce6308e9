#pragma once

#include <cstdint>
#include <string>

// The kernel's own answer on whether a regular file is open anywhere but in this process.
namespace OrletCore::platform {

enum class OpenElsewhere : std::uint8_t {
    // Another open of the file exists, which this process does not hold: a descriptor in some
    // process of any namespace, a mapping, a program running from it, a descriptor in flight
    // between processes, or a file the kernel itself keeps open (a swap file, a loop device's).
    open,
    // None exists.
    notOpen,
    // No answer: the file cannot be opened for reading, is not the file asked about, or is held
    // by this process too; leases are not granted here (not the file's owner and without
    // CAP_LEASE, a file system without leases, "leases-enable" 0); another program holds a lease
    // on it; or the signal a lease sends is handled in this process.
    noAnswer,
};

// Asks whether the regular file at `path`, which must be the file `device` and `inode`, is open
// elsewhere, by asking the kernel for a write lease on a descriptor of its own, which it grants
// only when no other open of the file exists anywhere, and giving it up at once. Costs a few
// microseconds. The path's last component is not followed.
//
// While the lease is held, another program that opens the file waits until it is given up, those
// few microseconds (a program that opens it without blocking is told EWOULDBLOCK instead). The
// ask itself never waits, nor disturbs another program's lease: where one holds a lease on the
// file, the file is not opened and there is no answer (and where one takes a lease in between,
// the open is refused at once). A lease broken while held signals this process with SIGURG, whose
// default action is to ignore it: where this process handles SIGURG, nothing is asked.
OpenElsewhere isOpenElsewhere(const std::string& path, std::uint64_t device, std::uint64_t inode);

} // namespace OrletCore::platform
