#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The files of an overlay's layers that stand for one of its paths. An overlay shows the files of
// folders of its own (its layers: one upper, which takes what is written, over one or more lower
// ones); a program that opens or maps a file through the overlay holds the layer's file, and one
// may open that file in the layer's own folder as well.
namespace OrletCore::platform {

// One file or folder of a layer: its path, with the layer's folder resolved, and its identity.
struct LayerFile {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const LayerFile&, const LayerFile&) = default;
};

// Where the overlay that holds a path keeps it: the path below the layers' folders, and the
// layers' folders as the overlay was mounted with them, the upper one (where there is one) first,
// then the lower ones from the top down.
struct OverlayPlace {
    std::string relative; // "" for the overlay's own root, "/a/b" below it
    std::vector<std::string> layers;
    bool metacopy = false; // a file copied up may hold only its metadata, its data left below

    friend bool operator==(const OverlayPlace&, const OverlayPlace&) = default;
};

// The place of the absolute `path` in a mountinfo text: the mount that holds it is the one with
// the longest mount point it lies inside (the last listed of equals, which covers the others),
// and its root within its file system counts (a bind mount of a folder of an overlay). Nothing
// when that mount is not an overlay. Layers named by a relative path, which only the program that
// mounted them could place, and the data-only lower layers, which the overlay shows at no path of
// their own, are left out.
std::optional<OverlayPlace> overlayPlaceOf(std::string_view mountInfo, std::string_view path);

// The layers' files that the overlay holding the real path `path` shows there: for a file, the
// topmost layer's file at that place (and, where the overlay may copy up metadata alone, the
// files below it too); for a folder, each layer's folder at that place down to the first layer
// that hides the rest. Empty when the path is not on an overlay, or its layers cannot be read.
std::vector<LayerFile> overlayLayerFiles(const std::string& path, bool isDirectory);

} // namespace OrletCore::platform
