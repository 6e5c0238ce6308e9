#include "OrletCore/platform/MountedVolumes.hpp"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

#include <optional>
#include <string>

namespace OrletCore::platform {
namespace {

TEST(MountedVolumes, AnOverlaysUpperFolderIsReadFromItsMountLine)
{
    const std::string text =
        "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "40 22 0:41 / /home rw,relatime shared:20 master:3 - overlay overlay "
        "rw,lowerdir=/lower,upperdir=/data/up\\040per\\054x,workdir=/data/work\n"
        "41 22 0:42 / /ro ro - overlay overlay ro,lowerdir=/a:/b\n"
        "42 22 0:43 / /other rw - xfs /dev/loop3 rw,upperdir=/not-an-overlay\n"
        "43 22 0:44 / /short rw";
    const struct {
        unsigned minorNumber;
        std::optional<std::string> upper;
    } cases[] = {
        {41, "/data/up per,x"}, // with its optional fields, and the escapes of a space and a comma
        {42, std::nullopt},     // a read-only overlay has no upper folder
        {43, std::nullopt},     // only an overlay's options count
        {44, std::nullopt},     // a line cut short
        {45, std::nullopt},     // no such mount
    };
    for (const auto& c : cases)
        EXPECT_EQ(overlayUpperFolder(text, makedev(0, c.minorNumber)), c.upper) << "0:" << c.minorNumber;
    EXPECT_EQ(overlayUpperFolder("", makedev(0, 41)), std::nullopt);
}

} // namespace
} // namespace OrletCore::platform
