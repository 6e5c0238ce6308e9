/*
 * Checks how a path is traced to the overlay layers beneath it. One test feeds made-up mount lists
 * to overlayPlaceOf and compares the place it derives, so it needs no mount. The other mounts a
 * real overlay in a child process, writes through it, and compares what overlayLayerFiles returns
 * with the device and inode of files looked up directly in the layer folders. Both expect the
 * upper layer first, then the lower ones.
 */
#include "OrletCore/platform/OverlayLayers.hpp"

#include "tests/support/PrivateMounts.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

using OrletCore::platform::LayerFile;
using OrletCore::platform::OverlayPlace;
using OrletCore::platform::overlayPlaceOf;

// Starts every list below, so a path outside the overlay still has a mount that holds it, and that
// one is no overlay.
const std::string rootMount = "1 0 254:0 / / rw,relatime - ext4 /dev/vda rw\n";

// One mountinfo line. `root` is the folder of the overlay that appears at `mountPoint`: with root
// /homes on /home, the path /home/ann/x lies at /homes/ann/x inside the overlay.
std::string overlayMount(const std::string& mountPoint, const std::string& options, const std::string& root = "/")
{
    return "48 1 0:41 " + root + " " + mountPoint + " rw,relatime shared:5 - overlay overlay rw," + options + "\n";
}

// Which mount holds a path, where its layers are, and what of the mount's options counts, as the
// kernel lists them (fields escaped as octal, commas inside values too).
TEST(OverlayLayers, ThePlaceOfAPathComesFromTheMountThatHoldsIt)
{
    const std::string plain = overlayMount("/mnt/merged", "lowerdir=/l,upperdir=/u,workdir=/w,uuid=on");
    const struct {
        const char* what;
        std::string mountInfo;
        std::string path;
        // The path inside the overlay, its layers from the top, and whether metacopy is on. As an
        // example of layers, /l1:/l\134:2::/data gives /l1 and /l:2: \134 is a backslash that
        // keeps the next colon in the name, and what follows the double colon is data-only and
        // left out.
        std::optional<OverlayPlace> place;
    } cases[] = {
        {"a file below the overlay's root", rootMount + plain, "/mnt/merged/a/b", OverlayPlace{"/a/b", {"/u", "/l"}, false}},
        {"the overlay's root itself", rootMount + plain, "/mnt/merged", OverlayPlace{"", {"/u", "/l"}, false}},
        {"a path beside it that shares a text prefix", rootMount + plain, "/mnt/mergedx/a", std::nullopt},
        {"a path on a mount inside the overlay", rootMount + plain + "60 48 8:1 / /mnt/merged/disk rw - ext4 /dev/sda1 rw\n",
         "/mnt/merged/disk/x", std::nullopt},
        {"a mount over the overlay's own mount point", rootMount + plain + "61 48 0:50 / /mnt/merged rw - tmpfs tmpfs rw\n",
         "/mnt/merged/x", std::nullopt},
        {"an overlay mounted over another mount", rootMount + "61 1 0:50 / /mnt/merged rw - tmpfs tmpfs rw\n" + plain,
         "/mnt/merged/x", OverlayPlace{"/x", {"/u", "/l"}, false}},
        {"a folder of the overlay mounted elsewhere", rootMount + overlayMount("/home", "lowerdir=/l,upperdir=/u", "/homes"),
         "/home/ann/x", OverlayPlace{"/homes/ann/x", {"/u", "/l"}, false}},
        {"escaped names, several lower layers and data-only ones",
         rootMount + overlayMount("/mnt/my\\040disk", "lowerdir=/l1:/l\\134:2::/data,upperdir=/u\\054x,workdir=/w"),
         "/mnt/my disk/f", OverlayPlace{"/f", {"/u,x", "/l1", "/l:2"}, false}},
        {"layers added one by one", rootMount + overlayMount("/m", "lowerdir+=/a,lowerdir+=/b,datadir+=/d,upperdir=/u"),
         "/m/f", OverlayPlace{"/f", {"/u", "/a", "/b"}, false}},
        {"no upper layer, and a relative one left out", rootMount + overlayMount("/m", "lowerdir=lower:/abs"), "/m/f",
         OverlayPlace{"/f", {"/abs"}, false}},
        {"metadata copied up alone", rootMount + overlayMount("/m", "lowerdir=/l,upperdir=/u,metacopy=on"), "/m/f",
         OverlayPlace{"/f", {"/u", "/l"}, true}},
        {"not an overlay", rootMount, "/mnt/merged/a", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(overlayPlaceOf(c.mountInfo, c.path), c.place) << c.what;
}

// Uses lstat, so a symbolic link would be identified by its own inode, not its target's.
LayerFile layerFile(const std::string& path)
{
    struct stat info{};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return {path, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// On a live overlay, 0 when the files of its layers are those it shows: a file written through it
// is the upper one's, a file of the lower layer alone the lower one's, a file written over one of
// the lower layer the upper one's alone; a folder is every layer's folder at its place.
int theLayersFilesOfALiveOverlay()
{
    if (!OrletTest::enterPrivateMounts()) return OrletTest::failedInChild("no private mounts");
    const OrletTest::TempDir dir;
    const std::string lower = dir.makeFolder("lower"), upper = dir.makeFolder("upper"), merged = dir.makeFolder("merged");
    // The layers are filled before the mount, because changing them underneath a mounted overlay
    // has undefined results.
    dir.writeFile("lower/below.txt", "b");
    dir.writeFile("lower/over.txt", "o");
    dir.writeFile("lower/folder/old.txt", "o");
    if (!OrletTest::mountOverlay(lower, upper, dir.makeFolder("work"), merged))
        return OrletTest::failedInChild("cannot mount an overlay");
    // Opening for append is enough, with no byte written: it creates written.txt in the upper
    // layer and copies over.txt up from the lower one.
    for (const char* written : {"written.txt", "over.txt"})
        if (std::FILE* out = std::fopen((merged + "/" + written).c_str(), "a")) std::fclose(out);
    using OrletCore::platform::overlayLayerFiles;
    // Nothing is written inside "folder", so it has no counterpart in the upper layer and only the
    // lower one is expected.
    const struct {
        const char* path;
        bool isDirectory;
        std::vector<LayerFile> files;
    } cases[] = {
        {"written.txt", false, {layerFile(upper + "/written.txt")}},
        {"below.txt", false, {layerFile(lower + "/below.txt")}},
        {"over.txt", false, {layerFile(upper + "/over.txt")}},
        {"folder", true, {layerFile(lower + "/folder")}},
        {"", true, {layerFile(upper), layerFile(lower)}},
    };
    for (const auto& c : cases) {
        const std::string path = c.path[0] == '\0' ? merged : merged + "/" + c.path;
        if (overlayLayerFiles(path, c.isDirectory) != c.files) return OrletTest::failedInChild(path + ": other layers' files");
    }
    if (!overlayLayerFiles(dir.path(), true).empty()) return OrletTest::failedInChild("layers of a folder not on an overlay");
    return 0;
}

TEST(OverlayLayers, TheLayersFilesAreThoseTheOverlayShows)
{
    if (::geteuid() != 0 || !OrletTest::canMakePrivateMounts()) GTEST_SKIP() << "overlays need root and mounts of their own here";
    // The mount namespace is entered in the child alone, so the test process keeps its own mounts;
    // the exit code carries the result back.
    EXPECT_EXIT(::_exit(theLayersFilesOfALiveOverlay()), ::testing::ExitedWithCode(0), "");
}

} // namespace
