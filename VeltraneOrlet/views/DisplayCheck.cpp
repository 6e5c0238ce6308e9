#include "VeltraneOrlet/views/DisplayCheck.hpp"

#include "OrletCore/platform/SharedLibrary.hpp"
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

XConnection connectToXServer(const std::string& display)
{
    int screen = 0;
    XConnection connection(xcb_connect(display.c_str(), &screen));
    if (xcb_connection_has_error(connection.get()) != 0) connection.reset();
    return connection;
}

bool xServerAnswers(const std::string& display)
{
    return connectToXServer(display) != nullptr;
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

std::optional<std::string> missingDisplay(const std::vector<std::string>& arguments, const Variables& variables,
                                          const PlatformPlugins& plugins, const Answers& answers)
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
            return std::string("DISPLAY and WAYLAND_DISPLAY are not set");
        platforms = !variables.waylandDisplay.empty() || variables.sessionType == "wayland" ? "wayland;xcb" : "xcb";
        said = "Qt's default " + platforms;
    }

    // Each display is asked once, however many names of the list stand for its platform.
    std::optional<bool> xServer, compositor;
    const auto xAnswers = [&] {
        if (!xServer) xServer = answers.xServer(xDisplay);
        return *xServer;
    };
    const auto waylandAnswers = [&] {
        if (!compositor) {
            const std::optional<std::string> socket = waylandSocket(variables.waylandDisplay, variables.runtimeFolder);
            compositor = socket && answers.compositor(*socket);
        }
        return *compositor;
    };

    // Each name of the list in turn, until one has its plugin and a display that answers.
    std::vector<std::string> unset, silent, unknown;
    for (const std::string& asked : platformNames(platforms)) {
        // Qt matches platform names without regard to case.
        const std::string name = OrletCore::Text::lowercase(asked);
        if (!std::binary_search(plugins.names.begin(), plugins.names.end(), name)) {
            addOnce(unknown, "\"" + asked + "\"");
        } else if (name == "xcb") {
            if (xDisplay.empty()) {
                addOnce(unset, "DISPLAY");
            } else {
                if (xAnswers()) return std::nullopt;
                addOnce(silent, "the display " + xDisplay + " (" + (displaySwitch ? displaySwitch->written : "DISPLAY") + ")");
            }
        } else if (name.starts_with("wayland")) {
            const std::string& wayland = variables.waylandDisplay;
            if (wayland.empty()) {
                addOnce(unset, "WAYLAND_DISPLAY");
            } else {
                if (waylandAnswers()) return std::nullopt;
                std::string where = "the display " + wayland + " (WAYLAND_DISPLAY)";
                if (!wayland.starts_with('/'))
                    where += variables.runtimeFolder.empty() ? " without XDG_RUNTIME_DIR" : " in " + variables.runtimeFolder;
                addOnce(silent, std::move(where));
            }
        } else {
            return std::nullopt;
        }
    }
    std::vector<std::string> lacks;
    if (!unset.empty()) lacks.push_back(joined(unset, ", ", " and ") + (unset.size() > 1 ? " are not set" : " is not set"));
    if (!silent.empty()) lacks.push_back("cannot connect to " + joined(silent, ", ", " or "));
    if (!unknown.empty()) {
        std::string none = "there is no platform plugin for " + joined(unknown, ", ", " or ");
        none += plugins.names.empty() ? ", nor any other in " + joined(plugins.folders, ", ", " or ")
                                      : ", only for " + joined(plugins.names, ", ", ", ");
        lacks.push_back(std::move(none));
    }
    return said + " but " + joined(lacks, ", ", " and ");
}

std::optional<std::string> missingDisplayOfProcess(const std::vector<std::string>& arguments, XConnection& held)
{
    const Variables variables = variablesOfProcess();
    Answers answers;
    answers.xServer = [&held](const std::string& display) {
        held = connectToXServer(display);
        return held != nullptr;
    };
    return missingDisplay(arguments, variables, platformPluginsOfProcess(arguments, variables), answers);
}

} // namespace VeltraneOrlet::DisplayCheck
