#pragma once

#include <cstdint>
#include <string>

// The kernel's own answer on whether a regular file is open anywhere but in this process.
namespace OrletCore::platform {

enum class OpenElsewhere : std::uint8_t {
    // Another open of the file exists, which this process does not hold: a descriptor in some
    // process of any namespace, a mapping, a program running from it, a descriptor in flight
    // between processes, or a file the kernel itself keeps open (a swap file, a loop device's).
    // On any file system.
    open,
    // None exists, on a file system that keeps every open and mapping on the file's own inode
    // (`keepsOpensOnTheFile`).
    notOpen,
    // No answer: the kernel finds no open of the file's own inode, but the file lies on a file
    // system that may keep its opens and mappings on other files (an overlay's layers, the files
    // a FUSE daemon shows); the file cannot be opened for reading, is not the file asked about,
    // or is held by this process too; leases are not granted here (not the file's owner and
    // without CAP_LEASE, a file system without leases, "leases-enable" 0); another program holds
    // a lease on it; or the signal a lease sends is handled in this process.
    noAnswer,
};

// Asks whether the regular file at `path`, which must be the file `device` and `inode`, is open
// elsewhere, by asking the kernel for a write lease on a descriptor of its own, which it grants
// only when no other open of the file exists anywhere, and giving it up at once. Costs a few
// microseconds. The path's last component is not followed.
//
// While the lease is held, another program that opens the file waits until it is given up, those
// few microseconds (a program that opens it without blocking is told EWOULDBLOCK instead). The
// ask itself never waits. Where the kernel's table of locks lists a lease on the file, the file
// is not opened and there is no answer; where another program takes a lease in between, the open
// is refused at once. Otherwise the ask's open breaks another program's write lease on the file
// the way any reader's open does, which signals that program to give it up: a lease taken in the
// instant between the reading of the table and the open, and a lease of a program outside this
// one's PID namespace, which the table read from inside it does not list. A lease broken while
// held signals this process with SIGURG, whose default action is to ignore it: where this process
// handles SIGURG, nothing is asked.
OpenElsewhere isOpenElsewhere(const std::string& path, std::uint64_t device, std::uint64_t inode);

// Whether the file system of type `type` (statfs's f_type) keeps every open and mapping of a file
// on the file's own inode, so that a lease granted there says that there are none: the local disk
// and memory file systems (ext2, ext3, ext4, xfs, btrfs, tmpfs, f2fs and the like). Not an
// overlay, whose opens and mappings lie on its layers' files, nor FUSE, whose daemon opens the
// files it shows and whose passthrough maps them, nor a network file system, which other machines
// open, nor any type not known here.
bool keepsOpensOnTheFile(std::int64_t type);

} // namespace OrletCore::platform
