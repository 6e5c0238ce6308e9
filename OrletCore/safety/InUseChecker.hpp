#pragma once

#include "OrletCore/paths/FileIdentity.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/safety/InUseReport.hpp"
#include "OrletCore/safety/MappedFilesSnapshot.hpp"
#include "OrletCore/safety/ProcessReader.hpp"
#include "OrletCore/safety/ProcessUse.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace OrletCore {

// Whether other processes use a path: have it open, map it, run from it, work in it or name it in
// their arguments. Reads the process table only; never signals a process. Stateless; every
// operation may run on any thread at once.
namespace InUseChecker {

// Every other readable process's open files at one moment, for listing who holds large files.
struct OpenFiles {
    struct PathUse {
        std::string path; // in its visible form
        ProcessUse use;

        friend bool operator==(const PathUse&, const PathUse&) = default;
    };

    // For each open file's identity, the processes that have it open, each once.
    std::unordered_map<FileIdentity, std::vector<ProcessUse>> byIdentity;
    // Each open descriptor with an absolute path, in reading order, repeats included.
    std::vector<PathUse> byPath;

    // The holders of the item's identity; for a package also, after them and without repeats,
    // the holders of any file inside it.
    std::vector<ProcessUse> users(const FileIdentity& identity, const std::string& path, bool isPackage) const;
};

// How often the check lists the process table again for the processes that started since it was
// last listed, at most.
inline constexpr int maxRelistings = 32;

// How often a process that could not be read whole because its descriptors kept changing while
// they were read is read again, alone, before it counts as unchecked, at most
// (`ProcessReader::Process::readOpenFilesAgain`). Each read again takes one listing of each of its
// tables, one pass over it and at most `DescriptorFolder::Watch::linkReads` reads more: a process
// that never settles and holds nothing costs a check some thousand reads of descriptors, a few
// milliseconds, while one whose descriptor keeps moving on the item is found in one or two.
inline constexpr int maxRereads = 8;

// Where the kernel says that a file is open but no read found its holder, how many descriptors
// the reads again that look for it among the processes left unchecked may read in all: some
// thirty reads again of an ordinary table, a few of one of thousands.
inline constexpr std::uint64_t descriptorsReadToName = 8192;

// What a check finds of one other process: that it uses the item, with its name; that it holds
// nothing of it; or that it holds nothing found but could not be examined whole.
struct Verdict {
    enum Kind : std::uint8_t { free, uses, unchecked };
    Kind kind = free;
    ProcessUse use; // of a user
    bool changing = false; // unchecked because its descriptors kept changing while they were read

    friend bool operator==(const Verdict&, const Verdict&) = default;
};

// The processes other than the caller that use the item at `realPath` (its real visible path) with
// the given identity. A plain file is found by identity only; a folder also by the paths of open
// and mapped files inside it. On an overlay, a process holds the item also through the layers'
// files that the overlay shows at its path, opened or mapped through the overlay or in the
// layer's own folder (`platform::overlayLayerFiles`): by their identities, and for a folder by
// the paths inside the layers' folders. The comparison leaves out a lower layer's file that an
// upper copy hides (which holds no longer what the overlay shows), a file whose data the overlay
// takes from a lower file at another path (metadata copied up and renamed, data-only layers),
// and layers that this program cannot reach by the paths they were mounted with (relative ones,
// or those of another mount namespace). Mapped files come from `mapped`, so that the costly
// region walk is not repeated for every item; they are asked whatever the kernel answered, as an
// older mapping can only keep a file, never move a held one. For a regular file the reader first
// asks the kernel whether any open of it exists besides the caller's own
// (`ProcessReader::openElsewhere`), which finds it open anywhere, but open nowhere only on file
// systems that keep every open and mapping on the file's own inode (elsewhere there is no answer
// then), and each process is then judged as `verdictOf` says with that answer:
// - where none exists, no process holds it through a descriptor or a mapping: none is read
//   again;
// - where one exists, the reads are there to name who holds it: a process whose descriptors keep
//   changing is not read again at first; where no process is found to hold the file, those whose
//   descriptors kept changing are read again, alone, to find it, as long as all of them together
//   have read at most `descriptorsReadToName` descriptors more; only a process found to hold the
//   file is named, and without one the file is in use all the same (`InUseReport::openElsewhere`);
// - without an answer, the table's reads decide.
// Where this program runs in a sandbox of its own, the processes outside it are not in the table:
// the report says so (`InUseReport::uncheckedOutsideSandbox`), and they keep nothing from moving,
// as no other process left unchecked does.
// After reading the table, the check lists it again and reads the processes that started
// meanwhile (a holder may have handed the file to a child and ended), as long as new ones appear,
// at most `maxRelistings` times, unless the kernel's count shows that none started; the processes
// the last listing adds then are counted as unchecked.
InUseReport check(const std::string& realPath, const FileIdentity& identity, bool isDirectory,
                  const MappedFilesSnapshot& mapped, const PathCanonicalizer& canonicalizer,
                  const ProcessReader& reader = ProcessReader::live());

// The verdict of `check` on the one process `pid` (other than the caller), its mapped files left
// out, where the kernel answered `kernel` on the item: one that has ended, or runs no program,
// holds nothing; a descriptor found open on the item proves a use, however the rest of its
// descriptors read; where the kernel found the file open nowhere else, the descriptors are not
// read, and only a process whose descriptors the kernel does not show is unchecked; otherwise one
// whose descriptors kept changing is read again, alone, up to `maxRereads` times (where the kernel
// says the file is open elsewhere, not at all); one whose descriptors the kernel refused to show
// is unchecked; else its executable, working folders and arguments decide, also for one whose
// descriptors kept changing to the last read, which is unchecked only when they name nothing.
Verdict verdictOf(std::int32_t pid, const std::string& realPath, const FileIdentity& identity, bool isDirectory,
                  const PathCanonicalizer& canonicalizer, const ProcessReader& reader = ProcessReader::live(),
                  platform::OpenElsewhere kernel = platform::OpenElsewhere::noAnswer);

// Whether the process's executable, working folder (its threads' own too) or arguments touch
// `realPath`.
bool usesByArguments(std::int32_t pid, const std::string& realPath,
                     const ProcessReader& reader = ProcessReader::live());

// The open files of every process except `excluding`. Unreadable processes are left out.
OpenFiles openFileSnapshot(std::int32_t excluding, const ProcessReader& reader = ProcessReader::live());

} // namespace InUseChecker
} // namespace OrletCore
