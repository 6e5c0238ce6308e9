/*
 * Exercises the desktop calls that choose a folder, reveal an item and open the Trash, in part
 * with live Qt dialogs. The fallback tests build a FileManager out of lambdas, so the answers are
 * fixed beforehand and what was asked can be compared afterwards. A refusal by showItem leads to
 * open on the item's folder, and a failed open leads to alert. The fakes answer before they
 * return, so the whole chain has run by the time reveal comes back. The last test puts the live
 * alert behind refusing fakes and inspects the widgets it leaves open on the window.
 */
#include "VeltraneOrlet/views/LiveDesktop.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/widgets/Widgets.hpp"
#include "tests/support/TempDir.hpp"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {
using VeltraneOrlet::LiveDesktop::FileManager;

// A file manager that answers as told and writes down what it was asked, in order.
FileManager recording(bool showsItems, std::set<std::string> opens, std::vector<std::string>& log)
{
    // The lambdas hold the log by reference and the set of openable URLs by copy, so the caller's
    // vector has to outlive the returned FileManager while the set need not.
    return {
        .showItem =
            [&log, showsItems](const QUrl& item, std::function<void(bool)> answered) {
                log.push_back("show " + item.toString(QUrl::FullyEncoded).toStdString());
                answered(showsItems);
            },
        .open =
            [&log, opens](const QUrl& url) {
                // The set is matched against the fully encoded text, so a case must spell its URLs
                // the way QUrl encodes them.
                const std::string text = url.toString(QUrl::FullyEncoded).toStdString();
                log.push_back("open " + text);
                return opens.contains(text);
            },
        .alert = [&log](const std::string& title, const std::string& message,
                        const std::string& path) { log.push_back(title + " / " + message + path); },
    };
}

// The folder chooser of "Scan a Folder…" shows the model's message as its title, which ends
// without a full stop, as title bars do; cancelled, it chooses nothing.
TEST(LiveDesktop, TheFolderChoosersTitleHasNoFullStop)
{
    // The chooser opens in the home folder: one of the test's own.
    const OrletTest::TempDir home;
    // qgetenv hands back a copy, so the old value outlives the qputenv below; the scope guard then
    // puts it back however the test ends, and later tests in the same process see the real home.
    const QByteArray realHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path()));
    const auto restore = qScopeGuard([&] { qputenv("HOME", realHome); });
    QWidget window;
    window.show();
    const VeltraneOrlet::Desktop desktop = VeltraneOrlet::LiveDesktop::make([&] { return &window; });
    QString title;
    // chooseFolder does not return while the chooser is open, so the code that answers it has to
    // be queued first. A zero timer fires once an event loop runs, which here is the dialog's own.
    QTimer::singleShot(0, &window, [&] {
        QDialog* chooser = nullptr;
        EXPECT_TRUE(VeltraneOrletTest::waitUntil([&] {
            chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            return chooser != nullptr && chooser->isVisible();
        }));
        if (chooser == nullptr) return;
        // The title is read before reject, since closing the dialog lets chooseFolder return and
        // the chooser need not exist after that.
        title = chooser->windowTitle();
        chooser->reject();
    });
    EXPECT_EQ(desktop.chooseFolder("Choose a folder to map."), std::nullopt);
    EXPECT_EQ(title, "Choose a folder to map");
}

// Each way down the chain, to the alert that names the place when nothing on the desktop answers.
TEST(LiveDesktop, RevealAndOpenTrashFallBackThenSayWhere)
{
    // The name carries markup characters, an ampersand and a space. The URL has to escape them, so
    // "<" becomes %3C and "&" becomes %26, while the alert has to give them as they are.
    const std::string item = "/home/ann/Documents/<b>odd<b> & name.txt";
    const std::string shown = "show file:///home/ann/Documents/%3Cb%3Eodd%3Cb%3E%20%26%20name.txt";
    const std::string trash = "/home/ann/.local/share/Trash/files";
    struct Case {
        const char* what;
        bool revealing;
        bool showsItems;
        std::set<std::string> opens;
        std::vector<std::string> log;
    };
    // An empty set of openable URLs makes every open fail, which drives the chain to its end. The
    // logs are compared whole, so an extra question or a changed order fails as well.
    const Case cases[] = {
        {"the file manager shows the item", true, true, {}, {shown}},
        {"its folder opens instead", true, false, {"file:///home/ann/Documents"},
         {shown, "open file:///home/ann/Documents"}},
        {"nothing shows the item", true, false, {},
         {shown, "open file:///home/ann/Documents",
          "No File Manager Answered / Nothing on this desktop could show the item. It is at " + item}},
        {"the Trash opens", false, false, {"trash:///"}, {"open trash:///"}},
        {"the Trash's items open instead", false, false, {"file://" + trash},
         {"open trash:///", "open file://" + trash}},
        {"nothing opens the Trash", false, false, {},
         {"open trash:///", "open file://" + trash,
          "No File Manager Answered / Nothing on this desktop could open the Trash. Its items are in " + trash}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        const FileManager fileManager = recording(c.showsItems, c.opens, log);
        if (c.revealing) VeltraneOrlet::LiveDesktop::reveal(fileManager, item);
        else VeltraneOrlet::LiveDesktop::openTrash(fileManager, trash);
        EXPECT_EQ(log, c.log) << c.what;
    }
}

// The path a file URL leads to, byte for byte.
std::string pathOf(const QUrl& url)
{
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing, and the escapes are then
    // turned back into raw bytes: %E9 becomes the single byte E9. Decoding to a QString first
    // would replace bytes that are not valid UTF-8.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

// A name that is not UTF-8 reaches the file manager byte for byte, and so does its folder.
TEST(LiveDesktop, RevealLeadsToAnItemWhoseNamesAreNotUtf8)
{
    OrletTest::TempDir folder;
    // A lone E9 before a slash and the byte FF are both invalid in UTF-8, one in the folder's name
    // and one in the file's, so the two URLs are tested separately.
    const std::string item = folder.writeFile("caf\xe9/odd\xff name.txt", "x");
    QUrl shown, opened;
    const FileManager fileManager{
        .showItem =
            [&shown](const QUrl& url, std::function<void(bool)> answered) {
                shown = url;
                // Refusing the item makes reveal go on to its folder, so one call yields both
                // URLs; the folder then opens, and the alert must stay silent.
                answered(false);
            },
        .open =
            [&opened](const QUrl& url) {
                opened = url;
                return true;
            },
        .alert = [](const std::string&, const std::string&, const std::string&) { ADD_FAILURE() << "the folder opened"; },
    };
    VeltraneOrlet::LiveDesktop::reveal(fileManager, item);
    EXPECT_EQ(shown.scheme(), "file");
    EXPECT_EQ(pathOf(shown), item);
    // Comparing bytes shows that the URL is spelled right; asking the disk shows that the decoded
    // path names the file that was written.
    EXPECT_TRUE(std::filesystem::is_regular_file(pathOf(shown)));
    EXPECT_EQ(pathOf(opened), folder / "caf\xe9");
    EXPECT_TRUE(std::filesystem::is_directory(pathOf(opened)));
}


// The alert that says where the item is, over a window: its texts can be selected and copied, and
// the path runs to the end of each line before it breaks, at a slash, a space or a dash or not.
TEST(LiveDesktop, TheAlertsPathCanBeCopiedAndBreaksOnlyWhereTheLineIsFull)
{
    const std::string item = "/home/ann/Documents/Projects/2026/Quarterly reports/a-very-long-file-name-that-goes-on-"
                             "and-on-until-it-wraps-more-than-once.pdf";
    for (const auto appearance : {VeltraneOrlet::Theme::Appearance::light, VeltraneOrlet::Theme::Appearance::dark}) {
        VeltraneOrletTest::Widgets::Appearance picked(appearance);
        QWidget window;
        window.resize(900, 600);
        window.show();
        // Only the alert is the live one. The other two refuse, so reveal reaches it without
        // asking the real desktop for anything.
        const FileManager fileManager{
            .showItem = [](const QUrl&, std::function<void(bool)> answered) { answered(false); },
            .open = [](const QUrl&) { return false; },
            .alert = FileManager::live([&window] { return &window; }).alert,
        };
        VeltraneOrlet::LiveDesktop::reveal(fileManager, item);
        auto* box = window.findChild<QDialog*>("alertBox");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        // Window modality blocks the one window under the alert. The box is already found and
        // visible after reveal has returned, so showing it does not hold up the caller.
        EXPECT_EQ(box->windowModality(), Qt::WindowModal) << "it does not wait";
        EXPECT_EQ(box->windowTitle(), "No File Manager Answered");

        for (const char* name : {"alertTitle", "alertMessage"}) {
            auto* label = box->findChild<QLabel*>(name);
            ASSERT_NE(label, nullptr) << name;
            // Plain text keeps a name such as "<b>odd<b>" from being taken for markup.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_TRUE(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse)) << name;
            EXPECT_TRUE(label->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard)) << name;
        }
        // The message ends in a space because the path follows in a widget of its own.
        EXPECT_EQ(box->findChild<QLabel*>("alertMessage")->text(), "Nothing on this desktop could show the item. It is at ");

        auto* path = box->findChild<QTextEdit*>("alertPath");
        ASSERT_NE(path, nullptr);
        EXPECT_TRUE(path->isReadOnly());
        EXPECT_TRUE(path->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        const bool dark = appearance == VeltraneOrlet::Theme::Appearance::dark;
        EXPECT_NE(VeltraneOrletTest::Widgets::saveSnapshot(*box, dark ? "alert-no-file-manager-dark" : "alert-no-file-manager"),
                  "");
        EXPECT_NE(VeltraneOrletTest::Widgets::saveSnapshot(window, dark ? "alert-over-window-dark" : "alert-over-window"), "");
        path->selectAll();
        path->copy();
        // The copied text must equal the path exactly, so the wrapping may not add line breaks or
        // invisible break characters to it.
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), item);

        // Every line but the last is full: the next character would not fit on it.
        const QTextLayout* layout = path->document()->firstBlock().layout();
        const QString shown = path->toPlainText();
        const QFontMetricsF metrics(path->document()->defaultFont());
        const double width = path->document()->textWidth();
        // Three lines at least give two that must be full, so the loop below has something to
        // check.
        ASSERT_GE(layout->lineCount(), 3);
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // A line's start plus its length is the index of the character that begins the next
            // line: a line of 60 characters from 0 is followed by character 60. The last line has
            // no such character, so the loop stops before it.
            const QChar next = shown[line.textStart() + line.textLength()];
            EXPECT_GT(line.naturalTextWidth() + metrics.horizontalAdvance(next), width) << "line " << i;
        }
        EXPECT_LE(path->document()->size().height(), path->height()) << "every line is shown";
    }
}

} // namespace
