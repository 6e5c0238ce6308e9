#pragma once

#include "OrletCore/safety/ProcessUse.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace OrletTest {

// A child process that stays alive until the object goes. A forked child names itself
// `holderName`, runs `setup` (only calls that are safe after fork), says it is ready and waits; a
// spawned child runs a program whose standard input is held open by the test.
class Child {
public:
    static constexpr const char* holderName = "orlet-holder";

    explicit Child(const std::function<void()>& setup);
    explicit Child(const std::vector<std::string>& arguments);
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
