#include "VeltraneOrlet/views/DisplayEnd.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/ProcessEnd.hpp"
#include "OrletCore/platform/SocketPath.hpp"

#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <utility>

namespace VeltraneOrlet::DisplayEnd {
namespace {

// What the message handler needs: set once, before it is installed, and kept to the end.
int watchedFd = -1;
std::string* watchedDisplay = nullptr;
QtMessageHandler earlierHandler = nullptr;

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Qt says the connection broke right before it ends the process: that is the end's moment.
    if (OrletCore::platform::hungUp(watchedFd)) lost(*watchedDisplay);
    if (earlierHandler != nullptr) earlierHandler(type, context, message);
}

} // namespace

std::string line(const std::string& display)
{
    return "VeltraneOrlet: the connection to " + display + " ended, and the window with it; the program ends";
}

void watch(int fd, std::string display)
{
    watchedFd = fd;
    watchedDisplay = new std::string(std::move(display)); // read up to the process's last moment
    earlierHandler = qInstallMessageHandler(onMessage);
    OrletCore::platform::NamedThread::spawnDetached("orlet.display-end", OrletCore::platform::NamedThread::defaultStack,
                                                    [fd] {
                                                        OrletCore::platform::waitForHangUp(fd);
                                                        lost(*watchedDisplay);
                                                    });
}

void lost(const std::string& display)
{
    // The thread that says the line is the one that ends the process, once it is said: a thread of
    // Qt's meets the end a moment after the watch does.
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set()) OrletCore::platform::ProcessEnd::awaitTheEnd();
    std::fprintf(stderr, "%s\n", line(display).c_str());
    OrletCore::platform::ProcessEnd::now(1);
}

} // namespace VeltraneOrlet::DisplayEnd
