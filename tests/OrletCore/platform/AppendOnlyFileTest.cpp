#include "OrletCore/platform/AppendOnlyFile.hpp"

#include "tests/support/PrivateMounts.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace OrletCore::platform {
namespace {

constexpr std::uint64_t KiB = 1024;

// Says what went wrong and how much room the disk offered then, and gives the status the test fails
// with.
int failed(const char* what, std::uint64_t room)
{
    return OrletTest::failedInChild(std::string(what) + " (" + std::to_string(room) + " bytes free)");
}

// Mounts a 4 MiB ext4 or tmpfs file system at `disk`, in mounts of the calling child's own, with
// its image, where there is one, in `dir`.
bool mountSmallDisk(bool ext4, const std::string& disk, const OrletTest::TempDir& dir)
{
    if (!OrletTest::enterPrivateMounts()) return false;
    return ext4 ? OrletTest::mountSmallExt4(disk, dir / "image", 4 << 20) : OrletTest::mountSmallTmpfs(disk, 4 << 20);
}

// On a 4 MiB file system that offers 200 KiB: room asked for with a margin that does not fit is
// reserved without the margin, and room that does not fit at all is refused without taking any of
// what the disk has left, and without giving up the room reserved before, which lines that do not
// fit leave reserved too, and which a later run finds. 0 when all is well.
int reserveOnANearlyFullDisk(bool ext4)
{
    const OrletTest::TempDir dir;
    const std::string disk = dir.makeFolder("disk");
    if (!mountSmallDisk(ext4, disk, dir)) return failed("cannot mount", 0);
    const std::string path = disk + "/journal";
    auto file = AppendOnlyFile::open(path, 0600);
    if (!file || file->appendLines("a line\n")) return failed("cannot write", 0);
    if (!OrletTest::fillUntilRoomIs(disk, 200 * KiB)) return failed("cannot fill", 0);
    struct stat info{};
    const auto size = [&] { return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0; };

    const std::uint64_t before = OrletTest::roomOffered(disk);
    const auto reserved = file->reserve(16 * KiB, 1024 * KiB, std::nullopt);
    if (!reserved || !*reserved) return failed("room for the entry alone was refused", OrletTest::roomOffered(disk));
    if ((*reserved)->end != size() + 16 * KiB) return failed("the reservation holds the margin", OrletTest::roomOffered(disk));
    if (OrletTest::roomOffered(disk) + 24 * KiB < before) return failed("more was taken than the entry's room", OrletTest::roomOffered(disk));

    const std::uint64_t beforeRefusal = OrletTest::roomOffered(disk);
    const auto refused = file->reserve(1024 * KiB, 0, *reserved);
    if (refused || refused.error() != std::errc::no_space_on_device) return failed("room that does not fit was not refused", 0);
    if (OrletTest::roomOffered(disk) + 4 * KiB < beforeRefusal) return failed("the refusal took room", OrletTest::roomOffered(disk));
    if (OrletTest::roomOffered(disk) > beforeRefusal) return failed("the room reserved before was given up", OrletTest::roomOffered(disk));
    const auto still = file->reserve(16 * KiB, 0, *reserved);
    if (!still || *still != *reserved) return failed("the room reserved before is gone", OrletTest::roomOffered(disk));
    if (size() != 7) return failed("the file changed", 0);

    // Lines longer than the room reserved do not fit on a full disk: cutting them back leaves that
    // room reserved.
    if (!OrletTest::fillUntilRoomIs(disk, 0)) return failed("cannot fill", OrletTest::roomOffered(disk));
    const std::uint64_t beforeAppend = OrletTest::roomOffered(disk);
    if (file->appendLines(std::string(32 * KiB, '\n'), *reserved) != std::errc::no_space_on_device)
        return failed("lines that do not fit were written", OrletTest::roomOffered(disk));
    if (size() != 7) return failed("the file kept part of the lines", 0);
    if (OrletTest::roomOffered(disk) > beforeAppend) return failed("the cut gave up the room reserved", OrletTest::roomOffered(disk));
    if (const auto kept = file->reserve(16 * KiB, 0, *reserved); !kept || *kept != *reserved)
        return failed("the room reserved is gone after the cut", OrletTest::roomOffered(disk));

    // A later run knows of no reservation: it finds the room allocated past the end, takes it over
    // and writes into it, with the disk offering nothing.
    auto later = AppendOnlyFile::open(path, 0600);
    if (!later) return failed("cannot open again", 0);
    const auto found = later->reserve(16 * KiB, 64 * KiB, std::nullopt);
    if (!found || !*found || (*found)->end < (*reserved)->end) return failed("a later run does not find the room held", OrletTest::roomOffered(disk));
    if (later->appendLines(std::string(15 * KiB, '\n'), *found)) return failed("the room found does not hold the lines", OrletTest::roomOffered(disk));
    ::umount2(disk.c_str(), MNT_DETACH);
    return 0;
}

TEST(AppendOnlyFileDeathTest, ARoomThatDoesNotFitTakesNoMarginAndAFailureTakesNothingNorGivesUpWhatWasHeld)
{
    if (!OrletTest::canMakePrivateMounts()) GTEST_SKIP() << "no private mount namespace here";
    // tmpfs gives back by itself what an allocation that ran out of room got; ext4 keeps it.
    EXPECT_EXIT(::_exit(reserveOnANearlyFullDisk(false)), ::testing::ExitedWithCode(0), "") << "tmpfs";
    if (OrletTest::canMountSmallExt4())
        EXPECT_EXIT(::_exit(reserveOnANearlyFullDisk(true)), ::testing::ExitedWithCode(0), "") << "ext4";
    else
        std::printf("no small ext4 file system can be mounted here\n");
}

// On a full disk, room past the end of a file that another program allocated beyond a gap, or
// punched holes in, is not counted as held, whether a later run finds it or the reservation made
// here holds it: a reservation over the hole fails for want of room. Room without a hole serves.
// 0 when all is well.
int roomWithAHoleOnAFullDisk(bool ext4)
{
    const OrletTest::TempDir dir;
    const std::string disk = dir.makeFolder("disk");
    if (!mountSmallDisk(ext4, disk, dir)) return failed("cannot mount", 0);
    constexpr off_t room = 64 * KiB;
    const struct {
        const char* name;
        off_t allocateFrom; // past a line ending at 100
        off_t punchFrom;    // 0: no hole
        bool heldHere;      // the room is this reservation's own, else found by a later run
        bool serves;
    } cases[] = {
        {"room from the end", 100, 0, false, true},
        {"room beyond a gap", 8 * KiB, 0, false, false},
        {"room with its start punched", 100, 4 * KiB, false, false},
        {"room held here", 100, 0, true, true},
        {"room held here, punched since", 100, 4 * KiB, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = disk + "/journal-" + std::to_string(n++);
        auto file = AppendOnlyFile::open(path, 0600);
        if (!file || file->appendLines(std::string(99, 'a') + "\n")) return failed("cannot write", 0);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, c.allocateFrom, room) != 0) return failed("cannot allocate", 0);
        std::optional<AppendOnlyFile::Reservation> ours;
        if (c.heldHere) {
            const auto reserved = file->reserve(static_cast<std::uint64_t>(room) - 200, 0, std::nullopt);
            if (!reserved || !*reserved) return failed("the room was not taken over", 0);
            ours = *reserved;
        }
        // ext4 punches no hole past the end: that room stays whole.
        struct stat before{}, after{};
        ::fstat(fd, &before);
        if (c.punchFrom && ::fallocate(fd, FALLOC_FL_KEEP_SIZE | FALLOC_FL_PUNCH_HOLE, c.punchFrom, 8 * KiB) != 0)
            return failed("cannot punch", 0);
        ::fstat(fd, &after);
        const bool serves = c.serves || (c.punchFrom && after.st_blocks == before.st_blocks);
        ::close(fd);
        if (!OrletTest::fillUntilRoomIs(disk, 0)) return failed("cannot fill", OrletTest::roomOffered(disk));
        const auto reserved = file->reserve(16 * KiB, 0, ours);
        if (serves != reserved.hasValue())
            return OrletTest::failedInChild(std::string(c.name) + (serves ? ": refused" : ": counted as held"));
        if (!reserved && reserved.error() != std::errc::no_space_on_device)
            return OrletTest::failedInChild(std::string(c.name) + ": " + reserved.error().message());
        if (reserved && file->appendLines(std::string(15 * KiB, '\n'), *reserved))
            return OrletTest::failedInChild(std::string(c.name) + ": the room held does not take the lines");
        // Each case frees what it filled for the next.
        for (const auto& entry : std::filesystem::directory_iterator(disk))
            if (entry.path().filename().string().starts_with("filler")) std::filesystem::remove(entry.path());
    }
    ::umount2(disk.c_str(), MNT_DETACH);
    return 0;
}

TEST(AppendOnlyFileDeathTest, RoomPastTheEndWithAHoleInItIsNotCountedAsHeld)
{
    if (!OrletTest::canMakePrivateMounts()) GTEST_SKIP() << "no private mount namespace here";
    // tmpfs keeps no map of a file's blocks; ext4 does.
    EXPECT_EXIT(::_exit(roomWithAHoleOnAFullDisk(false)), ::testing::ExitedWithCode(0), "") << "tmpfs";
    if (OrletTest::canMountSmallExt4()) {
        EXPECT_EXIT(::_exit(roomWithAHoleOnAFullDisk(true)), ::testing::ExitedWithCode(0), "") << "ext4";
    }
}

} // namespace
} // namespace OrletCore::platform
