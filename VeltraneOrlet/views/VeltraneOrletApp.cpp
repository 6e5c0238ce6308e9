#include "VeltraneOrlet/views/VeltraneOrletApp.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Diagnostics.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/AppearanceFollower.hpp"
#include "VeltraneOrlet/views/DisplayCheck.hpp"
#include "VeltraneOrlet/views/LiveDesktop.hpp"
#include "VeltraneOrlet/views/SingleInstance.hpp"
#include "VeltraneOrlet/views/WindowSnapshot.hpp"
#include "VeltraneOrlet/views/common/AppStyle.hpp"
#include "VeltraneOrlet/views/common/WindowFocus.hpp"
#include "VeltraneOrlet/views/settings/SettingsWindow.hpp"
#include "VeltraneOrlet/views/shell/DiagnosticMarks.hpp"
#include "VeltraneOrlet/views/shell/MainWindow.hpp"

#include "OrletCore/platform/TerminationSignals.hpp"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSocketNotifier>
#include <QStyle>
#include <QSystemTrayIcon>

#include <cstdio>
#include <filesystem>
#include <optional>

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
// none when it goes on, with `instance` holding this home's single instance and `display` the
// check's connection to the X server, when that answered. A run of the unattended switches keeps
// out of the single instance: it writes its own picture or file and ends, and a window started
// meanwhile must not hand over to it.
std::optional<int> endsBeforeTheWindow(const AppEnvironment& environment, SingleInstance*& instance,
                                       DisplayCheck::XConnection& display)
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
    if (const std::optional<std::string> missing = DisplayCheck::missingDisplayOfProcess(LaunchOptions::savedArguments(), display)) {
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
    DisplayCheck::XConnection checked;
    if (const std::optional<int> status = endsBeforeTheWindow(environment, instance, checked)) return *status;

    // Everything below lives until the process ends; the caller ends it without destructors.
    auto* application = new QApplication(argc, argv);
    checked.reset(); // Qt holds its own connection now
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
