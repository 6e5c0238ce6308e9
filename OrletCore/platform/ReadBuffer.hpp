#pragma once

#include <cstddef>

namespace OrletCore::platform {

// Writable memory to read a large file into whole. It is mapped on its own and asks for huge
// pages where the system offers them, so that filling it takes a few page faults instead of one
// for every 4 KiB; it goes back to the system in one piece. Empty when the memory cannot be had.
class ReadBuffer {
public:
    explicit ReadBuffer(std::size_t size);
    ~ReadBuffer();
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    explicit operator bool() const { return data_ != nullptr; }
    char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace OrletCore::platform
