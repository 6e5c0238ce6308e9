#pragma once

#include "OrletCore/platform/DirectorySource.hpp"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace OrletTest {

// A made-up file system for walks: folders, files, links and what Linux cannot make on demand
// (entries with errors, folders that cannot be opened or listed, cloud placeholders, aliases,
// shared blocks, other devices). Paths are absolute raw byte strings; parents are declared before
// their entries. Nothing is read from the disk.
class FakeDirectorySource : public OrletCore::platform::DirectorySource {
public:
    using ItemStatus = OrletCore::platform::ItemStatus;

    struct Folder {
        bool openFails = false;
        std::optional<std::size_t> listingFailsAfter; // entries handed out before listing fails
        std::optional<std::uint64_t> openedDevice;    // the device the opened folder reports
        std::size_t batchSize = 0;                     // entries per read; 0: all at once
    };

    explicit FakeDirectorySource(std::uint64_t device = 1) : device_(device) {}

    // Each returns the item's status for further changes. The item is also listed in its parent.
    ItemStatus& addFolder(const std::string& path);
    ItemStatus& addFile(const std::string& path, std::uint64_t allocated, std::int64_t size = 0);
    ItemStatus& addSymlink(const std::string& path);
    // An entry of a folder that comes back with an error (an empty name is allowed).
    void addBrokenEntry(const std::string& folder, const std::string& name);
    Folder& folder(const std::string& path) { return folders_.at(path).folder; }
    // `path` resolves to `target`.
    void addLink(const std::string& path, const std::string& target) { links_[path] = target; }

    // Called on the worker's thread whenever a folder is about to be opened.
    std::function<void(const std::string& path)> onOpen;

    std::optional<std::string> resolve(const std::string& path) const override;
    std::optional<ItemStatus> examine(const std::string& path) const override;
    std::unique_ptr<OrletCore::platform::DirectoryReader> makeReader() const override;

    std::vector<std::string> openedFolders() const;
    std::vector<std::string> readerThreadNames() const;

private:
    struct Listed {
        std::string name;
        bool error = false;
        std::string path; // for entries without an error
    };
    struct FolderData {
        Folder folder;
        std::vector<Listed> entries;
    };
    class Reader;

    ItemStatus& add(const std::string& path, OrletCore::platform::EntryType type);

    std::uint64_t device_;
    std::uint64_t nextInode_ = 100;
    std::map<std::string, ItemStatus> items_;
    std::map<std::string, FolderData> folders_;
    std::map<std::string, std::string> links_;
    mutable std::mutex mutex_;
    mutable std::vector<std::string> opened_;
    mutable std::vector<std::string> threadNames_;
};

} // namespace OrletTest
