#include "OrletCore/platform/PageMemory.hpp"

#include "OrletCore/platform/Parallel.hpp"
#include "OrletCore/support/Check.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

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

void prefaultPages(std::byte* memory, std::size_t bytes, ParallelTeam& team)
{
    static const auto pageBytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::size_t sliceBytes = std::size_t{1} << 19;
    const std::size_t slices = (bytes + sliceBytes - 1) / sliceBytes;
    team.forEachIndex(slices, 1, [&](std::size_t k) {
        const std::size_t end = std::min(bytes, (k + 1) * sliceBytes);
        for (std::size_t at = k * sliceBytes; at < end; at += pageBytes)
            reinterpret_cast<volatile std::byte*>(memory)[at] = std::byte{0};
    });
}

} // namespace OrletCore::platform
