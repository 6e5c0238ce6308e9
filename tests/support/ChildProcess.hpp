#pragma once

#include "OrletCore/safety/ProcessUse.hpp"

#include <cstdint>
#include <functional>

namespace OrletTest {

// A forked child process that stays alive until the object goes: it names itself `holderName`,
// runs `setup` (only calls that are safe after fork), says it is ready and waits. (A program run
// in the background is `BackgroundProgram`.)
class Child {
public:
    static constexpr const char* holderName = "orlet-holder";

    explicit Child(const std::function<void()>& setup);
    ~Child();

    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    std::int32_t pid() const { return pid_; }
    OrletCore::ProcessUse use() const { return {pid_, holderName}; }

private:
    std::int32_t pid_ = -1;
    int releaseFd_ = -1;
};

} // namespace OrletTest
