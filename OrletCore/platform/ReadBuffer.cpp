#include "OrletCore/platform/ReadBuffer.hpp"

#include <sys/mman.h>

namespace OrletCore::platform {

ReadBuffer::ReadBuffer(std::size_t size)
{
    if (size == 0) return;
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return;
    ::madvise(mapped, size, MADV_HUGEPAGE); // only a hint: without huge pages the memory works the same
    data_ = static_cast<char*>(mapped);
    size_ = size;
}

ReadBuffer::~ReadBuffer()
{
    if (data_ != nullptr) ::munmap(data_, size_);
}

} // namespace OrletCore::platform
