/*
 * Builds the main window around an AppModel the window does not own. Scan, folder and About
 * commands go straight to the model, while Settings and Quit only emit signals, leaving the
 * response to whoever connected to them. Sheets are handled by a separate host, created last and
 * first refreshed through the event loop. Closing is reported by a signal once the close event has
 * been accepted.
 */
#include "VeltraneOrlet/views/MainWindow.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/RootView.hpp"
#include "VeltraneOrlet/views/ScanToolbar.hpp"
#include "VeltraneOrlet/views/SheetHost.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace VeltraneOrlet {

// The model is held by reference and used by the menu handlers, so it must outlive the window.
MainWindow::MainWindow(AppModel& model, QWidget* parent) : QMainWindow(parent), model_(model)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QString::fromUtf8(Texts::appName));
    setMinimumSize(minimumWidth, minimumHeight);
    resize(defaultWidth, defaultHeight);

    rootView_ = new RootView(model_, this);
    setCentralWidget(rootView_);
    toolbar_ = new ScanToolbar(model_, this);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    setUnifiedTitleAndToolBarOnMac(true);

    // The menu items have no enabled state of their own: the model ignores a scan while one runs
    // or while access is missing.
    QMenu* file = menuBar()->addMenu(QString::fromUtf8(Texts::fileMenu));
    QAction* scanDisk = file->addAction(QString::fromUtf8(Texts::scanWholeDisk));
    scanDisk->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // The volume path is looked up at each trigger, not when the menu is built.
    connect(scanDisk, &QAction::triggered, this,
            [this] { model_.startScan(model_.environment().core.dataVolumePath()); });
    QAction* scanFolder = file->addAction(QString::fromUtf8(Texts::scanAFolder));
    scanFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(scanFolder, &QAction::triggered, this, [this] { model_.chooseFolderAndScan(); });
    file->addSeparator();
    QAction* settings = file->addAction(QString::fromUtf8(Texts::settingsItem));
    settings->setShortcut(QKeySequence::Preferences);
    // On macOS the role, not the menu it was added to, places this item in the application menu.
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, &MainWindow::settingsRequested);
    file->addSeparator();
    QAction* quit = file->addAction(QString::fromUtf8(Texts::quitItem));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &MainWindow::quitRequested);

    QMenu* help = menuBar()->addMenu(QString::fromUtf8(Texts::helpMenu));
    QAction* about = help->addAction(QString::fromUtf8(Texts::aboutItem));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] { model_.showAbout(); });

    sheets_ = new SheetHost(model_, *this, sheetKinds(), this);
    // Once the window is up, so a sheet shown at launch sits over it.
    QMetaObject::invokeMethod(sheets_, &SheetHost::refresh, Qt::QueuedConnection);
}

MainWindow::~MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The base handler runs first because the event's final state decides whether closed() is
    // emitted; an ignored close emits nothing.
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

} // namespace VeltraneOrlet
