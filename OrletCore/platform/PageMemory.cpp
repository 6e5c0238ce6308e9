#include "OrletCore/platform/PageMemory.hpp"

#include "OrletCore/support/Check.hpp"

#include <sys/mman.h>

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

} // namespace OrletCore::platform
