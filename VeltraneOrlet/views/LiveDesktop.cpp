#include "VeltraneOrlet/views/LiveDesktop.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/WindowFocus.hpp"

#include "OrletCore/support/PathComponents.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QString>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace VeltraneOrlet::LiveDesktop {
namespace {

QString text(const std::string& utf8) { return Text::of(utf8); }

// The room a window manager takes beside a window's title in its title bar: the window's menu at
// one end, the buttons to minimise, maximise and close at the other, with their spacing.
constexpr int titleBarButtonsRoom = 128;

// The width at which the texts of an alert or a question wrap: lines of some sixty characters,
// which read at a glance.
constexpr int readableTextWidth = 400;

// How wide `window` must be for the window manager to show its title whole in its title bar: the
// window's own title, or the application's name for a window without one, as the platform names
// it. Its font is not Qt's to know: the title font of the platform, in bold as title bars draw it,
// stands for it. Never wider than the screen.
int widthForTitle(const QWidget* window)
{
    const QString title =
        window->windowTitle().isEmpty() ? QGuiApplication::applicationDisplayName() : window->windowTitle();
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const int width = QFontMetrics(font).horizontalAdvance(title) + titleBarButtonsRoom;
    const QScreen* screen = window->screen();
    return screen != nullptr ? std::min(width, screen->availableGeometry().width()) : width;
}

// A message box sizes itself to its texts: one whose texts are short is narrower than its title,
// and wraps its informative text at the width of its first line. A row of its own at the foot of
// its grid keeps it as wide as its title needs, and the texts' column, its last, as wide as the
// informative text on one line up to a readable width, at which it wraps. Once the box holds its
// icon and texts, which lay its grid out anew.
void fitTitleAndText(QMessageBox* box)
{
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (grid == nullptr) return;
    const int row = grid->rowCount();
    grid->addItem(new QSpacerItem(widthForTitle(box), 0), row, 0, 1, grid->columnCount());
    const int unwrapped = box->fontMetrics().size(0, box->informativeText()).width();
    grid->addItem(new QSpacerItem(std::min(unwrapped, readableTextWidth), 0), row, grid->columnCount() - 1);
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
        shown->setDefaultButton(QMessageBox::Ok);
        shown->setModal(false);
        fitTitleAndText(shown);
        WindowFocus::takeWhenShown(shown, shown->defaultButton());
    }
    if (shown->isVisible()) {
        // Open already, somewhere behind: to the front again.
        WindowFocus::toFront(shown);
        return;
    }
    shown->show();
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

// A text field whose lines keep the room of the focus ring around them.
class RingedText final : public QTextEdit {
public:
    explicit RingedText(QWidget* parent) : QTextEdit(parent)
    {
        setViewportMargins(FocusMark::ringMargins);
    }
};

// A path on lines of `width` of its own that break wherever a line is full, not at its slashes,
// spaces or dashes, which belong to the path; it can be selected and copied as it reads.
QTextEdit* pathText(const std::string& path, int width, QWidget* parent)
{
    auto* shown = new RingedText(parent);
    shown->setObjectName(QStringLiteral("alertPath"));
    shown->setReadOnly(true);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    shown->setTabChangesFocus(true);
    shown->setFrameShape(QFrame::NoFrame);
    shown->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    shown->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    shown->viewport()->setAutoFillBackground(false);
    shown->setLineWrapMode(QTextEdit::WidgetWidth);
    shown->setWordWrapMode(QTextOption::WrapAnywhere);
    shown->document()->setDocumentMargin(0);
    shown->setPlainText(Text::oneLine(text(path)));
    // As high as its lines at the alert's width, laid out as the field will lay them out.
    QTextDocument lines;
    lines.setDefaultFont(shown->font());
    lines.setDocumentMargin(0);
    lines.setDefaultTextOption(shown->document()->defaultTextOption());
    lines.setPlainText(shown->toPlainText());
    lines.setTextWidth(width);
    shown->setFixedSize(
        QSize(width, static_cast<int>(std::ceil(lines.size().height()))).grownBy(FocusMark::ringMargins));
    return shown;
}

// A warning with an OK button: the title, the message and, when given, the path it names, all
// shown as they are and selectable; it does not wait. It stands over the sheet open in `parent`,
// if any, which the user answers once it has closed.
void alert(QWidget* parent, const std::string& title, const std::string& message, const std::string& path = {})
{
    auto* box = new QDialog(WindowFocus::topmost(parent));
    box->setObjectName(QStringLiteral("alertBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(text(title));
    auto* across = new QHBoxLayout(box);
    across->setSizeConstraint(QLayout::SetFixedSize);
    const QMargins margins(20, 20, 20, 16);
    across->setContentsMargins(margins);
    const int spacing = 16 - FocusMark::ringRoom; // to the texts, which keep the ring's room
    across->setSpacing(spacing);
    QLabel* icon = pictureLabel(box);
    const int iconSize = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
    icon->setPixmap(box->style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, box).pixmap(iconSize));
    across->addWidget(icon, 0, Qt::AlignTop);
    // The texts wrap at a readable width, or at a wider one where the title needs the room.
    const int textWidth =
        std::max(readableTextWidth, widthForTitle(box) - margins.left() - iconSize - spacing - 2 * FocusMark::ringRoom -
                                        margins.right());

    auto* column = new QVBoxLayout;
    column->setSpacing(8 - 2 * FocusMark::ringRoom);
    const auto selectable = [box, textWidth](const QString& shown, const QFont& font) {
        QLabel* label = plainLabel(shown, box, {.font = font, .wraps = true});
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // The keyboard selects in it too: room for the focus ring around the text.
        label->setMargin(FocusMark::ringRoom);
        label->setFixedWidth(textWidth + 2 * FocusMark::ringRoom);
        return label;
    };
    QLabel* heading = selectable(text(title), Fonts::body(QFont::DemiBold));
    heading->setObjectName(QStringLiteral("alertTitle"));
    column->addWidget(heading);
    QLabel* body = selectable(text(message), Fonts::body());
    body->setObjectName(QStringLiteral("alertMessage"));
    column->addWidget(body);
    if (!path.empty()) column->addWidget(pathText(path, textWidth, box));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    column->addSpacing(4);
    column->addWidget(buttons);
    across->addLayout(column);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    WindowFocus::takeWhenShown(box, buttons->button(QDialogButtonBox::Ok));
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
    QMessageBox box(WindowFocus::topmost(parent));
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::PlainText);
    box.setText(text(alert.message));
    box.setInformativeText(text(alert.informative));
    auto* confirmButton = box.addButton(Text::forButton(text(alert.confirmButton)), QMessageBox::AcceptRole);
    box.addButton(Text::forButton(text(alert.cancelButton)), QMessageBox::RejectRole);
    box.setDefaultButton(confirmButton);
    fitTitleAndText(&box);
    WindowFocus::takeWhenShown(&box, confirmButton);
    box.exec();
    return box.clickedButton() == confirmButton;
}

} // namespace

FileManager FileManager::live(std::function<QWidget*()> parent)
{
    return {
        .showItem = askFileManager,
        .open = [](const QUrl& url) { return QDesktopServices::openUrl(url); },
        .alert =
            [parent = std::move(parent)](const std::string& title, const std::string& message, const std::string& path) {
                LiveDesktop::alert(parent(), title, message, path);
            },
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
            fileManager.alert(Texts::noFileManagerTitle, Texts::cannotShowItem, path);
    });
}

void openTrash(const FileManager& fileManager, const std::string& trashFiles)
{
    if (fileManager.open(QUrl(QStringLiteral("trash:///")))) return;
    if (!fileManager.open(fileUrl(trashFiles)))
        fileManager.alert(Texts::noFileManagerTitle, Texts::cannotOpenTrash, trashFiles);
}

Desktop make(std::function<QWidget*()> parent)
{
    const FileManager fileManager = FileManager::live(parent);
    Desktop desktop;
    desktop.openURL = [](const std::string& url) { QDesktopServices::openUrl(QUrl(text(url))); };
    desktop.openTrash = [fileManager](const std::string& trashFiles) { openTrash(fileManager, trashFiles); };
    desktop.chooseFolder = [parent](const std::string& message) -> std::optional<std::string> {
        // The chooser has no line for a message: the message is its title.
        const QString folder = QFileDialog::getExistingDirectory(parent(), Text::windowTitle(message), QDir::homePath());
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
