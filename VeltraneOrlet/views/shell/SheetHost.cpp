#include "VeltraneOrlet/views/shell/SheetHost.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/common/WindowFocus.hpp"

#include <QDialog>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>

namespace VeltraneOrlet {

QDialog* openSheet(const QWidget& window)
{
    for (QDialog* dialog : window.findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal) return dialog;
    return nullptr;
}

QPoint sheetPlace(const QWidget& window, int width)
{
    int top = 0;
    if (const auto* main = qobject_cast<const QMainWindow*>(&window); main != nullptr && main->centralWidget())
        top = main->centralWidget()->geometry().top();
    return {std::max(0, (window.width() - width) / 2), top};
}

SheetHost::SheetHost(AppModel& model, QWidget& window, std::vector<SheetKind> kinds, QObject* parent)
    : QObject(parent), model_(model), window_(window), kinds_(std::move(kinds))
{
    for (const SheetKind& kind : kinds_)
        for (const auto change : kind.changes) connect(&model_, change, this, &SheetHost::refresh);
}

SheetHost::~SheetHost()
{
    if (current_) {
        current_->disconnect(this);
        delete current_.data();
    }
}

const char* SheetHost::currentKind() const { return current_ ? kinds_[currentKind_].name : nullptr; }

void SheetHost::refresh()
{
    // A sheet's own making or closing may change the model again: the outer call looks once more.
    if (refreshing_) {
        again_ = true;
        return;
    }
    refreshing_ = true;
    do {
        again_ = false;
        if (current_) {
            const std::optional<std::string> key = kinds_[currentKind_].wanted(model_);
            if (!key || *key != currentKey_) closeByHost();
        }
        if (!current_)
            for (std::size_t kind = 0; kind < kinds_.size(); ++kind)
                if (std::optional<std::string> key = kinds_[kind].wanted(model_)) {
                    show(kind, std::move(*key));
                    break;
                }
    } while (again_);
    refreshing_ = false;
}

void SheetHost::show(std::size_t kind, std::string key)
{
    QDialog* dialog = kinds_[kind].make(model_, &window_);
    current_ = dialog;
    currentKind_ = kind;
    currentKey_ = std::move(key);
    dialog->setWindowModality(Qt::WindowModal);
    Theme::setColor(dialog, QPalette::Window, Theme::sheet);
    connect(dialog, &QDialog::finished, this, [this, dialog] { closedByUser(dialog); });
    dialog->adjustSize();
    dialog->move(window_.mapToGlobal(sheetPlace(window_, dialog->width())));
    // With the keyboard, on the control the sheet chose, its focus shown from the start: the user
    // sees which button a Space would press before pressing one, apart from the default button
    // that Return presses.
    WindowFocus::takeWhenShown(dialog);
    dialog->open();
}

void SheetHost::closeByHost()
{
    QDialog* dialog = current_;
    current_ = nullptr;
    dialog->disconnect(this);
    dialog->done(QDialog::Rejected);
    dialog->deleteLater();
}

void SheetHost::closedByUser(QDialog* dialog)
{
    if (dialog != current_) return;
    const SheetKind& kind = kinds_[currentKind_];
    const std::string key = currentKey_;
    current_ = nullptr;
    dialog->deleteLater();
    if (kind.closed) kind.closed(model_, key);
    // The next sheet waiting shows once this one's closing has run its course.
    QTimer::singleShot(0, this, &SheetHost::refresh);
}

} // namespace VeltraneOrlet
