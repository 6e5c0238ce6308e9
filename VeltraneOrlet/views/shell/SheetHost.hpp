#pragma once

#include <QDialog>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace VeltraneOrlet {

class AppModel;

// One kind of sheet the main window shows when the model asks for it.
struct SheetKind {
    const char* name;
    // While the model wants the sheet: the key of what it shows (a request's id, a session's id);
    // a new key is a new sheet. None while it wants none.
    std::function<std::optional<std::string>(const AppModel& model)> wanted;
    // Makes the sheet for what the model holds now, a dialog of `window`.
    std::function<QDialog*(AppModel& model, QWidget* window)> make;
    // The user closed the sheet that showed `key` (absent: the sheet cannot be closed by the user).
    std::function<void(AppModel& model, const std::string& key)> closed;
    // The model's signals after which `wanted` may answer otherwise.
    std::vector<void (AppModel::*)()> changes;
};

// The sheets of the main window, in the order that decides which shows first.
std::vector<SheetKind> sheetKinds();

// The sheet shown over a window: a visible window-modal dialog that belongs to it.
QDialog* openSheet(const QWidget& window);
// Where a sheet of `width` sits in a window: centred across it, at the top of its content (below
// the menu and toolbar), in the window's coordinates.
QPoint sheetPlace(const QWidget& window, int width);

// Shows the model's sheets over a window one at a time: the first kind in the order that the model
// wants, as a window-modal dialog opened without a nested event loop. A sheet wanted while another
// shows waits until that one closes; none is dropped. A sheet whose key the model no longer holds
// is closed by the host without telling the model.
class SheetHost final : public QObject {
    Q_OBJECT

public:
    SheetHost(AppModel& model, QWidget& window, std::vector<SheetKind> kinds, QObject* parent = nullptr);
    ~SheetHost() override;

    QDialog* current() const { return current_; }
    // The kind of the sheet shown, or none.
    const char* currentKind() const;

    // Compares what shows with what the model wants.
    void refresh();

private:
    void show(std::size_t kind, std::string key);
    void closeByHost();
    void closedByUser(QDialog* dialog);

    AppModel& model_;
    QWidget& window_;
    std::vector<SheetKind> kinds_;
    QPointer<QDialog> current_;
    std::size_t currentKind_ = 0;
    std::string currentKey_;
    bool refreshing_ = false;
    bool again_ = false;
};

} // namespace VeltraneOrlet
