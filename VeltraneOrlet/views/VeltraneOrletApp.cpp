#include "VeltraneOrlet/views/VeltraneOrletApp.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Diagnostics.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/AppearanceFollower.hpp"
#include "VeltraneOrlet/views/DisplayCheck.hpp"
#include "VeltraneOrlet/views/DisplayEnd.hpp"
#include "VeltraneOrlet/views/LiveDesktop.hpp"
#include "VeltraneOrlet/views/SingleInstance.hpp"
#include "VeltraneOrlet/views/WindowSnapshot.hpp"
#include "VeltraneOrlet/views/X11Activation.hpp"
#include "VeltraneOrlet/views/common/AppStyle.hpp"
#include "VeltraneOrlet/views/common/WindowFocus.hpp"
#include "VeltraneOrlet/views/settings/SettingsWindow.hpp"
#include "VeltraneOrlet/views/shell/DiagnosticMarks.hpp"
#include "VeltraneOrlet/views/shell/MainWindow.hpp"

#include "OrletCore/platform/ProcessEnd.hpp"
#include "OrletCore/platform/TerminationSignals.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSocketNotifier>
#include <QStyle>
#include <QSystemTrayIcon>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace VeltraneOrlet {

VeltraneOrletApp::VeltraneOrletApp(AppModel& model, Options options, QObject* parent)
    : QObject(parent),
      model_(model),
      options_(std::move(options)),
      mainWindow_(new MainWindow(model)),
      settingsWindow_(new SettingsWindow(model, mainWindow_)),
      steps_(WindowFocus::PlatformSteps::live())
{
    steps_.activateAsLaunched = X11Activation::activate;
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
    WindowFocus::toFront(mainWindow_);
}

void VeltraneOrletApp::showSettings()
{
    settingsWindow_->show();
    WindowFocus::toFront(settingsWindow_);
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

void VeltraneOrletApp::bringBack(const WindowFocus::Activation& activation, std::function<void(bool shown)> done)
{
    WindowFocus::bringBack(mainWindow_, activation, QGuiApplication::platformName(), steps_, std::move(done));
}

std::optional<QString> VeltraneOrletApp::takeHandOvers(SingleInstance& instance)
{
    QPointer<VeltraneOrletApp> app(this);
    instance.onShowRequest([app](const WindowFocus::Activation& activation, std::function<void(bool)> answer) {
        if (app.isNull()) {
            answer(false);
            return;
        }
        app->bringBack(activation, std::move(answer));
    });
    std::optional<QString> failure = instance.listen();
    if (failure)
        std::fprintf(stderr, "VeltraneOrlet: a later start cannot bring this window forward: %s\n",
                     failure->toLocal8Bit().constData());
    return failure;
}

namespace {

// Before the application object, so a second start needs no display to hand over: the status this
// start ends with when another window of this home is open already or there is no display, and
// none when it goes on, with `instance` holding this home's single instance and `checked` what the
// display check found. A run of the unattended switches keeps out of the single instance: it
// writes its own picture or file and ends, and a window started meanwhile must not hand over to it.
std::optional<int> endsBeforeTheWindow(const AppEnvironment& environment, SingleInstance*& instance,
                                       DisplayCheck::ProcessVerdict& checked)
{
    if (!LaunchOptions::current().runsUnattended()) {
        instance = new SingleInstance(std::filesystem::path(environment.journalPath).parent_path().string());
        if (!instance->acquire()) {
            using Outcome = SingleInstance::Asked::Outcome;
            const SingleInstance::Asked asked = instance->askRunningToShow(WindowFocus::Activation::ofProcess());
            switch (asked.outcome) {
            case Outcome::shown:
                return 0;
            case Outcome::open:
                std::fprintf(stderr, "VeltraneOrlet: Veltrane Pellum is already open for this home; the desktop did not "
                                     "let its window come forward, so it is among the open windows\n");
                return 0;
            case Outcome::notListening:
                std::fprintf(stderr,
                             "VeltraneOrlet: Veltrane Pellum is starting for this home (process %lld) but has not "
                             "opened its window within %lld seconds; try again once it has, or end that process\n",
                             static_cast<long long>(asked.holder),
                             static_cast<long long>(
                                 std::chrono::ceil<std::chrono::seconds>(SingleInstance::waitForTheFirst).count()));
                return 1;
            case Outcome::lockFree:
                break; // the other start ended without a window: this one goes on in its place
            case Outcome::failed:
                std::fprintf(stderr, "VeltraneOrlet: Veltrane Pellum is already open for this home but did not answer: %s\n",
                             asked.reason.toLocal8Bit().constData());
                return 1;
            }
        }
    }
    checked = DisplayCheck::examineProcess(LaunchOptions::savedArguments());
    if (const std::optional<std::string>& missing = checked.verdict.missing) {
        std::fprintf(stderr,
                     "VeltraneOrlet: there is no display to show the window on (%s); without a window, use "
                     "--scan-json, --duplicates-json or --leftovers-dry-run\n",
                     missing->c_str());
        return 1;
    }
    return std::nullopt;
}

// The application object on the platforms the display check chose: Qt's own arguments with its
// switch "-platform" last, which it takes over any earlier one and over QT_QPA_PLATFORM, so Qt
// does not try a display that did not answer first. A compositor that answered hands its
// connection to Qt's Wayland platform, whose client library takes it from WAYLAND_SOCKET.
// The arguments live as long as the application object: until the process ends.
QApplication* applicationOn(int argc, char** argv, DisplayCheck::ProcessVerdict& checked)
{
    auto* arguments = new std::vector<std::string>(argv, argv + argc);
    if (!checked.verdict.platforms.empty()) {
        arguments->push_back("-platform");
        arguments->push_back(checked.verdict.platforms);
    }
    auto* pointers = new std::vector<char*>;
    for (std::string& argument : *arguments) pointers->push_back(argument.data());
    pointers->push_back(nullptr);
    auto* count = new int(static_cast<int>(arguments->size()));
    if (checked.compositor) ::qputenv("WAYLAND_SOCKET", QByteArray::number(checked.compositor.get()));
    return new QApplication(*count, pointers->data());
}

// The connection to the display that Qt shows the windows on, once it has made or taken it: its
// descriptor, or -1 under a platform without one. The check's own connections are closed, or left
// to Qt where Qt took them.
int displayConnection(DisplayCheck::ProcessVerdict& checked)
{
    checked.xServer.reset(); // Qt holds its own connection now
    int connection = -1;
    if (checked.compositor) {
        if (qEnvironmentVariableIsSet("WAYLAND_SOCKET")) {
            qunsetenv("WAYLAND_SOCKET"); // not taken: Qt's platform is another
            checked.compositor.reset();
        } else {
            connection = checked.compositor.release(); // the client library's now
        }
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            connection = xcb_get_file_descriptor(x11->connection());
    } else if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        connection = -1;
    }
    return connection;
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
    DisplayCheck::ProcessVerdict checked;
    if (const std::optional<int> status = endsBeforeTheWindow(environment, instance, checked)) return *status;

    // Everything below lives until the process ends; the caller ends it without destructors.
    QApplication* application = applicationOn(argc, argv, checked);
    // The display's end under the window ends the process with a line of its own.
    if (const int connection = displayConnection(checked); connection >= 0)
        DisplayEnd::watch(connection, checked.verdict.display);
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

    // Before the hand-over socket listens: whoever finds it may ask this process to end at once.
    quitOnTermination(*application);

    if (instance != nullptr) {
        instance->setParent(application);
        app->takeHandOvers(*instance);
    }

    // The window shows the appearance the switch forces, or the desktop's, from its first frame;
    // a desktop slow to answer delays it only a little and switches it when its answer comes.
    auto* appearance = new AppearanceFollower(DesktopAppearance::live(), AppearanceFollower::firstWindowWait, application);
    appearance->start(LaunchOptions::savedArguments(), [app] { app->showMainWindow(); });
    const int status = QApplication::exec();
    app->mainWindow().rememberPlace();
    // Quitting waits for nothing but a move to or from the Trash under way, until its journal
    // line is written; only the diagnostics file is written here when asked for.
    if (Diagnostics* const diagnostics = Diagnostics::shared()) diagnostics->write();
    OrletCore::platform::ProcessEnd::begin();
    return status;
}

} // namespace VeltraneOrlet
