#include "VeltraneOrlet/views/VeltraneOrletApp.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Diagnostics.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/AppearanceFollower.hpp"
#include "VeltraneOrlet/views/LiveDesktop.hpp"
#include "VeltraneOrlet/views/SingleInstance.hpp"
#include "VeltraneOrlet/views/WindowSnapshot.hpp"
#include "VeltraneOrlet/views/common/AppStyle.hpp"
#include "VeltraneOrlet/views/settings/SettingsWindow.hpp"
#include "VeltraneOrlet/views/shell/DiagnosticMarks.hpp"
#include "VeltraneOrlet/views/shell/MainWindow.hpp"

#include "OrletCore/platform/SharedLibrary.hpp"
#include "OrletCore/platform/TerminationSignals.hpp"
#include "OrletCore/support/Text.hpp"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QMenu>
#include <QPainter>
#include <QPluginLoader>
#include <QPointer>
#include <QSocketNotifier>
#include <QStyle>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

namespace VeltraneOrlet {

VeltraneOrletApp::VeltraneOrletApp(AppModel& model, Options options, QObject* parent)
    : QObject(parent),
      model_(model),
      options_(std::move(options)),
      mainWindow_(new MainWindow(model)),
      settingsWindow_(new SettingsWindow(model, mainWindow_))
{
    DiagnosticMarks::watchFirstFrame(*mainWindow_, model.diagnostics());
    connect(mainWindow_, &MainWindow::settingsRequested, this, &VeltraneOrletApp::showSettings);
    connect(mainWindow_, &MainWindow::quitRequested, this, [this] { options_.quit(); });
    connect(mainWindow_, &MainWindow::closed, this, [this] {
        if (tray_ == nullptr) options_.quit();
    });

    if (options_.trayAvailable) {
        tray_ = new QSystemTrayIcon(mainWindow_->style()->standardIcon(QStyle::SP_DriveHDIcon), this);
        tray_->setToolTip(QString::fromUtf8(Texts::appName));
        auto* menu = new QMenu(mainWindow_);
        connect(menu->addAction(QString::fromUtf8(Texts::trayShowWindow)), &QAction::triggered, this,
                &VeltraneOrletApp::showMainWindow);
        connect(menu->addAction(QString::fromUtf8(Texts::quitItem)), &QAction::triggered, this,
                [this] { options_.quit(); });
        tray_->setContextMenu(menu);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) showMainWindow();
        });
        tray_->show();
    }
}

VeltraneOrletApp::~VeltraneOrletApp()
{
    delete settingsWindow_;
    delete mainWindow_;
}

void VeltraneOrletApp::showMainWindow()
{
    // A minimised window comes back as it was before, maximised or not.
    if (mainWindow_->isMinimized()) mainWindow_->setWindowState(mainWindow_->windowState() & ~Qt::WindowMinimized);
    mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

void VeltraneOrletApp::showSettings()
{
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void VeltraneOrletApp::showBadge(const QString& label)
{
    constexpr int side = 64;
    const QIcon base = tray_ != nullptr ? tray_->icon() : mainWindow_->windowIcon();
    QPixmap pixmap = base.isNull() ? QPixmap(side, side) : base.pixmap(side, side);
    if (base.isNull()) pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF mark(side * 0.45, 0, side * 0.55, side * 0.55);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE5, 0x3B, 0x2F));
    painter.drawEllipse(mark);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(static_cast<int>(side * 0.42));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(mark, Qt::AlignCenter, label);
    painter.end();
    const QIcon badged(pixmap);
    if (tray_ != nullptr) tray_->setIcon(badged);
    mainWindow_->setWindowIcon(badged);
}

VeltraneOrletApp::DisplayVariables VeltraneOrletApp::DisplayVariables::ofProcess()
{
    const auto variable = [](const char* name) { return qEnvironmentVariable(name).toStdString(); };
    return {variable("DISPLAY"),         variable("WAYLAND_DISPLAY"), variable("QT_QPA_PLATFORM"),
            variable("XDG_SESSION_TYPE"), variable("QT_PLUGIN_PATH"), variable("QT_QPA_PLATFORM_PLUGIN_PATH")};
}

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

std::vector<std::string> VeltraneOrletApp::platformFolders(const std::vector<std::string>& arguments,
                                                           const DisplayVariables& variables,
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

VeltraneOrletApp::PlatformPlugins VeltraneOrletApp::platformPluginsIn(std::vector<std::string> folders)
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

VeltraneOrletApp::PlatformPlugins VeltraneOrletApp::PlatformPlugins::ofProcess(const std::vector<std::string>& arguments,
                                                                                const DisplayVariables& variables)
{
    return platformPluginsIn(platformFolders(arguments, variables,
                                             QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString(),
                                             OrletCore::platform::programFolder()));
}

std::optional<std::string> VeltraneOrletApp::missingDisplay(const std::vector<std::string>& arguments,
                                                            const DisplayVariables& variables,
                                                            const PlatformPlugins& plugins)
{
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
        if (variables.display.empty() && variables.waylandDisplay.empty())
            return std::string("DISPLAY and WAYLAND_DISPLAY are not set");
        platforms = !variables.waylandDisplay.empty() || variables.sessionType == "wayland" ? "wayland;xcb" : "xcb";
        said = "Qt's default " + platforms;
    }

    // Each name of the list in turn, until one has its plugin and its display.
    std::vector<std::string> unset, unknown;
    for (const std::string& asked : platformNames(platforms)) {
        // Qt matches platform names without regard to case.
        const std::string name = OrletCore::Text::lowercase(asked);
        if (!std::binary_search(plugins.names.begin(), plugins.names.end(), name)) {
            addOnce(unknown, "\"" + asked + "\"");
        } else if (name == "xcb") {
            if (!variables.display.empty()) return std::nullopt;
            addOnce(unset, "DISPLAY");
        } else if (name.starts_with("wayland")) {
            if (!variables.waylandDisplay.empty()) return std::nullopt;
            addOnce(unset, "WAYLAND_DISPLAY");
        } else {
            return std::nullopt;
        }
    }
    std::vector<std::string> lacks;
    if (!unset.empty()) lacks.push_back(joined(unset, ", ", " and ") + (unset.size() > 1 ? " are not set" : " is not set"));
    if (!unknown.empty()) {
        std::string none = "there is no platform plugin for " + joined(unknown, ", ", " or ");
        none += plugins.names.empty() ? ", nor any other in " + joined(plugins.folders, ", ", " or ")
                                      : ", only for " + joined(plugins.names, ", ", ", ");
        lacks.push_back(std::move(none));
    }
    return said + " but " + joined(lacks, "", " and ");
}

std::optional<QString> VeltraneOrletApp::takeHandOvers(SingleInstance& instance)
{
    connect(&instance, &SingleInstance::showRequested, this, &VeltraneOrletApp::showMainWindow);
    std::optional<QString> failure = instance.listen();
    if (failure)
        std::fprintf(stderr, "VeltraneOrlet: a later start cannot bring this window forward: %s\n",
                     failure->toLocal8Bit().constData());
    return failure;
}

namespace {

// Before the application object, so a second start needs no display to hand over: the status this
// start ends with when another window of this home is open already or there is no display, and
// none when it goes on, with `instance` holding this home's single instance. A run of the
// unattended switches keeps out of it: it writes its own picture or file and ends, and a window
// started meanwhile must not hand over to it.
std::optional<int> endsBeforeTheWindow(const AppEnvironment& environment, SingleInstance*& instance)
{
    if (!LaunchOptions::current().runsUnattended()) {
        instance = new SingleInstance(std::filesystem::path(environment.journalPath).parent_path().string());
        if (!instance->acquire()) {
            if (const std::optional<QString> failure = instance->askRunningToShow()) {
                std::fprintf(stderr, "VeltraneOrlet: Veltrane Pellum is already open for this home but did not answer: %s\n",
                             failure->toLocal8Bit().constData());
                return 1;
            }
            return 0;
        }
    }
    const std::vector<std::string>& arguments = LaunchOptions::savedArguments();
    const VeltraneOrletApp::DisplayVariables variables = VeltraneOrletApp::DisplayVariables::ofProcess();
    if (const std::optional<std::string> missing = VeltraneOrletApp::missingDisplay(
            arguments, variables, VeltraneOrletApp::PlatformPlugins::ofProcess(arguments, variables))) {
        std::fprintf(stderr,
                     "VeltraneOrlet: there is no display to show the window on (%s); without a window, use "
                     "--scan-json, --duplicates-json or --leftovers-dry-run\n",
                     missing->c_str());
        return 1;
    }
    return std::nullopt;
}

// A request to end the process (SIGTERM, SIGINT) quits as the menu's Quit does.
void quitOnTermination(QApplication& application)
{
    if (const auto descriptor = OrletCore::platform::TerminationSignals::watch()) {
        auto* notifier = new QSocketNotifier(*descriptor, QSocketNotifier::Read, &application);
        QObject::connect(notifier, &QSocketNotifier::activated, &application, [descriptor] {
            OrletCore::platform::TerminationSignals::drain(*descriptor);
            QCoreApplication::quit();
        });
    }
}

} // namespace

int VeltraneOrletApp::run(int& argc, char** argv, std::vector<std::string> arguments)
{
    LaunchOptions::saveArguments(std::move(arguments));

    AppEnvironment environment = AppEnvironment::live();
    SingleInstance* instance = nullptr;
    if (const std::optional<int> status = endsBeforeTheWindow(environment, instance)) return *status;

    // Everything below lives until the process ends; the caller ends it without destructors.
    auto* application = new QApplication(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(Texts::appName));
    QApplication::setApplicationVersion(QStringLiteral(ORLET_APP_VERSION));
    QApplication::setQuitOnLastWindowClosed(false); // the main window's own close decides
    AppStyle::start(Theme::Appearance::light);

    QPointer<MainWindow> window;
    environment.desktop = LiveDesktop::make([&window]() -> QWidget* { return window.data(); });
    // The badge that stands in for a notification the desktop did not take.
    QPointer<VeltraneOrletApp> badged;
    environment.notifications.setBadge = [&badged](const std::string& label) {
        if (!badged.isNull()) badged->showBadge(QString::fromStdString(label));
    };
    environment.unattended.writeSnapshot = [](const std::string& path) { return WindowSnapshot::write(path); };
    environment.diagnostics = Diagnostics::shared(); // made here at the latest, its watchdog pinging
    auto* model = new AppModel(std::move(environment));
    auto* app = new VeltraneOrletApp(
        *model, {QSystemTrayIcon::isSystemTrayAvailable(), [] { QCoreApplication::quit(); }});
    window = &app->mainWindow();
    badged = app;

    if (instance != nullptr) {
        instance->setParent(application);
        app->takeHandOvers(*instance);
    }

    quitOnTermination(*application);

    // The window shows the appearance the switch forces, or the desktop's, from its first frame;
    // a desktop slow to answer delays it only a little and switches it when its answer comes.
    auto* appearance = new AppearanceFollower(DesktopAppearance::live(), AppearanceFollower::firstWindowWait, application);
    appearance->start(LaunchOptions::savedArguments(), [app] { app->showMainWindow(); });
    const int status = QApplication::exec();
    app->mainWindow().rememberPlace();
    // Quitting waits for nothing; only the diagnostics file is written here when asked for.
    if (Diagnostics* const diagnostics = Diagnostics::shared()) diagnostics->write();
    return status;
}

} // namespace VeltraneOrlet
