#pragma once

#include "VeltraneOrlet/views/lists/RowRoles.hpp"

#include <QKeySequence>
#include <QMetaObject>
#include <QString>
#include <QTreeView>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;

namespace VeltraneOrlet {

// A list that works from the keyboard as well as with the mouse. It takes the focus and marks its
// current row while the keyboard is in use; the arrows, Home, End and the page keys move the
// current row; Space switches the row's tick (a row that cannot be ticked shows why instead);
// Ctrl+Return shows the row's item in the file manager; Return runs the list's action; the menu
// key, Shift+F10 and a right click open the row's actions. The clean-up lists, the Uninstall plan
// and the Journal are such lists, and the sheets' lists too, which are only read and take no focus.
class RowView : public QTreeView {
    Q_OBJECT

public:
    // How the list looks, which it is given when made.
    enum class Look {
        // A clean-up list's rows under its header: no selection, sorting or expanding of their
        // own, each row of its own height, no frame, and the pointer followed over the rows.
        cleanup,
        // Titled sections whose rows a delegate paints, as the Uninstall plan and the Journal are:
        // two levels of always-open sections without a header, decorations or selection,
        // scrolled by the pixel.
        sections,
        // Rows a sheet shows to be read, as the confirmation's items and the report's sections
        // are: as the sections, each row of its own height, never scrolled across, and out of the
        // focus chain, for nothing happens on them.
        sheet,
    };

    struct Action {
        QString text;
        QKeySequence key; // shown beside the text
        std::function<void()> run;
    };
    using Reveal = std::function<void(const std::string& path)>;
    using Activate = std::function<void(const QModelIndex& row)>;
    using Actions = std::function<std::vector<Action>(const QModelIndex& row)>;

    static QKeySequence revealKey();
    static QKeySequence activateKey();
    // A text with the key that does the same: "Show in File Manager (Ctrl+Return)".
    static QString withKey(const QString& text, const QKeySequence& key);
    static QString revealHint();
    // What a row that carries a reveal button says to assistive technology: `description`, then
    // the reveal and its key.
    static QString withRevealHint(const QString& description);

    explicit RowView(Look look, QWidget* parent = nullptr);

    void setReveal(Reveal reveal) { reveal_ = std::move(reveal); }
    // What Return does on the current row; with `alsoSpace`, Space too on a row without a tick.
    void setActivate(Activate activate, bool alsoSpace = false);
    // Return presses `button` while it can be pressed: the list's move button.
    void pressOnReturn(QAbstractButton* button);
    // A row's own actions, which its menu lists after the reveal.
    void setRowActions(Actions actions) { rowActions_ = std::move(actions); }

    // The current row stays where it was when the model resets its rows.
    void setModel(QAbstractItemModel* model) override;
    // A switch of ticks (`RowRoles::tickChanges` only) leaves every row as high as it was: of the
    // rows it tells of, those in sight are drawn again and no other is measured anew.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The focus mark spans the whole row: the rows left and reached are drawn again whole, not
    // only the cells that were current.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    // The actions a row's menu lists: the reveal when the row has a path, then its own.
    std::vector<Action> actionsOf(const QModelIndex& row) const;
    // Opens the menu of a row's actions at `globalPos`; nothing when the row has none.
    void openMenu(const QModelIndex& row, const QPoint& globalPos);
    // The row's path in the file manager, from whichever of its cells shows one.
    std::optional<std::string> revealedPath(const QModelIndex& row) const;
    void toggleTick(const QModelIndex& row);
    void rememberPlace();
    void restorePlace();

    Reveal reveal_;
    Activate activate_;
    bool spaceActivates_ = false;
    Actions rowActions_;
    // The current row before a reset: its top-level row and, for a child, its own row.
    std::optional<std::pair<int, int>> place_;
    std::vector<QMetaObject::Connection> modelConnections_;
};

// Opens every section of the view's model, and keeps them open after a reset and as sections are
// added. Only the sections open: their rows never hold rows of their own.
void keepSectionsOpen(QTreeView* view);

} // namespace VeltraneOrlet
