#pragma once

#include "OrletCore/platform/FileDescriptor.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

// Whether Qt will find a display that answers to show the windows on, asked before the application
// object is made: Qt aborts the process when it finds none, with advice that does not fit.
namespace VeltraneOrlet::DisplayCheck {

// What says where windows go: the desktop's displays, the platform picked for Qt and where Qt
// looks for the plugins of platforms.
struct Variables {
    std::string display = {};            // DISPLAY, for X11 ("xcb")
    std::string waylandDisplay = {};     // WAYLAND_DISPLAY: the compositor's socket, a name in the runtime folder or a path
    std::string platform = {};           // QT_QPA_PLATFORM
    std::string sessionType = {};        // XDG_SESSION_TYPE: "wayland" makes Wayland Qt's first choice
    std::string pluginPath = {};         // QT_PLUGIN_PATH: more folders of plugins, ':' between them
    std::string platformPluginPath = {}; // QT_QPA_PLATFORM_PLUGIN_PATH: one more folder of platform plugins
    std::string runtimeFolder = {};      // XDG_RUNTIME_DIR, where the compositor's socket lies
};
Variables variablesOfProcess();

// The platforms Qt has a plugin for: the folders it looks in and the names their plugins answer
// to, in lower case, sorted.
struct PlatformPlugins {
    std::vector<std::string> folders;
    std::vector<std::string> names;
};
PlatformPlugins platformPluginsOfProcess(const std::vector<std::string>& arguments, const Variables& variables);

// The folders Qt looks in for platform plugins: the "platforms" folder of each folder of
// QT_PLUGIN_PATH, of Qt's own plugins and of the program's folder, and the folder that Qt's
// "-platformpluginpath" switch names, else QT_QPA_PLATFORM_PLUGIN_PATH.
std::vector<std::string> platformFolders(const std::vector<std::string>& arguments, const Variables& variables,
                                         const std::string& qtPlugins, const std::string& programFolder);

// The names the platform plugins in `folders` answer to. Each plugin's own list of names is read
// from the metadata in its file, as Qt reads it, without loading the plugin: the file's name does
// not tell ("libqwayland-generic.so" answers to "wayland").
PlatformPlugins platformPluginsIn(std::vector<std::string> folders);

// How long a display may take to answer the check before it counts as one that does not answer:
// a display that takes the connection and never answers (a compositor or X server that is
// stopped, a session half torn down) would otherwise hold the start for ever, inside Qt.
inline constexpr std::chrono::milliseconds answerDeadline{5000};

// What a display said when it was asked.
enum class Answer {
    answered,
    unreachable, // nothing took the connection, or it closed it without an answer
    late,        // it took the connection and did not answer before the deadline
};

// A connection to an X server, closed when it goes.
struct XDisconnect {
    void operator()(xcb_connection_t* connection) const;
};
using XConnection = std::unique_ptr<xcb_connection_t, XDisconnect>;

// A connection to the X server that `display` names (as DISPLAY has it), made as Qt's X11
// platform makes its own, with the authority XAUTHORITY gives, and the server's answer to it read
// within `within`: the connection when it answered.
struct XAnswer {
    Answer answer = Answer::unreachable;
    XConnection connection;
};
XAnswer connectToXServer(const std::string& display, std::chrono::milliseconds within = answerDeadline);
// Whether the X server that `display` names answers a connection within `within`; the connection
// is closed at once.
Answer xServerAnswers(const std::string& display, std::chrono::milliseconds within = answerDeadline);

// The path of the compositor's socket that `name` (WAYLAND_DISPLAY) stands for, as the Wayland
// client library makes it: the name itself when it is a path, else the name in the runtime
// folder, which must be a path too; none when there is no such path or it is longer than a
// socket's address takes.
std::optional<std::string> waylandSocket(const std::string& name, const std::string& runtimeFolder);

// A connection to the compositor at `socket` that has made one round trip within `within`: the
// display's sync, answered by its callback's "done" and the callback's end. Such a connection is
// as fresh as a new one for the Wayland client library, which may take it over (WAYLAND_SOCKET).
struct WaylandAnswer {
    Answer answer = Answer::unreachable;
    OrletCore::platform::FileDescriptor connection;
};
WaylandAnswer connectToCompositor(const std::string& socket, std::chrono::milliseconds within = answerDeadline);
// Whether the compositor at `socket` answers a round trip within `within`; the connection is closed.
Answer compositorAnswers(const std::string& socket, std::chrono::milliseconds within = answerDeadline);

// How the check asks a display whether it answers, each within `within`: an X server by its
// display, a compositor by its socket. The live ones by default.
struct Answers {
    std::function<Answer(const std::string& display, std::chrono::milliseconds within)> xServer = xServerAnswers;
    std::function<Answer(const std::string& socket, std::chrono::milliseconds within)> compositor = compositorAnswers;
    std::chrono::milliseconds within = answerDeadline;
};

// What the check found: why Qt would have no display to show windows on, or nothing when it has
// one; and then the platforms for Qt to take, as its "-platform" switch takes them: the list Qt
// would go through, from the first name whose display answered on. Qt itself would try the names
// before it as well, and wait without limit for a display that does not answer.
struct Verdict {
    std::optional<std::string> missing;
    std::string platforms;
    std::string display = {}; // the display that answered, as the line names it: "the display :0 (DISPLAY)"
};

// Why Qt would have no display to show windows on, and the platforms it is to take. The platform
// is Qt's "-platform" switch, else QT_QPA_PLATFORM (a list tried in order, "wayland;xcb", each name
// with options after a colon), else Qt's default here: xcb, after wayland when WAYLAND_DISPLAY is
// set or the session is Wayland's. Qt takes the first name of the list that has a plugin among
// `plugins` and a display that answers: X11's is the one Qt's "-display" switch names, else
// DISPLAY's, and Wayland's the socket of WAYLAND_DISPLAY; a platform that draws without a desktop
// (offscreen, minimal, vnc …) is a display of its own. When none does, the answer says what each
// lacks: a variable, a display that answers, or answers in time (named with the variable that
// names it), or a plugin, with the platforms there are plugins for.
Verdict examine(const std::vector<std::string>& arguments, const Variables& variables, const PlatformPlugins& plugins,
                const Answers& answers = {});
// The reason alone.
std::optional<std::string> missingDisplay(const std::vector<std::string>& arguments, const Variables& variables,
                                          const PlatformPlugins& plugins, const Answers& answers = {});

// What the check of this process found, with its variables and the plugins Qt would find, and the
// connection to the display that answered. The X server's stays open for the caller to close once
// Qt has made its own: an X server that has no other client starts itself anew when its last one
// leaves, and turns away a connection that comes meanwhile, as Qt's would. The compositor's is for
// Qt to take over.
struct ProcessVerdict {
    Verdict verdict;
    XConnection xServer;
    OrletCore::platform::FileDescriptor compositor;
};
ProcessVerdict examineProcess(const std::vector<std::string>& arguments);

} // namespace VeltraneOrlet::DisplayCheck
