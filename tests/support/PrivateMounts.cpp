#include "tests/support/PrivateMounts.hpp"

#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace OrletTest {

bool canMakePrivateMounts()
{
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(::unshare(CLONE_NEWNS) == 0 ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool enterPrivateMounts()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool mountSmallTmpfs(const std::string& folder, std::size_t bytes)
{
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

int failedInChild(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    return 1;
}

namespace {

// The mkfs tool `name`, where it is installed.
std::string mkfsTool(const std::string& name)
{
    for (const std::string folder : {"/sbin/", "/usr/sbin/"})
        if (::access((folder + name).c_str(), X_OK) == 0) return folder + name;
    return name;
}

// Makes a new file system with `mkfs` (the command without the image) in a sparse image of `bytes`
// bytes and mounts it at the folder through a loop device.
bool makeAndMount(std::vector<std::string> mkfs, const std::string& folder, const std::string& image, std::size_t bytes)
{
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool sized = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
    ::close(fd);
    if (!sized) return false;
    mkfs.push_back(image);
    if (runProgram(mkfs).status != 0) return false;
    return runProgram({"mount", "-o", "loop", image, folder}).status == 0;
}

// Whether a child process here can make and mount what `mount` makes.
bool canMount(const std::function<bool(const std::string& folder, const std::string& image)>& mount)
{
    if (!canMakePrivateMounts()) return false;
    const TempDir dir;
    const std::string folder = dir.makeFolder("disk");
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(enterPrivateMounts() && mount(folder, dir / "image") ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool mountSmallExt4(const std::string& folder, const std::string& image, std::size_t bytes, int keptForRoot)
{
    return makeAndMount({mkfsTool("mkfs.ext4"), "-q", "-F", "-m", std::to_string(keptForRoot)}, folder, image, bytes);
}

bool canMountSmallExt4()
{
    return canMount([](const std::string& folder, const std::string& image) {
        return mountSmallExt4(folder, image, 4 << 20);
    });
}

const char* nameOf(ImageFileSystem kind)
{
    return kind == ImageFileSystem::btrfs ? "btrfs" : "xfs";
}

bool mountImage(ImageFileSystem kind, const std::string& folder, const std::string& image)
{
    if (kind == ImageFileSystem::btrfs) return makeAndMount({mkfsTool("mkfs.btrfs"), "-q", "-f"}, folder, image, 128 << 20);
    return makeAndMount({mkfsTool("mkfs.xfs"), "-q", "-f"}, folder, image, 300 << 20);
}

bool canMountImage(ImageFileSystem kind)
{
    return canMount([kind](const std::string& folder, const std::string& image) { return mountImage(kind, folder, image); });
}

namespace {

// The folder's file system's figures once it has written out what it holds: btrfs counts what its
// files took only then.
std::optional<struct statvfs> figuresOf(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct statvfs info{};
    const bool read = ::syncfs(fd) == 0 && ::fstatvfs(fd, &info) == 0;
    ::close(fd);
    if (!read) return std::nullopt;
    return info;
}

} // namespace

std::uint64_t roomOffered(const std::string& folder)
{
    const auto info = figuresOf(folder);
    return info ? static_cast<std::uint64_t>(info->f_bavail) * info->f_frsize : 0;
}

std::uint64_t roomFree(const std::string& folder)
{
    const auto info = figuresOf(folder);
    return info ? static_cast<std::uint64_t>(info->f_bfree) * info->f_frsize : 0;
}

bool fillUntilRoomIs(const std::string& folder, std::uint64_t bytes)
{
    struct statvfs info{};
    if (::statvfs(folder.c_str(), &info) != 0) return false;
    const std::uint64_t block = info.f_frsize;
    // Each file gets a name of its own, so the disk can be filled again after a first time.
    int files = 0;
    const auto nextName = [&] {
        std::string name;
        do name = folder + "/filler-" + std::to_string(files++);
        while (::access(name.c_str(), F_OK) == 0);
        return name;
    };
    const auto make = [](const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); };
    // One large file to a few blocks above the room asked for, then the last blocks one at a time
    // at the end of a file of their own, made first (xfs makes no new file on its last blocks), or
    // of an earlier filler: each allocated where the file system can, else written.
    int last = make(nextName());
    if (last < 0 && errno == ENOSPC && files > 1)
        last = ::open((folder + "/filler-" + std::to_string(files - 2)).c_str(), O_WRONLY | O_CLOEXEC);
    if (last < 0) return false;
    const std::uint64_t room = roomOffered(folder);
    if (room > bytes + 8 * block) {
        const int large = make(nextName());
        const off_t length = static_cast<off_t>(room - bytes - 8 * block);
        const std::string chunk(64 * 1024, 'f');
        bool made = large >= 0 && ::fallocate(large, 0, 0, length) == 0;
        for (off_t at = 0; large >= 0 && !made && at < length; at += static_cast<off_t>(chunk.size())) {
            const auto n = static_cast<std::size_t>(std::min<off_t>(length - at, static_cast<off_t>(chunk.size())));
            if (::pwrite(large, chunk.data(), n, at) != static_cast<ssize_t>(n)) break;
        }
        if (large >= 0) ::close(large);
    }
    const std::string one(block, 'f');
    struct stat lastInfo{};
    off_t end = ::fstat(last, &lastInfo) == 0 ? lastInfo.st_size : 0;
    int refused = 0;
    for (int n = 0; roomOffered(folder) > bytes && refused < 2; ++n) {
        if (n > 64) break;
        const bool taken = ::fallocate(last, 0, end, static_cast<off_t>(block)) == 0 ||
                           (errno != ENOSPC && ::pwrite(last, one.data(), one.size(), end) == static_cast<ssize_t>(one.size()) &&
                            ::fsync(last) == 0);
        if (taken) end += static_cast<off_t>(block);
        refused = taken ? 0 : refused + 1;
    }
    ::close(last);
    // Where the last blocks were refused, the disk is as full as a file makes it.
    return refused == 2 || roomOffered(folder) + block > bytes;
}

} // namespace OrletTest
