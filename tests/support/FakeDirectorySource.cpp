/*
 * Plays a directory tree from memory for code that lists folders through a DirectoryReader. The
 * add methods record an item's status and enter it in its parent's listing, so a parent folder has
 * to be added before its children. Each reader walks one open folder at a time, in the order of
 * adding, and looks up statuses as it goes. Readers on several threads share the logs of opened
 * paths and thread names, which a mutex guards.
 */
#include "tests/support/FakeDirectorySource.hpp"

#include "OrletCore/platform/NamedThread.hpp"

#include <stdexcept>

namespace OrletTest {
using OrletCore::platform::DirectoryEntry;
using OrletCore::platform::DirectoryReader;
using OrletCore::platform::EntryType;

namespace {

// "/a/b" gives "/a", while "/a" and "/" both give "/".
std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) throw std::invalid_argument("not an absolute path: " + path);
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

} // namespace

class FakeDirectorySource::Reader final : public DirectoryReader {
public:
    // Logs the thread that makes the reader, which need not be the one that later uses it.
    explicit Reader(const FakeDirectorySource& source) : source_(source)
    {
        const std::lock_guard lock(source_.mutex_);
        source_.threadNames_.push_back(OrletCore::platform::currentThreadName());
    }

    OrletCore::platform::Result<Opened> open(const std::string& path, const OrletCore::platform::FolderHandle&) override
    {
        // Called before the mutex is taken, so the hook may itself ask for `openedFolders()`.
        if (source_.onOpen) source_.onOpen(path);
        {
            const std::lock_guard lock(source_.mutex_);
            // Logged before the checks, so refused folders appear too.
            source_.opened_.push_back(path);
        }
        const auto it = source_.folders_.find(path);
        if (it == source_.folders_.end() || it->second.folder.openFails)
            return std::make_error_code(std::errc::permission_denied);
        data_ = &it->second;
        next_ = 0;
        // `openedDevice` lets the opened folder report another device than its item's status does.
        return Opened{data_->folder.openedDevice.value_or(source_.items_.at(path).device)};
    }

    Batch read() override
    {
        batch_.clear();
        const Folder& f = data_->folder;
        // With 5 entries, a batch size of 2 and a failure after 3, the reads give 2 entries, then
        // 1, then an empty batch marked as failed. A batch size of 0 puts all that may be listed
        // in one batch.
        const std::size_t limit = f.listingFailsAfter.value_or(data_->entries.size());
        const std::size_t per = f.batchSize == 0 ? data_->entries.size() : f.batchSize;
        while (next_ < data_->entries.size() && next_ < limit && batch_.size() < per) {
            const Listed& e = data_->entries[next_++];
            DirectoryEntry entry;
            entry.name = e.name;
            entry.error = e.error;
            // Looked up at read time, so changes made to an item after it was added show here.
            if (!e.error) entry.status = source_.items_.at(e.path);
            batch_.push_back(entry);
        }
        // The failure comes alone, after the entries before it were delivered; an empty batch
        // without it means the end.
        const bool failed = batch_.empty() && next_ >= limit && limit < data_->entries.size();
        return {batch_, failed};
    }

    void close() override { data_ = nullptr; }

private:
    const FakeDirectorySource& source_;
    const FolderData* data_ = nullptr;
    std::size_t next_ = 0;
    std::vector<DirectoryEntry> batch_;
};

FakeDirectorySource::ItemStatus& FakeDirectorySource::add(const std::string& path, EntryType type)
{
    ItemStatus status;
    status.type = type;
    status.inode = nextInode_++;
    status.device = device_;
    status.modifiedSeconds = 1'700'000'000;
    ItemStatus& stored = items_[path] = status;
    // The root is its own parent by `parentOf`, and must not be listed inside itself.
    if (const auto parent = folders_.find(parentOf(path)); parent != folders_.end() && path != "/")
        parent->second.entries.push_back({nameOf(path), false, path});
    return stored;
}

FakeDirectorySource::ItemStatus& FakeDirectorySource::addFolder(const std::string& path)
{
    ItemStatus& s = add(path, EntryType::directory);
    s.linkCount = 2;
    s.size = 4096;
    s.allocated = 4096;
    // Creates an empty listing, without which `open` refuses the path; one that exists keeps its
    // entries.
    folders_[path];
    return s;
}

FakeDirectorySource::ItemStatus& FakeDirectorySource::addFile(const std::string& path, std::uint64_t allocated,
                                                              std::int64_t size)
{
    ItemStatus& s = add(path, EntryType::other);
    s.allocated = allocated;
    s.size = size;
    return s;
}

FakeDirectorySource::ItemStatus& FakeDirectorySource::addSymlink(const std::string& path)
{
    ItemStatus& s = add(path, EntryType::symlink);
    s.size = 10;
    return s;
}

void FakeDirectorySource::addBrokenEntry(const std::string& folder, const std::string& name)
{
    // The path can stay empty because `read` looks up no status for an entry with an error. A
    // folder that was not added makes `at` throw.
    folders_.at(folder).entries.push_back({name, true, ""});
}

std::optional<std::string> FakeDirectorySource::resolve(const std::string& path) const
{
    // Links come first, so a path with both a link and an item resolves to the link's target.
    if (const auto link = links_.find(path); link != links_.end()) return link->second;
    if (items_.contains(path)) return path;
    return std::nullopt;
}

std::optional<FakeDirectorySource::ItemStatus> FakeDirectorySource::examine(const std::string& path) const
{
    const auto it = items_.find(path);
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

std::unique_ptr<DirectoryReader> FakeDirectorySource::makeReader() const
{
    // The reader keeps a reference to this source, which has to outlive it.
    return std::make_unique<Reader>(*this);
}

std::vector<std::string> FakeDirectorySource::openedFolders() const
{
    // Copies under the lock, as readers may still be appending.
    const std::lock_guard lock(mutex_);
    return opened_;
}

std::vector<std::string> FakeDirectorySource::readerThreadNames() const
{
    const std::lock_guard lock(mutex_);
    return threadNames_;
}

} // namespace OrletTest
