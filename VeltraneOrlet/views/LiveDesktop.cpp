#include "VeltraneOrlet/views/LiveDesktop.hpp"

#include "VeltraneOrlet/model/Texts.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QUrl>

namespace VeltraneOrlet::LiveDesktop {
namespace {

QString text(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString localPath(const std::string& bytes)
{
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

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

} // namespace

Desktop make(std::function<QWidget*()> parent)
{
    Desktop desktop;
    desktop.openURL = [](const std::string& url) { QDesktopServices::openUrl(QUrl(text(url))); };
    desktop.openTrash = [](const std::string& trashFiles) {
        if (!QDesktopServices::openUrl(QUrl(QStringLiteral("trash:///"))))
            QDesktopServices::openUrl(QUrl::fromLocalFile(localPath(trashFiles)));
    };
    desktop.chooseFolder = [parent](const std::string& message) -> std::optional<std::string> {
        const QString folder = QFileDialog::getExistingDirectory(parent(), text(message), QDir::homePath());
        if (folder.isEmpty()) return std::nullopt;
        return QFile::encodeName(folder).toStdString();
    };
    desktop.showAbout = [parent](const std::string& credits) { showAbout(parent(), credits); };
    // No other application of the family exists on this system.
    desktop.applicationURL = [](const std::string&) { return std::optional<std::string>(); };
    return desktop;
}

} // namespace VeltraneOrlet::LiveDesktop
