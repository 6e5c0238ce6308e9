/*
 * Lets tests mount small file systems of their own, fill them and measure them. A forked child
 * enters a private mount namespace, formats an image file and mounts it through a loop device; the
 * mount goes when the child ends. The probes do this in a throwaway child and read its exit
 * status, while onLoopImage also brings a message back through a pipe. The mount helpers act in
 * the caller's namespace, so enterPrivateMounts has to come before them. FuseMirror stands apart:
 * it runs bindfs and waits for its mount to appear.
 */
#include "tests/support/PrivateMounts.hpp"

#include "tests/support/RunProgram.hpp"
#include "tests/support/TempDir.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace OrletTest {

bool canMakePrivateMounts()
{
    const pid_t pid = ::fork();
    // unshare changes the process that calls it, so a child tries it and this process keeps its
    // namespace.
    if (pid == 0) ::_exit(::unshare(CLONE_NEWNS) == 0 ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool enterPrivateMounts()
{
    // A new namespace keeps the shared propagation of the old one; without the recursive private
    // mark, mounts made here could still spread to the host.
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
    // Serves as a failing exit status, so a child can report and fail in one statement.
    return 1;
}

namespace {

// The mkfs program of a file system type; "" when it is not installed.
std::string mkfsProgram(const std::string& type)
{
    // Looks in the folders directly, since an ordinary user's PATH often leaves them out.
    for (const char* folder : {"/sbin/", "/usr/sbin/"})
        if (const std::string at = folder + ("mkfs." + type); ::access(at.c_str(), X_OK) == 0) return at;
    return {};
}

// Whether a child process here can make and mount what `mount` makes.
bool canMount(const std::function<bool(const std::string& folder, const std::string& image)>& mount)
{
    if (!canMakePrivateMounts()) return false;
    const TempDir dir;
    const std::string folder = dir.makeFolder("disk");
    const pid_t pid = ::fork();
    // _exit runs no destructors, so the child does not remove the TempDir that both processes
    // hold; this process does, once the child's namespace and its mount are gone.
    if (pid == 0) ::_exit(enterPrivateMounts() && mount(folder, dir / "image") ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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

bool mountLoopImage(const std::string& type, const std::string& folder, const std::string& image, std::size_t bytes,
                    const std::vector<std::string>& mkfsOptions)
{
    const std::string mkfs = mkfsProgram(type);
    if (mkfs.empty()) return false;
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Makes the image sparse: it has its full length at once, but takes blocks only as mkfs and
    // later writes fill them.
    const bool sized = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
    ::close(fd);
    if (!sized) return false;
    std::vector<std::string> argv{mkfs};
    argv.insert(argv.end(), mkfsOptions.begin(), mkfsOptions.end());
    argv.push_back(image);
    if (runProgram(argv).status != 0) return false;
    // The mount program, unlike the bare system call, attaches the image to a free loop device
    // first.
    return runProgram({"mount", "-t", type, "-o", "loop", image, folder}).status == 0;
}

bool mountSmallExt4(const std::string& folder, const std::string& image, std::size_t bytes, int keptForRoot)
{
    // -F keeps mkfs.ext4 from questioning a plain file as its target. -m is the percentage of
    // blocks kept for root, which roomFree counts and roomOffered leaves out.
    return mountLoopImage("ext4", folder, image, bytes, {"-q", "-F", "-m", std::to_string(keptForRoot)});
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
    // 128 MiB for btrfs and 300 MiB for xfs; current mkfs.xfs turns down anything smaller.
    const std::size_t least = kind == ImageFileSystem::btrfs ? std::size_t{128} << 20 : std::size_t{300} << 20;
    return mountLoopImage(nameOf(kind), folder, image, least, {"-q", "-f"});
}

bool canMountImage(ImageFileSystem kind)
{
    return canMount([kind](const std::string& folder, const std::string& image) { return mountImage(kind, folder, image); });
}

// `unavailable` is set when the run could not take place here, `failure` when the body or the
// child failed, and neither when all went well. The body runs in a child, so what it changes in
// memory is lost to the caller and only its returned text comes back.
LoopImageRun onLoopImage(const std::string& type, const std::function<std::string(const std::string& folder)>& body)
{
    if (mkfsProgram(type).empty()) return {.unavailable = "mkfs." + type + " is not installed", .failure = {}};
    if (::access("/dev/loop-control", R_OK | W_OK) != 0) return {.unavailable = "no loop devices here", .failure = {}};
    if (!canMakePrivateMounts()) return {.unavailable = "no private mount namespace here", .failure = {}};
    const TempDir dir;
    const std::string folder = dir.makeFolder("mnt");
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return {.unavailable = {}, .failure = "no pipe to the child"};
    // Kept apart from 1, the status for a body that reports a failure, so the parent can tell a
    // missing mount from a failed test.
    constexpr int cannotMount = 3;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        std::string said;
        int status = 0;
        // The force option is -F for mkfs.ext4 and -f for the btrfs and xfs programs.
        const std::vector<std::string> options{"-q", type == "ext4" ? "-F" : "-f"};
        if (!enterPrivateMounts() || !mountLoopImage(type, folder, dir / "image", loopImageBytes, options)) {
            said = "no " + type + " image could be mounted";
            status = cannotMount;
        } else {
            said = body(folder);
            status = said.empty() ? 0 : 1;
        }
        for (std::size_t at = 0; at < said.size();) {
            // A pipe may take only part of a long text, so writing goes on from where the last
            // call stopped.
            const ssize_t n = ::write(report[1], said.data() + at, said.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(status);
    }
    ::close(report[1]);
    std::string said;
    char buffer[4096];
    // The pipe is read to its end before the child is waited for: a child with more to say than
    // the pipe holds would block in write while this process waited for its exit.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    // A failed fork arrives here too: with no writer left, the read above met the end of the pipe
    // at once.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return {.unavailable = {}, .failure = "the child did not run"};
    if (WIFEXITED(status) && WEXITSTATUS(status) == cannotMount) return {.unavailable = said, .failure = {}};
    // A child ended by a signal counts as failed as well, with whatever text it had sent.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {.unavailable = {}, .failure = said.empty() ? "the child ended without saying why" : said};
    return {};
}

SharingRuns onBtrfsAndXfs(const std::function<std::string(const std::string& folder)>& body)
{
    SharingRuns runs;
    for (const std::string type : {"btrfs", "xfs"}) {
        LoopImageRun run = onLoopImage(type, body);
        // A type that ran gets an entry in `failures`, empty when the body passed. One that could
        // not run gets none and is named in `unavailable`, as in "btrfs: no loop devices here;
        // xfs: no loop devices here".
        if (run.unavailable.empty()) {
            runs.failures[type] = std::move(run.failure);
        } else {
            std::fprintf(stderr, "%s: %s\n", type.c_str(), run.unavailable.c_str());
            runs.unavailable += (runs.unavailable.empty() ? "" : "; ") + type + ": " + run.unavailable;
        }
    }
    return runs;
}

// With --reflink=always cp fails rather than fall back to a plain copy, so success means the
// blocks are shared; --reflink=never gives the other copy blocks of its own. The sync at the end
// has delayed blocks allocated before anyone counts them.
std::string copyWithAndWithoutSharing(const std::string& original, const std::string& reflinked,
                                      const std::string& plain)
{
    for (const auto& [how, copy] : {std::pair{"--reflink=always", reflinked}, std::pair{"--reflink=never", plain}})
        if (const ProgramRun run = runProgram({"cp", how, original, copy}); run.status != 0)
            return std::string("cp ") + how + " failed: " + run.err;
    ::sync();
    return {};
}

std::uint64_t roomOffered(const std::string& folder)
{
    const auto info = figuresOf(folder);
    // f_bavail leaves out the blocks kept for root. A result of 0 stands for a full disk and for
    // figures that could not be read.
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
        // Skips the names that earlier calls left behind.
        do name = folder + "/filler-" + std::to_string(files++);
        while (::access(name.c_str(), F_OK) == 0);
        return name;
    };
    const auto make = [](const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); };
    // One large file to a few blocks above the room asked for, then the last blocks one at a time
    // at the end of a file of their own, made first (xfs makes no new file on its last blocks), or
    // of an earlier filler: each allocated where the file system can, else written.
    int last = make(nextName());
    // `files` is one past the number just tried, so the filler before it is `files - 2`: when
    // filler-3 cannot be made, `files` is 4 and filler-2 is opened to be extended.
    if (last < 0 && errno == ENOSPC && files > 1)
        last = ::open((folder + "/filler-" + std::to_string(files - 2)).c_str(), O_WRONLY | O_CLOEXEC);
    if (last < 0) return false;
    const std::uint64_t room = roomOffered(folder);
    // The test also keeps the unsigned subtraction from wrapping. With blocks of 4096 bytes, 1 MiB
    // offered and 64 KiB asked for, the large file gets 1048576 - 65536 - 32768 = 950272 bytes.
    if (room > bytes + 8 * block) {
        const int large = make(nextName());
        const off_t length = static_cast<off_t>(room - bytes - 8 * block);
        const std::string chunk(64 * 1024, 'f');
        bool made = large >= 0 && ::fallocate(large, 0, 0, length) == 0;
        // Runs only where fallocate failed, and stops at the first short write; the loop further
        // down measures the room again, so an incomplete large file needs no handling here.
        for (off_t at = 0; large >= 0 && !made && at < length; at += static_cast<off_t>(chunk.size())) {
            const auto n = static_cast<std::size_t>(std::min<off_t>(length - at, static_cast<off_t>(chunk.size())));
            if (::pwrite(large, chunk.data(), n, at) != static_cast<ssize_t>(n)) break;
        }
        if (large >= 0) ::close(large);
    }
    const std::string one(block, 'f');
    struct stat lastInfo{};
    // Starting at the current size makes an earlier filler grow; writing from 0 would only replace
    // blocks it already has.
    off_t end = ::fstat(last, &lastInfo) == 0 ? lastInfo.st_size : 0;
    int refused = 0;
    // The room is measured anew each round, because the file system's own records take blocks too.
    for (int n = 0; roomOffered(folder) > bytes && refused < 2; ++n) {
        // Bounds the loop at 65 rounds, in case the figures do not fall.
        if (n > 64) break;
        // ENOSPC is a plain refusal. After any other error, such as a file system without
        // fallocate, the block is written, and fsync forces its allocation so that a lack of room
        // shows here.
        const bool taken = ::fallocate(last, 0, end, static_cast<off_t>(block)) == 0 ||
                           (errno != ENOSPC && ::pwrite(last, one.data(), one.size(), end) == static_cast<ssize_t>(one.size()) &&
                            ::fsync(last) == 0);
        if (taken) end += static_cast<off_t>(block);
        // Only two refusals in a row end the loop; a block taken in between starts the count
        // again.
        refused = taken ? 0 : refused + 1;
    }
    ::close(last);
    // Where the last blocks were refused, the disk is as full as a file makes it.
    return refused == 2 || roomOffered(folder) + block > bytes;
}

bool mountOverlay(const std::string& lower, const std::string& upper, const std::string& work,
                  const std::string& merged)
{
    // The kernel wants `upper` and `work` on one file system. Commas separate the options and
    // colons the lower folders, so the paths must hold neither.
    const std::string options = "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work;
    return ::mount("overlay", merged.c_str(), "overlay", 0, options.c_str()) == 0;
}

// Returns without a daemon, and does not throw, when bindfs or /dev/fuse cannot be used or the
// program cannot be started.
FuseMirror::FuseMirror(const std::string& source, const std::string& at) : at_(at)
{
    std::string bindfs;
    for (const char* candidate : {"/usr/bin/bindfs", "/bin/bindfs", "/usr/local/bin/bindfs"})
        if (::access(candidate, X_OK) == 0) bindfs = candidate;
    if (bindfs.empty() || ::access("/dev/fuse", R_OK | W_OK) != 0) return;
    try {
        // -f keeps bindfs in the foreground, so the process held in `daemon_` is the one that
        // serves the mount and can be watched and ended.
        daemon_ = std::make_unique<BackgroundProgram>(std::vector<std::string>{bindfs, "-f", source, at});
    } catch (const std::exception&) {
        return;
    }
    // It mounts as it starts, or ends when it cannot.
    const auto isFuse = [&] {
        struct statfs info{};
        // The folder answers statfs before the mount too, so only the file system's type tells the
        // mirror from the folder beneath it.
        return ::statfs(at.c_str(), &info) == 0 && static_cast<unsigned>(info.f_type) == FUSE_SUPER_MAGIC;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Looks every 5 ms for up to 60 seconds, and gives up sooner when the daemon has ended.
    while (!(mounted_ = isFuse()) && daemon_->running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

FuseMirror::~FuseMirror()
{
    if (!daemon_) return;
    // The daemon unmounts as it ends; a lazy unmount where it could not.
    if (daemon_->terminate() != 0 && mounted_) ::umount2(at_.c_str(), MNT_DETACH);
}

} // namespace OrletTest
