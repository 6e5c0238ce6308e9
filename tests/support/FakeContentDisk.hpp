#pragma once

#include "OrletCore/finders/DuplicateFinder.hpp"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace OrletTest {

// Files held in memory for the duplicate finder, with the faults a disk can show. Thread-safe
// once filled: the finder's threads only read it, and the counters are atomic.
class FakeContentDisk {
public:
    struct File {
        OrletCore::FileStamp stamp;           // what lstat and fstat answer
        std::string content;
        bool opens = true;                    // false: every open fails
        std::optional<std::uint64_t> failsFrom; // a read that reaches this offset fails
        // Once a read reaches this offset the file has been written to: from then on lstat and
        // fstat answer the stamp below (the bytes read stay the same).
        std::optional<std::uint64_t> rewrittenFrom;
        OrletCore::FileStamp rewrittenStamp;
    };

    // Adds a file at a path; its stamp's size is the content's length unless set already.
    File& add(const std::string& path, File file);
    File& at(const std::string& path) { return files_.at(path).file; }

    OrletCore::DuplicateFinder::Operations operations();

    // The most handles open at one time so far.
    std::size_t mostOpen() const { return mostOpen_.load(); }
    std::size_t openNow() const { return openNow_.load(); }
    // The bytes read of one file so far.
    std::uint64_t bytesRead(const std::string& path) const { return files_.at(path).read->load(); }

private:
    struct Entry {
        File file;
        std::unique_ptr<std::atomic<std::uint64_t>> read;
        std::unique_ptr<std::atomic<bool>> rewritten;

        // What lstat and fstat answer now.
        OrletCore::platform::FileStatus status() const;
    };
    std::map<std::string, Entry> files_;
    std::vector<const Entry*> byHandle_;
    std::atomic<std::size_t> openNow_{0};
    std::atomic<std::size_t> mostOpen_{0};
};

} // namespace OrletTest
