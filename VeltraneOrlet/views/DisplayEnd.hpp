#pragma once

#include <string>

// The end of the display's connection under the window. Qt's platforms meet it with a line of
// their own, sometimes one from each of their threads, and end the process there, X11's through
// exit, which runs the destructors of statics under worker threads that are still busy. The
// program ends instead with one line of its own, the way `main` ends, once the moves to the Trash
// and back under way are whole, each with its journal line.
namespace VeltraneOrlet::DisplayEnd {

// The line said when the connection to `display` ended (as the display check names it: "the
// display wayland-0 (WAYLAND_DISPLAY)").
std::string line(const std::string& display);

// From now on the end of the connection `fd` to `display` ends the process with its line and
// status 1: a thread waits for the connection to hang up, and a message of Qt's that comes once it
// has hung up, Qt's own line before its own end, ends the process in its place. Called once.
void watch(int fd, std::string display);

// Ends the process as the end of the connection to `display` does: the line once, on standard
// error, then the process's end. From any thread, once; a later call waits for the first one's end.
[[noreturn]] void lost(const std::string& display);

} // namespace VeltraneOrlet::DisplayEnd
