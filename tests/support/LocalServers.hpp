#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace OrletTest {

// A display that no X server takes here: servers started for tests pick the lowest free numbers,
// and a desktop's own are low too.
inline constexpr const char* displayWithoutServer = ":7301";

// Leaves a local socket at `path` that nobody listens on, as a server leaves it when it is killed.
void leaveSocket(const std::string& path);

// A local socket that listens at `path` while the object lives and accepts no one by itself:
// connections wait in its queue. Throws when it cannot listen there.
class ListeningSocket {
public:
    explicit ListeningSocket(const std::string& path);
    ~ListeningSocket();
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    // Accepts the connections waiting in the queue and closes them, so it has room again.
    void dropWaiting();

private:
    int fd_ = -1;
    std::string path_;
};

// A local socket that listens at `path` while the object lives and closes every connection as
// soon as it comes, as a server that turns its clients away. Throws when it cannot listen there.
class ClosingSocket {
public:
    explicit ClosingSocket(const std::string& path);
    ~ClosingSocket();
    ClosingSocket(const ClosingSocket&) = delete;
    ClosingSocket& operator=(const ClosingSocket&) = delete;

private:
    int fd_ = -1, stop_[2] = {-1, -1};
    std::string path_;
    std::thread closer_;
};

// An X display of the test's own that is no X server: the client library finds it at its name in
// the abstract namespace, which it tries first, for a display number no other program holds. It
// listens and reads nothing (`silent`), or closes every connection at once.
class FakeXDisplay {
public:
    enum class Kind { silent, closing };
    explicit FakeXDisplay(Kind kind);
    ~FakeXDisplay();
    FakeXDisplay(const FakeXDisplay&) = delete;
    FakeXDisplay& operator=(const FakeXDisplay&) = delete;

    const std::string& display() const { return display_; } // ":N"

private:
    int fd_ = -1, stop_[2] = {-1, -1};
    std::string display_;
    std::thread closer_;
};

// An X server of the test's own (Xvfb) on a display it picks itself among the free ones, and that
// takes connections once the object is made; stopped when the object goes, or when the thread
// that made it ends. It listens on local sockets only. Throws when it cannot be started.
class VirtualXServer {
public:
    VirtualXServer();
    ~VirtualXServer();
    VirtualXServer(const VirtualXServer&) = delete;
    VirtualXServer& operator=(const VirtualXServer&) = delete;

    const std::string& display() const { return display_; } // ":N", as DISPLAY has it

    // Stops it as SIGSTOP does: its socket still takes connections into its queue, and it answers
    // none of them.
    void stop();

private:
    std::int32_t pid_ = -1;
    std::string display_;
};

class BackgroundProgram;

// A Wayland compositor of the test's own (weston, headless, 1280 × 800) at the socket `name` in the
// runtime folder `runtime`, which takes connections once the object is made; ended when the object
// goes. XDG_RUNTIME_DIR is `runtime` from then on, for the programs the test starts too. Throws
// when it cannot be started.
class VirtualCompositor {
public:
    VirtualCompositor(const std::string& runtime, const std::string& name);
    ~VirtualCompositor();
    VirtualCompositor(const VirtualCompositor&) = delete;
    VirtualCompositor& operator=(const VirtualCompositor&) = delete;

    const std::string& socket() const { return socket_; } // its path

    // Stops it as SIGSTOP does (see VirtualXServer::stop), or ends it as a crash would (SIGKILL).
    void stop();
    void kill();

private:
    std::string socket_;
    std::unique_ptr<BackgroundProgram> program_;
};

} // namespace OrletTest
