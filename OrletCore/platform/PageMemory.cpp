#include "OrletCore/platform/PageMemory.hpp"

#include "OrletCore/support/Check.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace OrletCore::platform {

std::byte* mapPages(std::size_t bytes)
{
    void* const pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ORLET_CHECK(pages != MAP_FAILED, "out of memory for mapped pages");
    return static_cast<std::byte*>(pages);
}

void unmapPages(std::byte* pages, std::size_t bytes)
{
    if (pages != nullptr) ::munmap(pages, bytes);
}

void discardPages(std::byte* memory, std::size_t bytes)
{
    static const auto pageBytes = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t first = (at + pageBytes - 1) & ~(pageBytes - 1), end = (at + bytes) & ~(pageBytes - 1);
    if (first < end) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

} // namespace OrletCore::platform
