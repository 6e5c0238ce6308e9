#include "VeltraneOrlet/views/shell/MainWindow.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/common/TabOrder.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/WindowFocus.hpp"
#include "VeltraneOrlet/views/scan/ScanActions.hpp"
#include "VeltraneOrlet/views/shell/DetailHost.hpp"
#include "VeltraneOrlet/views/shell/ProgressBanner.hpp"
#include "VeltraneOrlet/views/shell/RootView.hpp"
#include "VeltraneOrlet/views/shell/ScanToolbar.hpp"
#include "VeltraneOrlet/views/shell/ScreenFactory.hpp"
#include "VeltraneOrlet/views/shell/SheetHost.hpp"
#include "VeltraneOrlet/views/shell/WindowPlace.hpp"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

namespace VeltraneOrlet {
namespace {

// The menus and their items carry keys of their own, as the desktop's programs do: Alt and the
// menu's letter opens it, an item's letter chooses it in the open menu, and F10 opens the first.
QString marked(const char* text, char16_t letter)
{
    return Text::withMnemonic(Text::of(text), letter);
}

// Tells the window that the keyboard is in use when a key reaches what it watches: an action's key,
// or a key in a menu.
class KeyboardUse final : public QObject {
public:
    explicit KeyboardUse(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut || event->type() == QEvent::KeyPress) FocusMark::keyboardUsed(window_);
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

MainWindow::MainWindow(AppModel& model, QWidget* parent) : QMainWindow(parent), model_(model)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QString::fromUtf8(Texts::appName));
    setMinimumSize(minimumWidth, minimumHeight);
    resize(defaultSize());
    restorePlace();

    rootView_ = new RootView(model_, this);
    setCentralWidget(rootView_);
    toolbar_ = new ScanToolbar(model_, this);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    setUnifiedTitleAndToolBarOnMac(true);
    // Tab goes as the window reads: the toolbar, the sidebar, the screen (each one shown later as
    // well), then the banner's button.
    rootView_->detail()->placeScreensAfter(rootView_->sidebar());
    TabOrder::chain({toolbar_, rootView_->sidebar(), rootView_->detail(), rootView_->banner()});

    addFileMenu();
    addViewMenu();
    addHelpMenu();
    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, this, [this] {
        const QList<QAction*> menus = menuBar()->actions();
        if (!menus.isEmpty()) menuBar()->setActiveAction(menus.constFirst());
    });

    // The window manager may give this window the keyboard while a sheet stands over it (once an
    // alert over the sheet has closed, say): the sheet takes it then.
    WindowFocus::passToModalWindows();
    sheets_ = new SheetHost(model_, *this, sheetKinds(), this);
    // Once the window is up, so a sheet shown at launch sits over it.
    QMetaObject::invokeMethod(sheets_, &SheetHost::refresh, Qt::QueuedConnection);
}

void MainWindow::addFileMenu()
{
    // The scan items are the pair the toolbar and the screens share, with its one enabled rule.
    QMenu* file = menuBar()->addMenu(marked(Texts::fileMenu, u'F'));
    file->addAction(ScanActions::of(model_).wholeDisk());
    file->addAction(ScanActions::of(model_).folder());
    // As the toolbar's "Cancel Scan", and Escape anywhere in the window while a scan runs; at other
    // times the key is the focused control's.
    cancelScan_ = file->addAction(marked(Texts::cancelScan, u'C'));
    cancelScan_->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancelScan_, &QAction::triggered, this, [this] { model_.cancelScan(); });
    connect(&model_, &AppModel::scanStateChanged, this, &MainWindow::enableCancelScan);
    enableCancelScan();
    file->addSeparator();
    QAction* settings = file->addAction(marked(Texts::settingsItem, u'S'));
    // The desktop's own key for it where it has one; Linux desktops have none, and Ctrl+, is the
    // common choice there.
    const QKeySequence preferences(QKeySequence::Preferences);
    settings->setShortcut(preferences.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Comma) : preferences);
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, &MainWindow::settingsRequested);
    file->addSeparator();
    QAction* quit = file->addAction(marked(Texts::quitItem, u'Q'));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &MainWindow::quitRequested);
}

void MainWindow::addViewMenu()
{
    // The seven screens, as the sidebar lists them, each with its key; their first letters differ.
    QMenu* view = menuBar()->addMenu(marked(Texts::viewMenu, u'V'));
    auto* screens = new QActionGroup(this);
    screens->setExclusive(true);
    // A screen chosen by a key, its own or one in the menu, is keyboard use: the control that holds
    // the focus on it shows the focus, as after Tab.
    auto* keyboard = new KeyboardUse(this);
    view->installEventFilter(keyboard);
    for (std::size_t i = 0; i < allScreens.size(); ++i) {
        const Screen screen = allScreens[i];
        const QString title = screenTitle(screen);
        QAction* item = view->addAction(Text::withMnemonic(title, title.front()));
        item->setCheckable(true);
        item->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i))));
        item->installEventFilter(keyboard);
        screens->addAction(item);
        screenActions_.push_back(item);
        connect(item, &QAction::triggered, this, [this, screen] { model_.setScreen(screen); });
    }
    connect(&model_, &AppModel::screenChanged, this, &MainWindow::checkScreen);
    checkScreen();
}

void MainWindow::addHelpMenu()
{
    QMenu* help = menuBar()->addMenu(marked(Texts::helpMenu, u'H'));
    QAction* about = help->addAction(marked(Texts::aboutItem, u'A'));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] { model_.showAbout(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::enableCancelScan()
{
    cancelScan_->setEnabled(model_.scanState() == AppModel::ScanState::scanning);
}

void MainWindow::checkScreen()
{
    const auto found = std::find(allScreens.begin(), allScreens.end(), model_.screen());
    if (found != allScreens.end()) screenActions_[static_cast<std::size_t>(found - allScreens.begin())]->setChecked(true);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    // The place is read while the window stands, and kept once it has gone from the screen: a
    // write that waits on the disk does not hold the window up.
    const std::optional<std::string> place = changedPlace();
    hide();
    if (place) model_.setPreference(placePreference, *place);
    emit closed();
}

void MainWindow::changeEvent(QEvent* event)
{
    // Told before Qt gives the focus back: the window's focus is still where it was left.
    const bool back = event->type() == QEvent::ActivationChange && isActiveWindow();
    if (back) rootView_->detail()->windowBack(focusWidget());
    QMainWindow::changeEvent(event);
    if (back) model_.rereadVolume();
}

bool MainWindow::keepsPlace() const
{
    // An unattended run pictures the window at its default size and leaves the user's place alone.
    return !model_.options().runsUnattended();
}

void MainWindow::rememberPlace()
{
    if (const std::optional<std::string> place = changedPlace()) model_.setPreference(placePreference, *place);
}

std::optional<std::string> MainWindow::changedPlace() const
{
    if (!keepsPlace()) return std::nullopt;
    // The place of the window's frame, as `move` takes it, and the size of its content; a window
    // maximised keeps the place it comes back to, and that it was maximised.
    const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    const QPoint frame = normal.topLeft() - (geometry().topLeft() - pos());
    const QJsonObject stored{{QStringLiteral("x"), frame.x()},
                             {QStringLiteral("y"), frame.y()},
                             {QStringLiteral("width"), normal.width()},
                             {QStringLiteral("height"), normal.height()},
                             {QStringLiteral("maximized"), isMaximized()}};
    std::string place = QJsonDocument(stored).toJson(QJsonDocument::Compact).toStdString();
    // The settings file is written and synced to the disk only when the place changed: a quit
    // after the window stayed where it was touches no disk.
    if (model_.preference(placePreference) == place) return std::nullopt;
    return place;
}

QSize MainWindow::defaultSize() const
{
    const QSize wanted(defaultWidth, defaultHeight);
    // An unattended run pictures the window at its default size, whatever the screen.
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!keepsPlace() || primary == nullptr) return wanted;
    return WindowPlace::fitting(wanted, WindowPlace::roomOn(primary->availableGeometry(), primary->geometry()),
                                minimumSize());
}

void MainWindow::restorePlace()
{
    const std::optional<std::string> text = keepsPlace() ? model_.preference(placePreference) : std::nullopt;
    const std::optional<WindowPlace::Kept> kept = text ? WindowPlace::read(*text) : std::nullopt;
    // A size below the least the window takes is not one it had: the default stays.
    if (!kept || kept->width < minimumWidth || kept->height < minimumHeight) return;
    std::vector<QRect> rooms;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        rooms.push_back(WindowPlace::roomOn(primary->availableGeometry(), primary->geometry()));
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            rooms.push_back(WindowPlace::roomOn(screen->availableGeometry(), screen->geometry()));
    const std::optional<QRect> place = WindowPlace::onScreens(*kept, rooms, minimumSize());
    if (!place) return;
    resize(place->size());
    move(place->topLeft());
    if (kept->maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

} // namespace VeltraneOrlet
