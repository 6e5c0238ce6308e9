#pragma once

#include <cstdint>
#include <string>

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

private:
    std::int32_t pid_ = -1;
    std::string display_;
};

} // namespace OrletTest
