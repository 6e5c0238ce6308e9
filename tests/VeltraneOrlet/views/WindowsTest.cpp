#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/LiveDesktop.hpp"
#include "VeltraneOrlet/views/MainWindow.hpp"
#include "VeltraneOrlet/views/SettingsWindow.hpp"
#include "VeltraneOrlet/views/VeltraneOrletApp.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {
using VeltraneOrlet::AppModel;
using VeltraneOrlet::MainWindow;
using VeltraneOrlet::VeltraneOrletApp;
using VeltraneOrletTest::FakeEnvironment;

// The windows around a model of fakes; `quits` counts the requests to end the event loop.
struct Windows {
    FakeEnvironment fake;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<VeltraneOrletApp> app;
    int quits = 0;

    explicit Windows(bool tray, std::optional<bool> access = true)
    {
        *fake.access = access;
        auto environment = fake.make();
        environment.desktop = VeltraneOrlet::LiveDesktop::make([this]() -> QWidget* { return &app->mainWindow(); });
        model = std::make_unique<AppModel>(std::move(environment));
        app = std::make_unique<VeltraneOrletApp>(*model, VeltraneOrletApp::Options{tray, [this] { ++quits; }});
        app->showMainWindow();
    }

    QMenu* menu(const QString& title)
    {
        for (QAction* action : app->mainWindow().menuBar()->actions())
            if (action->text() == title) return action->menu();
        return nullptr;
    }
    QAction* item(const QString& menuTitle, const QString& text)
    {
        QMenu* found = menu(menuTitle);
        if (found == nullptr) return nullptr;
        for (QAction* action : found->actions())
            if (action->text() == text) return action;
        return nullptr;
    }
    // Shows the main window and waits until it is the active one.
    bool activate()
    {
        app->showMainWindow();
        return QTest::qWaitForWindowActive(&app->mainWindow());
    }
    std::size_t scans()
    {
        std::lock_guard guard(fake.log->lock);
        return fake.log->scannedRoots.size();
    }
};

TEST(MainWindow, TitleSizesMenusAndShortcuts)
{
    Windows windows(false);
    MainWindow& window = windows.app->mainWindow();
    EXPECT_EQ(window.objectName(), "main");
    EXPECT_EQ(window.windowTitle(), "Veltrane Pellum");
    EXPECT_EQ(window.size(), QSize(1180, 760));
    EXPECT_EQ(window.minimumSize(), QSize(900, 600));
    EXPECT_NE(window.findChild<QWidget*>("rootView"), nullptr);

    QStringList menus;
    for (QAction* action : window.menuBar()->actions()) menus << action->text();
    EXPECT_EQ(menus, (QStringList{"File", "View", "Help"}));

    QStringList fileItems;
    for (QAction* action : windows.menu("File")->actions()) fileItems << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(fileItems, (QStringList{"Scan Whole Disk", QString::fromUtf8("Scan a Folder\u2026"), "-",
                                      QString::fromUtf8("Settings\u2026"), "-", "Quit"}));
    EXPECT_EQ(windows.item("File", "Scan Whole Disk")->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_EQ(windows.item("File", QString::fromUtf8("Scan a Folder\u2026"))->shortcut(), QKeySequence("Ctrl+O"));
    // The desktop's standard key for it is empty here: the common one stands in.
    EXPECT_EQ(windows.item("File", QString::fromUtf8("Settings\u2026"))->shortcut(), QKeySequence("Ctrl+,"));
    EXPECT_EQ(windows.item("File", "Quit")->shortcut(), QKeySequence(QKeySequence::Quit));
    EXPECT_NE(windows.item("Help", "About Veltrane Pellum"), nullptr);
}

TEST(MainWindow, ScanWholeDiskFollowsTheModelsGuards)
{
    {
        Windows windows(false, false); // access missing: nothing
        windows.item("File", "Scan Whole Disk")->trigger();
        EXPECT_EQ(windows.scans(), 0u);
    }
    Windows windows(false);
    QAction* scan = windows.item("File", "Scan Whole Disk");
    scan->trigger();
    scan->trigger(); // while the first runs: nothing
    EXPECT_EQ(windows.scans(), 1u);
    EXPECT_EQ(windows.fake.log->scannedRoots[0], "/System/Volumes/Data");
    EXPECT_EQ(windows.model->scanState(), AppModel::ScanState::scanning);
}

TEST(MainWindow, AboutBoxCarriesTheTagline)
{
    Windows windows(false);
    windows.item("Help", "About Veltrane Pellum")->trigger();
    auto* box = windows.app->mainWindow().findChild<QMessageBox*>("aboutBox");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), "About Veltrane Pellum");
    EXPECT_TRUE(box->text().startsWith("Veltrane Pellum"));
    EXPECT_EQ(box->informativeText(), "Measure first. Change safely. Always reversible.");
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    windows.item("Help", "About Veltrane Pellum")->trigger();
    EXPECT_EQ(windows.app->mainWindow().findChildren<QMessageBox*>("aboutBox").size(), 1) << "shown again, not twice";
    box->close();
}

TEST(MainWindow, SettingsWindowOpens)
{
    Windows windows(false);
    EXPECT_FALSE(windows.app->settingsWindow().isVisible());
    windows.item("File", QString::fromUtf8("Settings\u2026"))->trigger();
    EXPECT_TRUE(windows.app->settingsWindow().isVisible());
    EXPECT_EQ(windows.app->settingsWindow().windowTitle(), "Settings");
    EXPECT_NE(windows.app->settingsWindow().findChild<QWidget*>("settingsView"), nullptr);
}

TEST(MainWindow, ClosingKeepsTheModelWhereATrayExistsAndQuitsOtherwise)
{
    {
        Windows windows(true);
        ASSERT_NE(windows.app->tray(), nullptr);
        windows.model->setScreen(VeltraneOrlet::Screen::tidy);
        EXPECT_TRUE(windows.app->mainWindow().close());
        EXPECT_EQ(windows.quits, 0);
        EXPECT_FALSE(windows.app->mainWindow().isVisible());
        windows.app->showMainWindow(); // as the tray's item does
        EXPECT_TRUE(windows.app->mainWindow().isVisible());
        EXPECT_EQ(windows.model->screen(), VeltraneOrlet::Screen::tidy);
    }
    {
        Windows windows(false);
        EXPECT_EQ(windows.app->tray(), nullptr);
        windows.app->mainWindow().close();
        EXPECT_EQ(windows.quits, 1);
    }
    Windows windows(false);
    windows.item("File", "Quit")->trigger();
    EXPECT_EQ(windows.quits, 1);
}

TEST(MainWindow, TheViewMenuOpensTheSevenScreensWithCtrlAndTheirNumbers)
{
    Windows windows(false);
    ASSERT_TRUE(windows.activate());
    QStringList shown;
    for (QAction* action : windows.menu("View")->actions())
        shown << action->text() + " " + action->shortcut().toString();
    EXPECT_EQ(shown, (QStringList{"Overview Ctrl+1", "Map Ctrl+2", "Large && Old Ctrl+3", "Duplicates Ctrl+4",
                                  "Uninstall Ctrl+5", "Tidy Ctrl+6", "Journal Ctrl+7"}));
    QTest::keyClick(&windows.app->mainWindow(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(windows.model->screen(), VeltraneOrlet::Screen::large);
    QTest::keyClick(&windows.app->mainWindow(), Qt::Key_7, Qt::ControlModifier);
    EXPECT_EQ(windows.model->screen(), VeltraneOrlet::Screen::journal);
    // The menu marks the screen shown, however it was chosen.
    windows.model->setScreen(VeltraneOrlet::Screen::tidy);
    EXPECT_TRUE(windows.item("View", "Tidy")->isChecked());
    EXPECT_FALSE(windows.item("View", "Journal")->isChecked());
}

TEST(SettingsWindow, BelongsToTheMainWindowOpensOverItAndClosesWithEscapeOrCtrlW)
{
    Windows windows(false);
    MainWindow& main = windows.app->mainWindow();
    main.move(60, 40);
    ASSERT_TRUE(windows.activate());
    QWidget& settings = windows.app->settingsWindow();
    for (const QKeySequence& closing : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(closing.toString().toStdString());
        main.activateWindow();
        ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] { return QApplication::activeWindow() == &main; }));
        QTest::keySequence(&main, QKeySequence("Ctrl+,"));
        ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] { return QApplication::activeWindow() == &settings; }));
        ASSERT_NE(settings.windowHandle(), nullptr);
        EXPECT_EQ(settings.windowHandle()->transientParent(), main.windowHandle());
        // Over the middle of the main window, not in a corner of the screen.
        const QPoint offset = settings.frameGeometry().center() - main.frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
        QTest::keySequence(&settings, closing);
        EXPECT_FALSE(settings.isVisible());
        main.move(120, 90); // opened again, it is centred over the main window where that is then
    }
}

} // namespace
