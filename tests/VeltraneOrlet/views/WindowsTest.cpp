#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/LiveDesktop.hpp"
#include "VeltraneOrlet/views/SingleInstance.hpp"
#include "VeltraneOrlet/views/VeltraneOrletApp.hpp"
#include "VeltraneOrlet/views/settings/SettingsWindow.hpp"
#include "VeltraneOrlet/views/shell/MainWindow.hpp"
#include "VeltraneOrlet/views/shell/WindowPlace.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"
#include "tests/support/LocalServers.hpp"
#include "tests/support/TempDir.hpp"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Places and sizes as they read in a failure.
static void PrintTo(const QPoint& point, std::ostream* out) { *out << point.x() << "," << point.y(); }
static void PrintTo(const QSize& size, std::ostream* out) { *out << size.width() << " × " << size.height(); }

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

    // A menu and its item by the texts they show, their keys' marks left out.
    QMenu* menu(const QString& title)
    {
        for (QAction* action : app->mainWindow().menuBar()->actions())
            if (VeltraneOrletTest::Widgets::unmnemonic(action->text()) == title) return action->menu();
        return nullptr;
    }
    QAction* item(const QString& menuTitle, const QString& text)
    {
        QMenu* found = menu(menuTitle);
        if (found == nullptr) return nullptr;
        for (QAction* action : found->actions())
            if (VeltraneOrletTest::Widgets::unmnemonic(action->text()) == text) return action;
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
    // The default 1180 × 760 as far as the test's screen, 800 × 800, holds it with a title bar and
    // the desktop's panels; not below the least size.
    EXPECT_EQ(window.size(), QSize(900, 712));
    EXPECT_EQ(window.minimumSize(), QSize(900, 600));
    EXPECT_NE(window.findChild<QWidget*>("rootView"), nullptr);

    // Each with its key: Alt and the letter, or the letter in the open menu.
    QStringList menus;
    for (QAction* action : window.menuBar()->actions()) menus << action->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&View", "&Help"}));

    QStringList fileItems;
    for (QAction* action : windows.menu("File")->actions()) fileItems << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(fileItems, (QStringList{"Scan &Whole Disk", QString::fromUtf8("Scan a &Folder\u2026"), "&Cancel Scan", "-",
                                      QString::fromUtf8("&Settings\u2026"), "-", "&Quit"}));
    EXPECT_EQ(windows.item("Help", "About Veltrane Pellum")->text(), "&About Veltrane Pellum");
    EXPECT_EQ(windows.item("File", "Scan Whole Disk")->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_EQ(windows.item("File", QString::fromUtf8("Scan a Folder\u2026"))->shortcut(), QKeySequence("Ctrl+O"));
    // The desktop's standard key for it is empty here: the common one stands in.
    EXPECT_EQ(windows.item("File", QString::fromUtf8("Settings\u2026"))->shortcut(), QKeySequence("Ctrl+,"));
    EXPECT_EQ(windows.item("File", "Quit")->shortcut(), QKeySequence(QKeySequence::Quit));
    EXPECT_NE(windows.item("Help", "About Veltrane Pellum"), nullptr);
}

// The menus from the keyboard, as on the desktop: Alt and a menu's letter opens it, F10 the first
// one, and in an open menu an item's letter chooses it; no two items of a menu share a letter.
TEST(MainWindow, TheMenusOpenFromTheKeyboard)
{
    Windows windows(false);
    ASSERT_TRUE(windows.activate());
    MainWindow& window = windows.app->mainWindow();
    const auto opened = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
    struct Way {
        QKeySequence key;
        const char* menu;
    };
    for (const Way& way : {Way{QKeySequence(Qt::ALT | Qt::Key_F), "File"}, Way{QKeySequence(Qt::ALT | Qt::Key_V), "View"},
                           Way{QKeySequence(Qt::ALT | Qt::Key_H), "Help"}, Way{QKeySequence(Qt::Key_F10), "File"}}) {
        SCOPED_TRACE(way.key.toString().toStdString());
        QTest::keySequence(&window, way.key);
        ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] { return opened() != nullptr; })) << "a menu opens";
        EXPECT_EQ(opened(), windows.menu(way.menu));
        opened()->close();
        ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] { return opened() == nullptr; }));
    }

    // Alt+F, then S: the Settings window.
    QTest::keySequence(&window, QKeySequence(Qt::ALT | Qt::Key_F));
    ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] { return opened() != nullptr; }));
    QTest::keyClick(opened(), Qt::Key_S);
    EXPECT_TRUE(VeltraneOrletTest::waitUntil([&] { return windows.app->settingsWindow().isVisible(); }));
    windows.app->settingsWindow().close();

    QStringList titles;
    for (QAction* top : window.menuBar()->actions()) {
        titles << QKeySequence::mnemonic(top->text()).toString();
        QStringList letters;
        for (QAction* item : top->menu()->actions()) {
            if (item->isSeparator()) continue;
            const QString letter = QKeySequence::mnemonic(item->text()).toString();
            EXPECT_FALSE(letter.isEmpty()) << item->text().toStdString() << " has no letter";
            EXPECT_FALSE(letters.contains(letter)) << item->text().toStdString() << " shares " << letter.toStdString();
            letters << letter;
        }
    }
    EXPECT_EQ(titles, (QStringList{"Alt+F", "Alt+V", "Alt+H"}));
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
    EXPECT_EQ(shown, (QStringList{"&Overview Ctrl+1", "&Map Ctrl+2", "&Large && Old Ctrl+3", "&Duplicates Ctrl+4",
                                  "&Uninstall Ctrl+5", "&Tidy Ctrl+6", "&Journal Ctrl+7"}));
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

// Sets $XDG_RUNTIME_DIR (unsets it for nothing) while it lives, and puts it back afterwards.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const std::optional<std::string>& path)
    {
        if (const char* before = std::getenv("XDG_RUNTIME_DIR")) before_ = before;
        if (path) ::setenv("XDG_RUNTIME_DIR", path->c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
    }
    ~RuntimeFolder()
    {
        if (before_) ::setenv("XDG_RUNTIME_DIR", before_->c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
    }

private:
    std::optional<std::string> before_;
};

using VeltraneOrlet::SingleInstance;

// A later start's request, made on a thread of its own, as another process would make it, while
// this one serves the first instance.
SingleInstance::Asked askedByALaterStart(SingleInstance& later, const VeltraneOrlet::WindowFocus::Activation& activation = {})
{
    std::future<SingleInstance::Asked> asked =
        std::async(std::launch::async, [&later, activation] { return later.askRunningToShow(activation); });
    EXPECT_TRUE(VeltraneOrletTest::waitUntil(
        [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30));
    return asked.get();
}

// The second start in one home: the first instance listens, a later one asks it to show its
// window, which comes to the front whatever state it was in, however long the data folder's path.
TEST(SecondStart, BringsTheFirstWindowForward)
{
    struct Case {
        const char* name;
        std::function<void(MainWindow&, QWidget& other)> before; // the first window's state
        int folderLength = 0;                                    // the data folder's path, at least
        bool runtimeFolder = false;                              // $XDG_RUNTIME_DIR set
    };
    const Case cases[] = {
        {"normal", [](MainWindow&, QWidget&) {}},
        {"behind another window",
         [](MainWindow&, QWidget& other) {
             other.show();
             other.activateWindow();
             ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] { return QApplication::activeWindow() == &other; }));
         }},
        {"minimised",
         [](MainWindow& window, QWidget&) {
             window.showMinimized();
             ASSERT_TRUE(window.isMinimized());
         }},
        {"long data folder, no runtime folder", [](MainWindow& window, QWidget&) { window.showMinimized(); }, 200},
        {"long data folder, runtime folder", [](MainWindow& window, QWidget&) { window.showMinimized(); }, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrletTest::TempDir temp;
        std::string folder = temp.path() + "/Veltrane Orlet";
        while (static_cast<int>(folder.size()) < c.folderLength) folder += "/a long folder name";
        const RuntimeFolder runtime(c.runtimeFolder ? std::optional(temp.makeFolder("runtime")) : std::nullopt);

        Windows windows(false);
        MainWindow& window = windows.app->mainWindow();
        ASSERT_TRUE(windows.activate());
        ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] { return QApplication::activeWindow() == &window; }));
        SingleInstance first(folder);
        ASSERT_TRUE(first.acquire());
        ASSERT_EQ(windows.app->takeHandOvers(first), std::nullopt);
        ASSERT_TRUE(first.listening());
        EXPECT_EQ(first.listening()->startsWith(QString::fromStdString(temp / "runtime/veltrane-orlet-")), c.runtimeFolder)
            << first.listening()->toStdString();
        EXPECT_LE(first.listening()->toUtf8().size(), 107);
        QWidget other;
        other.setWindowTitle("Another program");
        other.resize(300, 200);
        ASSERT_NO_FATAL_FAILURE(c.before(window, other));

        SingleInstance second(folder);
        EXPECT_FALSE(second.acquire()) << "the first holds the home";
        EXPECT_EQ(askedByALaterStart(second).outcome, SingleInstance::Asked::Outcome::shown) << "it came forward";
        EXPECT_EQ(QApplication::activeWindow(), &window);
        EXPECT_FALSE(window.isMinimized());
        EXPECT_TRUE(window.isVisible());
    }
}

// The name of the socket in the runtime folder, which is also the abstract name earlier versions
// took.
QString hashedName(const QString& folder)
{
    OrletTest::TempDir runtime;
    return QFileInfo(SingleInstance::addressesFor(folder, QString::fromStdString(runtime.path()), -1).front()).fileName();
}

TEST(SecondStart, TheAddressesLieInFoldersOfTheUsersAloneAndAreShort)
{
    OrletTest::TempDir temp;
    const QString runtime = QString::fromStdString(temp.makeFolder("runtime"));
    const QString folder = QString::fromStdString(temp.makeFolder("data/Veltrane Orlet"));
    std::string longPath = temp.path() + "/long";
    while (longPath.size() < 200) longPath += "/a long folder name";
    const QString longFolder = QString::fromStdString(temp.makeFolder(longPath.substr(temp.path().size() + 1)));

    const std::vector<QString> addresses = SingleInstance::addressesFor(folder, runtime, -1);
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_TRUE(addresses[0].startsWith(runtime + "/veltrane-orlet-")) << addresses[0].toStdString();
    EXPECT_EQ(addresses[1], folder + "/instance.socket");
    EXPECT_EQ(SingleInstance::addressesFor(folder, runtime, -1), addresses) << "named by the data folder";

    // A data folder too long for a socket's address is reached through the folder held open.
    const int held = ::open(longPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const std::vector<QString> longOnes = SingleInstance::addressesFor(longFolder, runtime, held);
    ASSERT_EQ(longOnes.size(), 2u);
    EXPECT_EQ(longOnes[0].size(), addresses[0].size()) << "any data folder, one length";
    EXPECT_NE(longOnes[0], addresses[0]) << "another data folder, another address";
    EXPECT_LE(longOnes[1].toUtf8().size(), 107);
    EXPECT_EQ(QFileInfo(QFileInfo(longOnes[1]).path()).canonicalFilePath(), longFolder);
    EXPECT_EQ(SingleInstance::addressesFor(longFolder, runtime, -1), std::vector<QString>{longOnes[0]});
    ::close(held);

    // A runtime folder that is missing, not absolute, too long or not the user's alone is passed
    // over; so is a data folder that others can change.
    const QString longRuntime = QString::fromStdString(temp.makeFolder(std::string(100, 'r')));
    const QString shared = QString::fromStdString(temp.makeFolder("shared"));
    std::filesystem::permissions(shared.toStdString(), std::filesystem::perms::all);
    const QString linked = QString::fromStdString(temp.makeSymlink("linked", runtime.toStdString()));
    for (const QString& unusable : {QString(), QString("relative/runtime"), runtime + "/missing", longRuntime, shared, linked,
                                    QString::fromStdString(temp.writeFile("a file"))}) {
        SCOPED_TRACE(unusable.toStdString());
        EXPECT_EQ(SingleInstance::addressesFor(folder, unusable, -1), std::vector<QString>{folder + "/instance.socket"});
    }
    EXPECT_EQ(SingleInstance::addressesFor(shared, runtime, -1).size(), 1u);
}

// Where the first instance listens, whatever lies where it would have listened, and a later start
// finds it there: the later start needs nothing that may have changed since the first began.
TEST(SecondStart, TheFirstInstanceIsFoundWhereverItCouldListen)
{
    enum class Where { runtimeFolder, dataFolder };
    struct Scene {
        std::optional<std::string> runtime; // $XDG_RUNTIME_DIR
        std::string folder;                 // the data folder
        std::string runtimeSocket;          // where the runtime folder's socket would be
    };
    struct Case {
        const char* name;
        bool runtimeFolder;                                        // $XDG_RUNTIME_DIR set
        std::function<void(Scene&)> before;                        // before the first start
        Where where;                                               // where the first listens
        std::function<void(const Scene&)> between = [](const Scene&) {}; // before the later start
        std::function<void(const Scene&)> after = [](const Scene&) {};   // what is left as it was
    };
    const auto nothing = [](const Scene&) {};
    const auto unchanged = [](Scene&) {};
    std::unique_ptr<QLocalServer> squatter;
    const Case cases[] = {
        {"a runtime folder", true, unchanged, Where::runtimeFolder},
        {"no runtime folder", false, unchanged, Where::dataFolder},
        {"the runtime folder named but missing", true,
         [](Scene& scene) { std::filesystem::remove(*scene.runtime); }, Where::runtimeFolder, nothing,
         [](const Scene& scene) {
             EXPECT_EQ(std::filesystem::status(*scene.runtime).permissions(), std::filesystem::perms::owner_all);
         }},
        {"the runtime folder made only after the first start", true,
         [](Scene& scene) { scene.runtime = *scene.runtime + "/not yet/runtime"; }, Where::dataFolder,
         [](const Scene& scene) {
             std::filesystem::create_directories(*scene.runtime);
             std::filesystem::permissions(*scene.runtime, std::filesystem::perms::owner_all);
         }},
        {"a folder where the runtime folder's socket goes", true,
         [](Scene& scene) { std::filesystem::create_directory(scene.runtimeSocket); }, Where::dataFolder, nothing,
         [](const Scene& scene) { EXPECT_TRUE(std::filesystem::is_directory(scene.runtimeSocket)); }},
        {"a file where the runtime folder's socket goes", true,
         [](Scene& scene) { std::ofstream(scene.runtimeSocket) << "kept"; }, Where::dataFolder, nothing,
         [](const Scene& scene) { EXPECT_EQ(OrletTest::readFile(scene.runtimeSocket), "kept"); }},
        {"a socket left where the runtime folder's socket goes", true,
         [](Scene& scene) { OrletTest::leaveSocket(scene.runtimeSocket); }, Where::runtimeFolder},
        {"a runtime folder other users can change", true,
         [](Scene& scene) { std::filesystem::permissions(*scene.runtime, std::filesystem::perms::all); },
         Where::dataFolder},
        {"the abstract name earlier versions took, held by another program", false,
         [&squatter](Scene& scene) {
             squatter = std::make_unique<QLocalServer>();
             squatter->setSocketOptions(QLocalServer::AbstractNamespaceOption);
             ASSERT_TRUE(squatter->listen(hashedName(QString::fromStdString(scene.folder))));
         },
         Where::dataFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrletTest::TempDir temp;
        Scene scene;
        scene.folder = temp.makeFolder("Veltrane Orlet");
        ::chmod(scene.folder.c_str(), 0700);
        if (c.runtimeFolder) {
            scene.runtime = temp.makeFolder("runtime");
            ::chmod(scene.runtime->c_str(), 0700);
            scene.runtimeSocket = SingleInstance::addressesFor(QString::fromStdString(scene.folder),
                                                               QString::fromStdString(*scene.runtime), -1)
                                      .front()
                                      .toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(c.before(scene));
        const RuntimeFolder runtime(scene.runtime);

        SingleInstance first(scene.folder);
        ASSERT_TRUE(first.acquire());
        ASSERT_EQ(first.listen(), std::nullopt);
        ASSERT_TRUE(first.listening());
        EXPECT_EQ(*first.listening(), c.where == Where::runtimeFolder ? QString::fromStdString(scene.runtimeSocket)
                                                                       : QString::fromStdString(scene.folder + "/instance.socket"));
        int requests = 0;
        first.onShowRequest([&requests](const VeltraneOrlet::WindowFocus::Activation&, std::function<void(bool)> answer) {
            ++requests;
            answer(true);
        });
        c.between(scene);

        SingleInstance second(scene.folder);
        EXPECT_FALSE(second.acquire());
        EXPECT_EQ(askedByALaterStart(second).outcome, SingleInstance::Asked::Outcome::shown);
        EXPECT_EQ(requests, 1) << "the first took the request";
        c.after(scene);
        squatter.reset();
    }
}

TEST(SecondStart, AFirstInstanceThatCannotListenSaysSo)
{
    OrletTest::TempDir temp;
    const std::string runtimeFolder = temp.makeFolder("runtime");
    const RuntimeFolder runtime(runtimeFolder);
    const std::string folder = temp.path() + "/Veltrane Orlet";
    SingleInstance first(folder);
    // Something else lies at every address.
    ASSERT_EQ(first.addresses().size(), 2u);
    for (const QString& address : first.addresses()) std::filesystem::create_directory(address.toStdString());

    Windows windows(false);
    testing::internal::CaptureStderr();
    const std::optional<QString> failure = windows.app->takeHandOvers(first);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(failure.has_value());
    for (const QString& address : first.addresses()) EXPECT_TRUE(failure->contains(address)) << failure->toStdString();
    EXPECT_EQ(said, "VeltraneOrlet: a later start cannot bring this window forward: " + failure->toStdString() + "\n");
}

// A preferences text for the window's place.
std::string placed(int x, int y, int width, int height, bool maximized = false)
{
    return QJsonDocument(QJsonObject{{"x", x}, {"y", y}, {"width", width}, {"height", height}, {"maximized", maximized}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// The kept place of a window made now over a model whose preferences hold `stored`.
struct Restored {
    QPoint place;
    QSize size;
    bool maximized = false;
};
Restored restoredFrom(const std::optional<std::string>& stored)
{
    FakeEnvironment fake;
    if (stored) (*fake.preferences)[MainWindow::placePreference] = *stored;
    AppModel model(fake.make());
    MainWindow window(model);
    const bool maximized = window.windowState().testFlag(Qt::WindowMaximized);
    const QRect normal = maximized ? window.normalGeometry() : QRect(window.pos(), window.size());
    return {normal.topLeft(), normal.size(), maximized};
}

TEST(MainWindow, RemembersItsPlaceAndSizeBetweenStarts)
{
    // What is not a place leaves the default size, as far as the test's screen holds it.
    ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
    const QSize fresh(MainWindow::minimumWidth, 800 - VeltraneOrlet::WindowPlace::panelsHeight -
                                                    VeltraneOrlet::WindowPlace::frameAllowance.height());
    for (const std::optional<std::string>& stored :
         {std::optional<std::string>(), std::optional<std::string>(placed(40, 30, 899, 700)),
          std::optional<std::string>(placed(40, 30, 1000, 599)), std::optional<std::string>("{not json")}) {
        SCOPED_TRACE(stored.value_or("nothing kept"));
        const Restored restored = restoredFrom(stored);
        EXPECT_EQ(restored.size, fresh);
        EXPECT_FALSE(restored.maximized);
    }

    // The test's one screen is narrower than the least the window takes: a kept place is then too
    // wide for it, and the window's frame is centred in the room the panels leave, its left edge on
    // the screen.
    const Restored narrow = restoredFrom(placed(40, 30, 1000, 700));
    EXPECT_EQ(narrow.place, QPoint(0, (800 - VeltraneOrlet::WindowPlace::panelsHeight - 700 -
                                       VeltraneOrlet::WindowPlace::frameAllowance.height()) / 2));
    EXPECT_EQ(narrow.size, QSize(MainWindow::minimumWidth, 700));

    // Closing keeps where it is and how large for the next start; an unattended run keeps and
    // takes nothing, so its picture has the default size.
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "windowed");
        VeltraneOrlet::LaunchOptions options;
        options.quitAfterScan = unattended;
        FakeEnvironment fake;
        (*fake.preferences)[MainWindow::placePreference] = placed(0, 30, 900, 700);
        AppModel model(fake.make(options));
        MainWindow window(model);
        // An unattended run's picture has the default size, whatever the screen.
        EXPECT_EQ(window.size(), unattended ? QSize(MainWindow::defaultWidth, MainWindow::defaultHeight) : QSize(900, 700));
        window.show();
        window.resize(912, 704);
        window.move(52, 36);
        window.close();
        EXPECT_EQ((*fake.preferences)[MainWindow::placePreference],
                  unattended ? placed(0, 30, 900, 700) : placed(52, 36, 912, 704));
    }
}

// The first window's size fits the room a screen leaves it, a title bar above it: the available
// area where the platform says where the desktop's panels are (X11), the whole screen less room
// for panels where it does not (Wayland); never below the window's least size.
TEST(MainWindow, TheFirstWindowFitsTheScreen)
{
    using VeltraneOrlet::WindowPlace::fitting;
    using VeltraneOrlet::WindowPlace::roomOn;
    const QSize wanted(MainWindow::defaultWidth, MainWindow::defaultHeight), least(MainWindow::minimumWidth, MainWindow::minimumHeight);
    struct Case {
        const char* name;
        QRect available, whole;
        QSize size;
    };
    const Case cases[] = {
        {"1280 × 800, panels unknown", {0, 0, 1280, 800}, {0, 0, 1280, 800}, {1180, 712}},
        {"1366 × 768, panels unknown", {0, 0, 1366, 768}, {0, 0, 1366, 768}, {1180, 680}},
        {"1280 × 800, a top bar of 28", {0, 28, 1280, 772}, {0, 0, 1280, 800}, {1180, 732}},
        {"1366 × 768, a task bar of 40", {0, 0, 1366, 728}, {0, 0, 1366, 768}, {1180, 688}},
        {"1920 × 1080", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {1180, 760}},
        {"a screen beside another", {1920, 0, 1366, 768}, {1920, 0, 1366, 768}, {1180, 680}},
        {"smaller than the least size", {0, 0, 800, 600}, {0, 0, 800, 600}, least},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect room = roomOn(c.available, c.whole);
        const QSize size = fitting(wanted, room, least);
        EXPECT_EQ(size, c.size);
        if (size != least) {
            EXPECT_LE(size.width() + VeltraneOrlet::WindowPlace::frameAllowance.width(), room.width());
            EXPECT_LE(size.height() + VeltraneOrlet::WindowPlace::frameAllowance.height(), room.height());
        }
    }
}

// CTest runs these on one screen of a small laptop's size each, 1280 × 800 and 1366 × 768
// (tests/VeltraneOrlet/support/laptop-*.json); on any other screen they are skipped.
TEST(MainWindowOnALaptopScreen, TheFirstWindowLiesWholeOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (QGuiApplication::screens().size() != 1 || (screen != QRect(0, 0, 1280, 800) && screen != QRect(0, 0, 1366, 768)))
        GTEST_SKIP() << "runs only on the laptop screens CTest sets up";
    using VeltraneOrlet::WindowPlace::panelsHeight;
    using VeltraneOrlet::WindowPlace::titleStripHeight;
    // The platform does not say where the panels are: the window leaves them their room, and the
    // title bar its own. As it comes up the first time, and as it comes back from a size kept on a
    // larger screen.
    for (const std::optional<std::string>& stored : {std::optional<std::string>(), std::optional(placed(40, 30, 1600, 1000))}) {
        SCOPED_TRACE(stored.value_or("nothing kept"));
        FakeEnvironment fake;
        if (stored) (*fake.preferences)[MainWindow::placePreference] = *stored;
        AppModel model(fake.make());
        MainWindow window(model);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The frame as a desktop's would be: a title bar above the content, no thinner than the
        // frame this platform draws, and room for the panels.
        const QRect frame = window.frameGeometry().adjusted(0, -titleStripHeight, 0, 0);
        EXPECT_LE(frame.width(), screen.width());
        EXPECT_LE(frame.height() + panelsHeight, screen.height())
            << frame.x() << "," << frame.y() << " " << frame.width() << " × " << frame.height();
        if (!stored) {
            EXPECT_EQ(window.width(), MainWindow::defaultWidth) << "as wide as it is by default, which fits";
        }
        window.close();
    }
}

// CTest runs these once more on two screens of the offscreen platform
// (tests/VeltraneOrlet/support/two-screens.json); on any other screens they are skipped.
bool onTwoScreens()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.size() == 2 && QGuiApplication::primaryScreen()->availableGeometry() == QRect(0, 0, 1920, 1080) &&
           screens.contains(QGuiApplication::primaryScreen()) &&
           (screens[0] == QGuiApplication::primaryScreen() ? screens[1] : screens[0])->availableGeometry() ==
               QRect(1920, -200, 1280, 1024);
}

// A kept place is outside input: a preferences file anyone may edit, screens changed since. The
// window takes it only where its title strip lies on a screen, at a size the screen holds, and
// otherwise comes up centred, whatever the numbers; the place it then keeps is the one it has.
TEST(MainWindowOnTwoScreens, TakesAKeptPlaceOnlyWhereItLiesWholeOnAScreen)
{
    if (!onTwoScreens()) GTEST_SKIP() << "runs only on the two screens CTest sets up";
    struct Case {
        const char* name;
        std::string stored;
        QPoint place;
        QSize size;
        bool maximized = false;
    };
    // The left screen, 1920 × 1080 at 0,0, is the primary; the right one is 1280 × 1024 at 1920,−200.
    // Neither says where its panels are, so each leaves them 48 points, and the window's frame
    // takes 16 more across and 40 more down than its content.
    const QPoint centredLeft(452, 146);
    const Case cases[] = {
        {"a place kept", placed(40, 30, 1000, 700), {40, 30}, {1000, 700}},
        {"on the right screen, above the left one's top", placed(2000, -150, 1000, 700), {2000, -150}, {1000, 700}},
        {"maximised on the right screen", placed(2000, -150, 1000, 700, true), {2000, -150}, {1000, 700}, true},
        {"larger than every screen", placed(40, 30, 100'000, 100'000), {0, 0}, {1904, 992}},
        {"the largest numbers there are", placed(0, 0, INT_MAX, INT_MAX), {0, 0}, {1904, 992}},
        {"larger than the screen it is on", placed(1950, -180, 1600, 1000), {1920, -200}, {1264, 936}},
        {"far beyond every screen", placed(2'147'483'000, 2'147'483'000, 1000, 700), centredLeft, {1000, 700}},
        {"far before every screen", placed(-2'147'483'000, -2'147'483'000, 1000, 700), centredLeft, {1000, 700}},
        {"the title strip above the screen", placed(40, -10, 1000, 700), centredLeft, {1000, 700}},
        {"the title strip below the screen", placed(40, 1070, 1000, 700), centredLeft, {1000, 700}},
        {"beside the right screen, below it", placed(2000, 900, 1000, 700), centredLeft, {1000, 700}},
        {"across both, more on the right", placed(1500, 100, 1000, 700), {2052, -82}, {1000, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Restored restored = restoredFrom(c.stored);
        EXPECT_EQ(restored.place, c.place);
        EXPECT_EQ(restored.size, c.size);
        EXPECT_EQ(restored.maximized, c.maximized);
    }

    // Numbers that are no window's: not a place, the default size.
    for (const char* stored : {R"({"x":40.5,"y":30,"width":1000,"height":700})",
                               R"({"x":1e20,"y":30,"width":1000,"height":700})",
                               R"({"x":40,"y":30,"width":1e12,"height":700})", R"({"x":"40","y":30,"width":1000,"height":700})",
                               R"({"y":30,"width":1000,"height":700})", "[40,30,1000,700]"}) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(restoredFrom(std::string(stored)).size, QSize(MainWindow::defaultWidth, MainWindow::defaultHeight));
    }

    // A hostile place is not kept again: the window keeps the place it came up at.
    FakeEnvironment fake;
    (*fake.preferences)[MainWindow::placePreference] = placed(2'147'483'000, 2'147'483'000, 100'000, 100'000);
    AppModel model(fake.make());
    MainWindow window(model);
    window.show();
    window.close();
    EXPECT_EQ((*fake.preferences)[MainWindow::placePreference], placed(0, 0, 1904, 992));
}

// The place is written only when it changed since it was kept: the settings file's write waits
// on the disk, so a window that stayed where it was quits without one.
TEST(MainWindow, KeepsItsPlaceOnlyWhenItChanged)
{
    FakeEnvironment fake;
    auto environment = fake.make();
    int writes = 0;
    environment.preferences.write = [write = environment.preferences.write, &writes](const std::string& key,
                                                                                     const std::string& value) {
        if (key == MainWindow::placePreference) ++writes;
        write(key, value);
    };
    AppModel model(std::move(environment));
    MainWindow window(model);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.close();
    EXPECT_EQ(writes, 1) << "nothing was kept yet";
    EXPECT_FALSE(window.isVisible());
    window.rememberPlace(); // as the end of the process does
    EXPECT_EQ(writes, 1);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.close();
    EXPECT_EQ(writes, 1) << "the same place";

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.move(window.pos() + QPoint(30, 20));
    window.close();
    window.rememberPlace();
    EXPECT_EQ(writes, 2) << "moved: kept once";
    EXPECT_EQ((*fake.preferences)[MainWindow::placePreference],
              placed(window.x(), window.y(), window.width(), window.height()));
}

} // namespace
