#pragma once

#include "OrletCore/safety/ProcessUse.hpp"

#include <cstdint>
#include <functional>
#include <string>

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

// A forked child that holds `path` open on its only descriptor beyond the standard three and moves
// that descriptor nonstop, each time a dup to the lowest free number from a start and a close of
// the old number, so the file stays open all along under one number or two. The start is 3, or
// one between 100 and 150 picked at random each time, or either of the two at random. Or, anywhere
// below its limit of 20,000 descriptors: a dup onto a free number picked at random, then a close of
// the old one. With more threads, each moves a descriptor of its own on the file alike (anywhere:
// among numbers of its own); with still descriptors, it holds that many more on /dev/null, which
// never move; with a working folder, it works there. It ends when the object goes, or with its
// parent.
class MovingHolder {
public:
    enum class From { three, between100And150, either, anywhereBelowItsLimit };
    struct Shape;

    MovingHolder(const std::string& path, From from);
    MovingHolder(const std::string& path, const Shape& shape);
    ~MovingHolder();

    MovingHolder(const MovingHolder&) = delete;
    MovingHolder& operator=(const MovingHolder&) = delete;

    std::int32_t pid() const { return pid_; }
    OrletCore::ProcessUse use() const { return {pid_, Child::holderName}; }

    static constexpr int limit = 20000;

private:
    std::int32_t pid_ = -1;
};

struct MovingHolder::Shape {
    From from = From::three;
    int threads = 1;
    int stillDescriptors = 0;
    std::string workingFolder;
};

// A forked child that opens and closes `path` nonstop, as a build, an indexer or a watcher does
// with the files it works on, or, without a path, a socket. It ends when the object goes, or with
// its parent.
class BusyOpener {
public:
    explicit BusyOpener(const std::string& path);
    ~BusyOpener();

    BusyOpener(const BusyOpener&) = delete;
    BusyOpener& operator=(const BusyOpener&) = delete;

    std::int32_t pid() const { return pid_; }

private:
    std::int32_t pid_ = -1;
};

// Sends the descriptor over a socket pair that the calling process makes and keeps, never
// receiving it, and closes it: the file stays open, in flight, on no descriptor of any process.
// False when it could not be sent. For a child process, after the fork.
bool sendToNoOne(int fd);

} // namespace OrletTest
