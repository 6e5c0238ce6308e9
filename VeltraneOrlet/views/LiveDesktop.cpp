#include "VeltraneOrlet/views/LiveDesktop.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"

#include "OrletCore/support/PathComponents.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QUrl>

namespace VeltraneOrlet::LiveDesktop {
namespace {

QString text(const std::string& utf8) { return Text::of(utf8); }

void showAbout(QWidget* parent, const std::string& credits)
{
    static QPointer<QMessageBox> shown;
    if (shown.isNull()) {
        shown = new QMessageBox(parent);
        shown->setObjectName(QStringLiteral("aboutBox"));
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->setWindowTitle(QString::fromUtf8(Texts::aboutItem));
        shown->setTextFormat(Qt::PlainText);
        shown->setText(QStringLiteral("%1\n%2").arg(QString::fromUtf8(Texts::appName),
                                                  QCoreApplication::applicationVersion()));
        shown->setInformativeText(text(credits));
        shown->setStandardButtons(QMessageBox::Ok);
        shown->setModal(false);
    }
    shown->show();
    shown->raise();
    shown->activateWindow();
}

// The save chooser, opening in the home folder with the suggested name, showing the files of its
// extension and adding that extension to a name typed without it.
std::optional<std::string> chooseSavePath(QWidget* parent, const std::string& suggestedName)
{
    const QString name = text(suggestedName);
    const QString extension = QFileInfo(name).suffix();
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(QDir::homePath());
    dialog.selectFile(name);
    if (extension == QLatin1String("md")) dialog.setNameFilter(QStringLiteral("Markdown (*.md)"));
    else if (extension == QLatin1String("json")) dialog.setNameFilter(QStringLiteral("JSON (*.json)"));
    dialog.setDefaultSuffix(extension);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

// A warning with an OK button, its texts shown as they are; it does not wait.
void alert(QWidget* parent, const std::string& title, const std::string& message)
{
    auto* box = new QMessageBox(QMessageBox::Warning, text(title), text(message), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Asks the file manager to show the item selected through the freedesktop file-manager
// interface, which the common file managers offer; no session bus or an error answers false.
void askFileManager(const QUrl& item, std::function<void(bool)> answered)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return answered(false);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{item.toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                         answered(!finished->isError());
                         finished->deleteLater();
                     });
}

// Schemes something on this desktop opens; a settings pane of another platform is not among them.
bool canOpen(const std::string& url)
{
    const QString scheme = QUrl(text(url)).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file") ||
           scheme == QLatin1String("mailto") || scheme == QLatin1String("trash");
}

bool confirm(QWidget* parent, const Desktop::Alert& alert)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::PlainText);
    box.setText(text(alert.message));
    box.setInformativeText(text(alert.informative));
    auto* confirmButton = box.addButton(Text::forButton(text(alert.confirmButton)), QMessageBox::AcceptRole);
    box.addButton(Text::forButton(text(alert.cancelButton)), QMessageBox::RejectRole);
    box.setDefaultButton(confirmButton);
    box.exec();
    return box.clickedButton() == confirmButton;
}

} // namespace

FileManager FileManager::live(std::function<QWidget*()> parent)
{
    return {
        .showItem = askFileManager,
        .open = [](const QUrl& url) { return QDesktopServices::openUrl(url); },
        .alert = [parent = std::move(parent)](const std::string& title,
                                              const std::string& message) { LiveDesktop::alert(parent(), title, message); },
    };
}

QUrl fileUrl(const std::string& path)
{
    return QUrl::fromEncoded("file://" + QByteArray(path.data(), static_cast<qsizetype>(path.size())).toPercentEncoding("/"));
}

void reveal(const FileManager& fileManager, const std::string& path)
{
    fileManager.showItem(fileUrl(path), [fileManager, path](bool answered) {
        if (answered) return;
        if (!fileManager.open(fileUrl(OrletCore::PathComponents::parent(path))))
            fileManager.alert(Texts::noFileManagerTitle, Texts::cannotShowItem + path);
    });
}

void openTrash(const FileManager& fileManager, const std::string& trashFiles)
{
    if (fileManager.open(QUrl(QStringLiteral("trash:///")))) return;
    if (!fileManager.open(fileUrl(trashFiles)))
        fileManager.alert(Texts::noFileManagerTitle, Texts::cannotOpenTrash + trashFiles);
}

Desktop make(std::function<QWidget*()> parent)
{
    const FileManager fileManager = FileManager::live(parent);
    Desktop desktop;
    desktop.openURL = [](const std::string& url) { QDesktopServices::openUrl(QUrl(text(url))); };
    desktop.openTrash = [fileManager](const std::string& trashFiles) { openTrash(fileManager, trashFiles); };
    desktop.chooseFolder = [parent](const std::string& message) -> std::optional<std::string> {
        const QString folder = QFileDialog::getExistingDirectory(parent(), text(message), QDir::homePath());
        if (folder.isEmpty()) return std::nullopt;
        return QFile::encodeName(folder).toStdString();
    };
    desktop.showAbout = [parent](const std::string& credits) { showAbout(parent(), credits); };
    // No other application of the family exists on this system.
    desktop.applicationURL = [](const std::string&) { return std::optional<std::string>(); };
    desktop.chooseSavePath = [parent](const std::string& suggestedName) -> std::optional<std::string> {
        return chooseSavePath(parent(), suggestedName);
    };
    desktop.alert = [parent](const std::string& title, const std::string& message) {
        alert(parent(), title, message);
    };
    desktop.reveal = [fileManager](const std::string& path) { reveal(fileManager, path); };
    desktop.canOpenURL = [](const std::string& url) { return canOpen(url); };
    desktop.confirm = [parent](const Desktop::Alert& question) { return confirm(parent(), question); };
    return desktop;
}

} // namespace VeltraneOrlet::LiveDesktop
