/*
 * Checks that folders open only when no symbolic link is met on the way, from an absolute path or
 * below a folder already open. The same tables run through the different ways of opening and
 * through both kinds of access, so the outcomes must agree in success and in error code. The last
 * test goes past the length limit for a single path, where the folder has to be reached in several
 * steps.
 */
#include "OrletCore/platform/FolderWithoutLinks.hpp"

#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace OrletCore::platform {
namespace {

using OrletTest::TempDir;

// True when the descriptor can list a folder: not opened with O_PATH.
bool canList(int fd)
{
    // F_GETFL reports O_PATH among the flags. Such a descriptor only marks a place, and reading
    // entries through it fails.
    return (::fcntl(fd, F_GETFL) & O_PATH) == 0;
}

TEST(FolderWithoutLinks, OpensOnlyWithoutLinksOnTheWay)
{
    TempDir dir;
    dir.makeFolder("a/b/c");
    dir.makeSymlink("link", dir / "a");
    dir.makeSymlink("a/b/up", dir / "a");
    dir.writeFile("a/file");
    struct Case {
        std::string path;
        int error; // 0: opens
    };
    // A link is refused both as the last component and in the middle, with ELOOP even though its
    // target is a real folder. Doubled slashes, "." and a trailing slash are harmless.
    const Case cases[] = {
        {dir / "a/b/c", 0},      {dir / "a//b/./c/", 0},   {"/", 0},
        {dir / "link/b", ELOOP}, {dir / "a/b/up", ELOOP},   {dir / "a/b/up/b", ELOOP},
        {dir / "a/file", ENOTDIR}, {dir / "a/none", ENOENT},
    };
    for (const Case& c : cases) {
        for (const auto open : {openFolderWithoutLinks, openFolderComponentByComponent}) {
            for (const FolderAccess access : {FolderAccess::locating, FolderAccess::listing}) {
                const Result<FileDescriptor> opened = open(c.path, access);
                if (opened) {
                    EXPECT_EQ(canList(opened->get()), access == FolderAccess::listing) << c.path;
                }
                EXPECT_EQ(opened ? 0 : opened.error().value(), c.error) << c.path;
            }
        }
    }
    // The path would lead to an existing folder, yet ".." is rejected as an invalid argument
    // instead of being walked.
    EXPECT_EQ(openFolderComponentByComponent(dir / "a/b/../b").error(), std::errc::invalid_argument);
}

TEST(FolderWithoutLinks, BelowAnOpenFolderNoLinkIsFollowed)
{
    TempDir dir;
    dir.makeFolder("a/b/c");
    dir.makeSymlink("a/link", dir / "a/b");
    dir.writeFile("a/file");
    dir.makeSymlink("base", dir / "a"); // the base itself may be reached through a link
    const Result<FileDescriptor> base = openFolderWithoutLinks(dir / "a");
    // Opened without O_NOFOLLOW, so this descriptor stands for "a" itself, and the cases must give
    // the same results below it as below the other base.
    const FileDescriptor followed(::open((dir / "base").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(base.hasValue());
    ASSERT_TRUE(followed.valid());
    struct Case {
        std::string relative;
        int error; // 0: opens
    };
    // An empty path opens the base again. Any ".." is refused, even "b/../b", which would stay
    // inside, and so is an absolute path, which would ignore the base.
    const Case cases[] = {
        {"b/c", 0},          {"b//./c/", 0},     {"", 0},          {"link", ELOOP},    {"link/c", ELOOP},
        {"file", ENOTDIR},   {"none", ENOENT},   {"../a", EINVAL}, {"b/../b", EINVAL}, {"/b", EINVAL},
    };
    for (const Case& c : cases) {
        for (const int at : {base->get(), followed.get()}) {
            for (const FolderAccess access : {FolderAccess::locating, FolderAccess::listing}) {
                const Result<FileDescriptor> opened = openFolderBelow(at, c.relative, access);
                if (opened) {
                    EXPECT_EQ(canList(opened->get()), access == FolderAccess::listing) << c.relative;
                }
                EXPECT_EQ(opened ? 0 : opened.error().value(), c.error) << c.relative;
            }
        }
    }
}

TEST(FolderWithoutLinks, PathsLongerThanTheKernelTakesOpenInSteps)
{
    // 25 nested folders of 200-byte names, and beside the deepest a link to the top.
    TempDir dir;
    // Each level adds 201 bytes with its slash, so 24 levels take 4824 bytes, already more than
    // the 4096 Linux accepts in one path.
    const std::string name(200, 'd');
    const int fd = dir.makeNestedFolders(name, 24);
    // The deepest folder and the link are made relative to the descriptor, because their full
    // paths are too long for a single call.
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    ASSERT_EQ(::symlinkat(dir.path().c_str(), fd, "link"), 0);
    ::close(fd);
    std::string above = dir.path();
    for (int level = 0; level < 24; ++level) above += "/" + name;
    for (const FolderAccess access : {FolderAccess::locating, FolderAccess::listing}) {
        EXPECT_TRUE(openFolderWithoutLinks(above + "/" + name, access).hasValue());
        EXPECT_EQ(openFolderWithoutLinks(above + "/link", access).error(), std::errc::too_many_symbolic_link_levels);
        // The link leads to the top, where a folder of this name exists, so following it would
        // succeed. The error can only come from refusing the link.
        EXPECT_EQ(openFolderWithoutLinks(above + "/link/" + name, access).error(),
                  std::errc::too_many_symbolic_link_levels);
    }
}

} // namespace
} // namespace OrletCore::platform
