/*
 * Gives tests a folder of their own on the real disk and clears it away afterwards. The TempDir
 * constructor makes the folder, the make and write methods join their relative path to it, and the
 * destructor hands it to removeTree. TempHome adds a swap of three environment variables, which
 * belong to the whole process, so objects that overlap must go in the reverse order of their
 * making.
 */
#include "tests/support/TempDir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace OrletTest {
namespace fs = std::filesystem;

namespace {

std::string systemTemp()
{
    // An empty or relative TMPDIR is passed over for /tmp, so the folder does not depend on the
    // current directory.
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

void makeParents(const std::string& path)
{
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent);
}

} // namespace

TempDir::TempDir()
{
    std::string pattern = systemTemp() + "/orlet-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // mkdtemp has filled in the X's of the pattern in place. canonical then resolves symbolic
    // links, as when TMPDIR itself is one, so that path_ is a real path.
    path_ = fs::canonical(pattern).string();
}

TempDir::~TempDir()
{
    removeTree(path_);
}

std::string TempDir::makeFolder(std::string_view relative) const
{
    const std::string full = *this / relative;
    fs::create_directories(full);
    return full;
}

std::string TempDir::writeFile(std::string_view relative, std::string_view contents) const
{
    const std::string full = *this / relative;
    makeParents(full);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) throw std::runtime_error("could not write " + full);
    return full;
}

std::string TempDir::makeSymlink(std::string_view relative, const std::string& target) const
{
    const std::string full = *this / relative;
    makeParents(full);
    if (::symlink(target.c_str(), full.c_str()) != 0) throw std::runtime_error("symlink failed: " + full);
    return full;
}

std::string TempDir::makeDeviceNode(std::string_view relative) const
{
    const std::string full = *this / relative;
    makeParents(full);
    return ::mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0 ? full : std::string();
}

int TempDir::makeNestedFolders(const std::string& name, int levels) const
{
    // Each level is made and opened relative to the descriptor of the one above, so no long path
    // is ever passed to the kernel, and the parent is closed before going on, so depth does not
    // use up descriptors. With 0 levels the caller gets the temporary folder itself.
    int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < levels && fd >= 0; ++level) {
        if (::mkdirat(fd, name.c_str(), 0755) != 0) throw std::runtime_error("mkdirat failed at level " + std::to_string(level));
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd < 0) throw std::runtime_error("could not open a nested folder");
    return fd;
}

TempHome::TempHome()
{
    if (const char* home = std::getenv("HOME")) {
        // A variable that was unset differs from one set to an empty string; the flag lets the
        // destructor unset the first and put back the second. The value is copied because setenv
        // may invalidate what getenv returned.
        hadHome_ = true;
        savedHome_ = home;
    }
    if (const char* data = std::getenv("XDG_DATA_HOME")) {
        hadDataHome_ = true;
        savedDataHome_ = data;
    }
    if (const char* config = std::getenv("XDG_CONFIG_HOME")) {
        hadConfigHome_ = true;
        savedConfigHome_ = config;
    }
    ::setenv("HOME", path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
}

// Runs before ~TempDir, so the variables are back before the folder they pointed to is removed.
TempHome::~TempHome()
{
    if (hadHome_) ::setenv("HOME", savedHome_.c_str(), 1);
    else ::unsetenv("HOME");
    if (hadDataHome_) ::setenv("XDG_DATA_HOME", savedDataHome_.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    if (hadConfigHome_) ::setenv("XDG_CONFIG_HOME", savedConfigHome_.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void removeTree(const std::string& path)
{
    std::error_code error;
    // Tests may leave immutable or unwritable entries behind; make folders writable first.
    for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // is_directory follows symbolic links, and so does the permission change, so without the
        // second test a link to a folder outside the tree would have its target's mode altered.
        // The change comes before the increment, which is what opens the folder.
        if (it->is_directory(error) && !it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(path, error);
}

} // namespace OrletTest
