#include "VeltraneOrlet/views/DisplayCheck.hpp"

#include "OrletCore/platform/NamedThread.hpp"
#include "OrletCore/platform/SharedLibrary.hpp"
#include "OrletCore/platform/SocketPath.hpp"
#include "OrletCore/support/Text.hpp"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QString>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

namespace VeltraneOrlet::DisplayCheck {

namespace {

// The last of Qt's switch `name` among the arguments, as written ("-name" or "--name") and with
// the value after it; none when no switch has one.
struct QtSwitch {
    std::string written;
    std::string value;
};
std::optional<QtSwitch> qtSwitch(const std::vector<std::string>& arguments, std::string_view name)
{
    std::optional<QtSwitch> found;
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (argument.starts_with("--")) argument.remove_prefix(1);
        if (argument.starts_with('-') && argument.substr(1) == name) found = QtSwitch{arguments[i], arguments[i + 1]};
    }
    return found;
}

// The pieces of a list between its separators ("a;b", "/a:/b"), the empty ones too.
std::vector<std::string_view> pieces(std::string_view list, char separator)
{
    std::vector<std::string_view> found;
    while (true) {
        const std::size_t end = list.find(separator);
        found.push_back(list.substr(0, end));
        if (end == std::string_view::npos) return found;
        list.remove_prefix(end + 1);
    }
}

// The names of a list of platforms ("a;b"), each without its options ("xcb:nograb").
std::vector<std::string> platformNames(std::string_view list)
{
    std::vector<std::string> names;
    for (const std::string_view entry : pieces(list, ';')) names.emplace_back(entry.substr(0, entry.find(':')));
    return names;
}

// The entries of a list of platforms from the one at `first` on, as written.
std::string listFrom(std::string_view list, std::size_t first)
{
    const std::vector<std::string_view> entries = pieces(list, ';');
    std::string rest;
    for (std::size_t i = first; i < entries.size(); ++i) {
        if (!rest.empty() || i > first) rest += ';';
        rest += entries[i];
    }
    return rest;
}

// A span of time as the line says it: "5 seconds", "0.2 seconds".
std::string inSeconds(std::chrono::milliseconds span)
{
    const double seconds = static_cast<double>(span.count()) / 1000.0;
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return std::string(text) + (seconds == 1.0 ? " second" : " seconds");
}

void addOnce(std::vector<std::string>& list, std::string item)
{
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

std::string joined(const std::vector<std::string>& items, std::string_view between, std::string_view last)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? last : between;
        text += items[i];
    }
    return text;
}

// What every platform plugin of Qt 6 says it is in its metadata; Qt takes no other kind from the
// platforms folders.
constexpr const char* platformPluginKind = "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3";

} // namespace

Variables variablesOfProcess()
{
    const auto variable = [](const char* name) { return qEnvironmentVariable(name).toStdString(); };
    return {variable("DISPLAY"),         variable("WAYLAND_DISPLAY"),
            variable("QT_QPA_PLATFORM"), variable("XDG_SESSION_TYPE"),
            variable("QT_PLUGIN_PATH"),  variable("QT_QPA_PLATFORM_PLUGIN_PATH"),
            variable("XDG_RUNTIME_DIR")};
}

std::vector<std::string> platformFolders(const std::vector<std::string>& arguments, const Variables& variables,
                                         const std::string& qtPlugins, const std::string& programFolder)
{
    std::vector<std::string> folders;
    for (const std::string_view folder : pieces(variables.pluginPath, ':'))
        if (!folder.empty()) addOnce(folders, std::string(folder) + "/platforms");
    addOnce(folders, qtPlugins + "/platforms");
    addOnce(folders, programFolder + "/platforms");
    const std::optional<QtSwitch> named = qtSwitch(arguments, "platformpluginpath");
    if (const std::string own = named ? named->value : variables.platformPluginPath; !own.empty()) addOnce(folders, own);
    return folders;
}

PlatformPlugins platformPluginsIn(std::vector<std::string> folders)
{
    PlatformPlugins plugins{std::move(folders), {}};
    for (const std::string& folder : plugins.folders) {
        const QDir dir(QString::fromStdString(folder));
        for (const QString& file : dir.entryList(QDir::Files)) {
            if (!QLibrary::isLibrary(file)) continue;
            const QJsonObject metadata = QPluginLoader(dir.filePath(file)).metaData();
            if (metadata.value(QLatin1String("IID")).toString() != QLatin1String(platformPluginKind)) continue;
            const QJsonObject own = metadata.value(QLatin1String("MetaData")).toObject();
            for (const QJsonValue& key : own.value(QLatin1String("Keys")).toArray())
                addOnce(plugins.names, OrletCore::Text::lowercase(key.toString().toStdString()));
        }
    }
    std::sort(plugins.names.begin(), plugins.names.end());
    return plugins;
}

PlatformPlugins platformPluginsOfProcess(const std::vector<std::string>& arguments, const Variables& variables)
{
    return platformPluginsIn(platformFolders(arguments, variables,
                                             QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString(),
                                             OrletCore::platform::programFolder()));
}

void XDisconnect::operator()(xcb_connection_t* connection) const
{
    xcb_disconnect(connection);
}

XAnswer connectToXServer(const std::string& display, std::chrono::milliseconds within)
{
    // The client library waits for the server's answer to a new connection without limit: it
    // waits on a thread of its own, which closes the connection itself when it comes too late.
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false, abandoned = false;
        xcb_connection_t* connection = nullptr;
    };
    const auto pending = std::make_shared<Pending>();
    OrletCore::platform::NamedThread::spawnDetached(
        "orlet.display-check", OrletCore::platform::NamedThread::defaultStack, [pending, display] {
            // A server that closes the connection at once would have the library's first write
            // end the process.
            OrletCore::platform::failWritesToClosedConnectionsOnThisThread();
            int screen = 0;
            xcb_connection_t* connection = xcb_connect(display.c_str(), &screen);
            const std::lock_guard lock(pending->mutex);
            if (pending->abandoned) {
                xcb_disconnect(connection);
                return;
            }
            pending->connection = connection;
            pending->finished = true;
            pending->done.notify_all();
        });
    std::unique_lock lock(pending->mutex);
    if (!pending->done.wait_for(lock, within, [&] { return pending->finished; })) {
        pending->abandoned = true;
        return {Answer::late, {}};
    }
    XConnection connection(pending->connection);
    if (xcb_connection_has_error(connection.get()) != 0) return {Answer::unreachable, {}};
    return {Answer::answered, std::move(connection)};
}

Answer xServerAnswers(const std::string& display, std::chrono::milliseconds within)
{
    return connectToXServer(display, within).answer;
}

namespace {

// The Wayland wire: each message is its object's id, then its size in bytes (the header's 8
// included) in the upper half of a word and its opcode in the lower half, then its arguments,
// all 32-bit words in the machine's byte order.
using Word = std::uint32_t;
constexpr Word displayObject = 1;  // wl_display, there from the start
constexpr Word firstNewObject = 2; // the first id a client gives to an object of its own
constexpr Word displaySync = 0;    // wl_display.sync(callback: new_id)
constexpr Word displayDeleteId = 1; // wl_display.delete_id(id)
constexpr Word callbackDone = 0;   // wl_callback.done(serial)
constexpr std::size_t headerBytes = 8;
constexpr std::size_t mostMessageBytes = 4096;

struct Message {
    Word object = 0, opcode = 0;
    std::string arguments;
};

OrletCore::platform::Exchanged receiveMessage(int fd, Message& message, OrletCore::platform::Deadline deadline)
{
    using OrletCore::platform::Exchanged;
    std::string header;
    if (const Exchanged got = OrletCore::platform::receiveExactly(fd, headerBytes, header, deadline); got != Exchanged::done)
        return got;
    std::array<Word, 2> words{};
    std::memcpy(words.data(), header.data(), headerBytes);
    const std::size_t size = words[1] >> 16;
    if (size < headerBytes || size > mostMessageBytes || size % 4 != 0) return Exchanged::closed;
    message.object = words[0];
    message.opcode = words[1] & 0xffff;
    message.arguments.clear();
    return OrletCore::platform::receiveExactly(fd, size - headerBytes, message.arguments, deadline);
}

Word firstArgument(const Message& message)
{
    Word word = 0;
    if (message.arguments.size() >= sizeof word) std::memcpy(&word, message.arguments.data(), sizeof word);
    return word;
}

} // namespace

WaylandAnswer connectToCompositor(const std::string& socket, std::chrono::milliseconds within)
{
    using OrletCore::platform::Exchanged;
    const OrletCore::platform::Deadline deadline = std::chrono::steady_clock::now() + within;
    OrletCore::platform::Result<OrletCore::platform::FileDescriptor> connected = OrletCore::platform::connectLocal(socket);
    if (!connected) {
        // A full queue: something listens there, and takes no one in.
        const bool waiting = connected.error() == std::errc::resource_unavailable_try_again;
        return {waiting ? Answer::late : Answer::unreachable, {}};
    }
    OrletCore::platform::FileDescriptor fd = std::move(connected).value();
    const auto failed = [](Exchanged step) {
        return WaylandAnswer{step == Exchanged::late ? Answer::late : Answer::unreachable, {}};
    };

    const std::array<Word, 3> sync{displayObject, Word{12} << 16 | displaySync, firstNewObject};
    if (const Exchanged sent = OrletCore::platform::sendAll(
            fd.get(), std::string_view(reinterpret_cast<const char*>(sync.data()), sizeof sync), deadline);
        sent != Exchanged::done)
        return failed(sent);
    // The compositor answers with the callback's "done", then says the callback's id is free
    // again; anything else (a display error, which refuses the client) is no answer. Both
    // messages are read, and nothing after them, so that the client library that takes the
    // connection over starts where it would on a new one.
    Message message;
    if (const Exchanged got = receiveMessage(fd.get(), message, deadline); got != Exchanged::done) return failed(got);
    if (message.object != firstNewObject || message.opcode != callbackDone) return {Answer::unreachable, {}};
    if (const Exchanged got = receiveMessage(fd.get(), message, deadline); got != Exchanged::done) return failed(got);
    if (message.object != displayObject || message.opcode != displayDeleteId || firstArgument(message) != firstNewObject)
        return {Answer::unreachable, {}};
    return {Answer::answered, std::move(fd)};
}

Answer compositorAnswers(const std::string& socket, std::chrono::milliseconds within)
{
    return connectToCompositor(socket, within).answer;
}

std::optional<std::string> waylandSocket(const std::string& name, const std::string& runtimeFolder)
{
    std::string path = name;
    if (!name.starts_with('/')) {
        if (!runtimeFolder.starts_with('/')) return std::nullopt;
        path = runtimeFolder + "/" + name;
    }
    if (path.size() > OrletCore::platform::socketPathLimit()) return std::nullopt;
    return path;
}

Verdict examine(const std::vector<std::string>& arguments, const Variables& variables, const PlatformPlugins& plugins,
                const Answers& answers)
{
    // The X display is the one Qt's switch names, else DISPLAY's.
    const std::optional<QtSwitch> displaySwitch = qtSwitch(arguments, "display");
    const std::string xDisplay = displaySwitch ? displaySwitch->value : variables.display;

    // Qt's own switch comes before the variable, and the variable before Qt's default, which is
    // xcb, after wayland where Wayland is the session's.
    std::string platforms, said;
    if (const std::optional<QtSwitch> asked = qtSwitch(arguments, "platform")) {
        platforms = asked->value;
        said = asked->written + " " + platforms;
    } else if (!variables.platform.empty()) {
        platforms = variables.platform;
        said = "QT_QPA_PLATFORM=" + platforms;
    } else {
        // Without any display, that is what to mend first.
        if (xDisplay.empty() && variables.waylandDisplay.empty())
            return {std::string("DISPLAY and WAYLAND_DISPLAY are not set"), {}};
        platforms = !variables.waylandDisplay.empty() || variables.sessionType == "wayland" ? "wayland;xcb" : "xcb";
        said = "Qt's default " + platforms;
    }

    // Each display is asked once, however many names of the list stand for its platform.
    std::optional<Answer> xServer, compositor;
    const auto xAnswer = [&] {
        if (!xServer) xServer = answers.xServer(xDisplay, answers.within);
        return *xServer;
    };
    const auto waylandAnswer = [&] {
        if (!compositor) {
            const std::optional<std::string> socket = waylandSocket(variables.waylandDisplay, variables.runtimeFolder);
            compositor = socket ? answers.compositor(*socket, answers.within) : Answer::unreachable;
        }
        return *compositor;
    };
    // Where a display that is named did not answer, in which way.
    std::vector<std::string> unset, unreachable, late, unknown;
    const auto heard = [&](Answer answer, std::string where) {
        if (answer == Answer::answered) return true;
        addOnce(answer == Answer::late ? late : unreachable, std::move(where));
        return false;
    };

    // Each name of the list in turn, until one has its plugin and a display that answers.
    const std::vector<std::string> names = platformNames(platforms);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& asked = names[i];
        // Qt matches platform names without regard to case.
        const std::string name = OrletCore::Text::lowercase(asked);
        if (!std::binary_search(plugins.names.begin(), plugins.names.end(), name)) {
            addOnce(unknown, "\"" + asked + "\"");
        } else if (name == "xcb") {
            if (xDisplay.empty()) {
                addOnce(unset, "DISPLAY");
            } else if (std::string where = "the display " + xDisplay + " (" +
                                           (displaySwitch ? displaySwitch->written : "DISPLAY") + ")";
                       heard(xAnswer(), where)) {
                return {std::nullopt, listFrom(platforms, i), std::move(where)};
            }
        } else if (name.starts_with("wayland")) {
            const std::string& wayland = variables.waylandDisplay;
            if (wayland.empty()) {
                addOnce(unset, "WAYLAND_DISPLAY");
            } else {
                std::string where = "the display " + wayland + " (WAYLAND_DISPLAY)";
                if (!wayland.starts_with('/'))
                    where += variables.runtimeFolder.empty() ? " without XDG_RUNTIME_DIR" : " in " + variables.runtimeFolder;
                if (heard(waylandAnswer(), where)) return {std::nullopt, listFrom(platforms, i), std::move(where)};
            }
        } else {
            return {std::nullopt, listFrom(platforms, i)};
        }
    }
    std::vector<std::string> lacks;
    if (!unset.empty()) lacks.push_back(joined(unset, ", ", " and ") + (unset.size() > 1 ? " are not set" : " is not set"));
    if (!unreachable.empty()) lacks.push_back("cannot connect to " + joined(unreachable, ", ", " or "));
    if (!late.empty())
        lacks.push_back(joined(late, ", ", " or ") + " did not answer in time, within " + inSeconds(answers.within));
    if (!unknown.empty()) {
        std::string none = "there is no platform plugin for " + joined(unknown, ", ", " or ");
        none += plugins.names.empty() ? ", nor any other in " + joined(plugins.folders, ", ", " or ")
                                      : ", only for " + joined(plugins.names, ", ", ", ");
        lacks.push_back(std::move(none));
    }
    return {said + " but " + joined(lacks, ", ", " and "), {}};
}

std::optional<std::string> missingDisplay(const std::vector<std::string>& arguments, const Variables& variables,
                                          const PlatformPlugins& plugins, const Answers& answers)
{
    return examine(arguments, variables, plugins, answers).missing;
}

ProcessVerdict examineProcess(const std::vector<std::string>& arguments)
{
    const Variables variables = variablesOfProcess();
    ProcessVerdict found;
    Answers answers;
    answers.xServer = [&found](const std::string& display, std::chrono::milliseconds within) {
        XAnswer answer = connectToXServer(display, within);
        found.xServer = std::move(answer.connection);
        return answer.answer;
    };
    answers.compositor = [&found](const std::string& socket, std::chrono::milliseconds within) {
        WaylandAnswer answer = connectToCompositor(socket, within);
        found.compositor = std::move(answer.connection);
        return answer.answer;
    };
    found.verdict = examine(arguments, variables, platformPluginsOfProcess(arguments, variables), answers);
    return found;
}

} // namespace VeltraneOrlet::DisplayCheck
