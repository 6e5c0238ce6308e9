#pragma once

#include <string>
#include <string_view>

namespace OrletTest {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. Paths returned are real paths (no symbolic link on the way).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

    // Creates the folders on the way. Each returns the absolute path it made.
    std::string makeFolder(std::string_view relative) const;
    std::string writeFile(std::string_view relative, std::string_view contents = {}) const;
    std::string makeSymlink(std::string_view relative, const std::string& target) const;
    // A character device node with the null device's numbers, so a test can show what is done to a
    // device without the system's own within reach: "" where nodes cannot be made.
    std::string makeDeviceNode(std::string_view relative) const;
    // Makes `levels` folders, each named `name` inside the one before, starting in the temporary
    // folder, and opens the deepest: a descriptor for the caller to close. Works however deep the
    // path grows (beyond what the kernel takes in one piece).
    int makeNestedFolders(const std::string& name, int levels) const;

private:
    std::string path_;
};

// A temporary home folder: HOME, XDG_DATA_HOME and XDG_CONFIG_HOME point into it while the object
// lives, and are restored afterwards, so no test reaches the real home, journal, Trash, preferences
// or login items.
class TempHome : public TempDir {
public:
    TempHome();
    ~TempHome();

    std::string dataHome() const { return path() + "/.local/share"; }
    std::string configHome() const { return path() + "/.config"; }

private:
    std::string savedHome_, savedDataHome_, savedConfigHome_;
    bool hadHome_ = false, hadDataHome_ = false, hadConfigHome_ = false;
};

// The whole contents of a file ("" when it cannot be read).
std::string readFile(const std::string& path);

// Removes a path and everything below it, never following symbolic links.
void removeTree(const std::string& path);

} // namespace OrletTest
