/*
 * Routes keys, clicks and menus on a row to the callbacks the list's owner has set, and keeps the
 * current row across model resets. Ctrl+Return and the menu look the path up in the same way, so
 * they reveal the same item. setModel ties a reset to a pair of steps: the place is noted before
 * the rows go and sought again from the event loop once they are back. dataChanged narrows changes
 * that concern only ticks to the rows in sight. keepSectionsOpen reads the view's model, so it
 * must be called after setModel.
 */
#include "VeltraneOrlet/views/lists/RowView.hpp"

#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace VeltraneOrlet {

QKeySequence RowView::revealKey()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Return);
}

QKeySequence RowView::activateKey()
{
    return QKeySequence(Qt::Key_Return);
}

QString RowView::withKey(const QString& text, const QKeySequence& key)
{
    // Both places are filled in one pass, so a "%2" inside the text itself is not taken for the
    // key's place.
    return Text::of(Texts::withKey).arg(text, key.toString(QKeySequence::NativeText));
}

QString RowView::revealHint()
{
    return withKey(Text::of(Texts::showInFileManager), revealKey());
}

QString RowView::withRevealHint(const QString& description)
{
    return description.isEmpty() ? revealHint() : description + QLatin1Char('\n') + revealHint();
}

RowView::RowView(Look look, QWidget* parent) : QTreeView(parent)
{
    setFocusPolicy(look == Look::sheet ? Qt::NoFocus : Qt::StrongFocus);
    FocusMark::track(this, viewport());
    // The rows are the list's own: the mouse neither selects nor opens them.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    if (look == Look::cleanup) {
        setSortingEnabled(false);
        setUniformRowHeights(false);
        setMouseTracking(true);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setFrameShape(QFrame::NoFrame);
        // The settings below, among them the hidden header and the missing indentation, are for
        // the sections and sheets only.
        return;
    }
    setHeaderHidden(true);
    setIndentation(0);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    if (look == Look::sheet) {
        setUniformRowHeights(false);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

void RowView::setActivate(Activate activate, bool alsoSpace)
{
    activate_ = std::move(activate);
    spaceActivates_ = alsoSpace;
}

void RowView::pressOnReturn(QAbstractButton* button)
{
    // The list may outlive the button: the guarded pointer turns null with it, and Return then
    // clicks nothing. This replaces any activation set before and leaves Space without one.
    setActivate([button = QPointer<QAbstractButton>(button)](const QModelIndex&) {
        if (button && button->isEnabled() && button->isVisible()) button->click();
    });
}

void RowView::setModel(QAbstractItemModel* model)
{
    // A view given another model must no longer react to resets of the former one.
    for (const QMetaObject::Connection& connection : modelConnections_) disconnect(connection);
    modelConnections_.clear();
    QTreeView::setModel(model);
    if (model == nullptr) return;
    // The reset clears the current index, so the place has to be read before it.
    modelConnections_.push_back(connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &RowView::rememberPlace));
    // Once the list's owner has laid the new rows out (it opens the sections after a reset).
    modelConnections_.push_back(connect(model, &QAbstractItemModel::modelReset, this,
                                        [this] { QTimer::singleShot(0, this, &RowView::restorePlace); }));
}

void RowView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    const QList<int>& tickChanges = RowRoles::tickChanges();
    // An empty role list means in Qt that anything may have changed, heights included, so it takes
    // the full path below.
    const bool onlyTicks = !roles.isEmpty() && std::all_of(roles.begin(), roles.end(), [&](int role) {
        return tickChanges.contains(role);
    });
    // Of a list's own rows; the rows of sections are few and told as they are.
    if (!onlyTicks || model() == nullptr || topLeft.parent() != rootIndex() || bottomRight.parent() != rootIndex()) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // The view itself would measure every row of the range again, and find where each of them
    // lies by adding up the heights of the rows above it: seconds for a clear of the ticks of a
    // long list.
    if (!isVisible()) return;
    const QModelIndex top = indexAt(QPoint(0, 0));
    if (!top.isValid()) return; // no row in sight
    // The topmost row in sight belongs to a section, so its number cannot be compared with the
    // top-level rows of the change.
    if (top.parent() != rootIndex()) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const QModelIndex bottom = indexAt(QPoint(0, viewport()->height() - 1));
    // When the rows end above the lower edge there is no index at the bottom, and the model's last
    // row is taken as the last in sight.
    const int lastInSight =
        bottom.isValid() && bottom.parent() == rootIndex() ? bottom.row() : model()->rowCount(rootIndex()) - 1;
    // The change is cut to the rows in sight. With rows 20 to 45 in sight, a change of rows 0 to
    // 999 is passed on as 20 to 45; a change of rows 0 to 5 gives first 20 and last 5, and nothing
    // is drawn.
    const int first = std::max(topLeft.row(), top.row());
    const int last = std::min(bottomRight.row(), lastInSight);
    if (first > last) return;
    QTreeView::dataChanged(model()->index(first, topLeft.column(), rootIndex()),
                           model()->index(last, bottomRight.column(), rootIndex()), roles);
}

void RowView::rememberPlace()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return; // a place already remembered by an earlier reset stays
    const QModelIndex parent = current.parent();
    // Top-level row 4 is kept as (4, -1), and row 2 of section 1 as (1, 2).
    place_ = parent.isValid() ? std::pair(parent.row(), current.row()) : std::pair(current.row(), -1);
}

void RowView::restorePlace()
{
    // A current row set since the reset wins over the remembered one.
    if (!place_ || model() == nullptr || currentIndex().isValid()) return;
    const auto [top, child] = *place_;
    place_.reset();
    const int tops = model()->rowCount();
    if (tops == 0) return;
    // Positions are clamped to what the model now holds: (1, 5) in a section left with three rows
    // becomes its row 2, and in an emptied section the section's own row.
    QModelIndex index = model()->index(std::min(top, tops - 1), 0);
    if (child >= 0) {
        const int children = model()->rowCount(index);
        if (children > 0) index = model()->index(std::min(child, children - 1), 0, index);
    }
    // A row that takes no part (a section's title) hands the place to the next one that does.
    const auto takesPart = [](const QModelIndex& row) { return row.isValid() && (row.flags() & Qt::ItemIsEnabled); };
    QModelIndex found = index;
    while (found.isValid() && !takesPart(found)) found = indexBelow(found);
    // Nothing below takes part, so the search starts again from the clamped row and goes upwards.
    if (!found.isValid()) found = index;
    while (found.isValid() && !takesPart(found)) found = indexAbove(found);
    // NoUpdate moves the current row without touching the selection.
    if (takesPart(found)) selectionModel()->setCurrentIndex(found, QItemSelectionModel::NoUpdate);
}

std::optional<std::string> RowView::revealedPath(const QModelIndex& row) const
{
    if (!row.isValid() || model() == nullptr) return std::nullopt;
    // Cells are asked from column 0 on, and the first path that is not empty wins.
    for (int column = 0; column < model()->columnCount(row.parent()); ++column) {
        const QVariant path = row.siblingAtColumn(column).data(RowRoles::reveal);
        if (path.isValid() && !path.toByteArray().isEmpty()) return path.toByteArray().toStdString();
    }
    return std::nullopt;
}

std::vector<RowView::Action> RowView::actionsOf(const QModelIndex& row) const
{
    std::vector<Action> actions;
    if (!row.isValid()) return actions;
    // The action holds copies of the callback and the path, not the index, so it still works if
    // the rows change while the menu is open.
    if (const std::optional<std::string> path = revealedPath(row); path && reveal_)
        actions.push_back({Text::of(Texts::showInFileManager), revealKey(), [reveal = reveal_, path = *path] { reveal(path); }});
    if (rowActions_)
        for (Action& action : rowActions_(row)) actions.push_back(std::move(action));
    return actions;
}

void RowView::openMenu(const QModelIndex& row, const QPoint& globalPos)
{
    std::vector<Action> actions = actionsOf(row);
    if (actions.empty()) return;
    // popup() returns at once, so the menu must outlive this call; it deletes itself when closed.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("rowActions"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (Action& action : actions) {
        QAction* item = menu->addAction(Text::forButton(action.text));
        item->setShortcut(action.key); // shown beside the text; the list handles the key itself
        item->setShortcutContext(Qt::WidgetShortcut);
        connect(item, &QAction::triggered, this, [run = std::move(action.run)] { run(); });
    }
    menu->popup(globalPos);
}

void RowView::toggleTick(const QModelIndex& row)
{
    const QModelIndex tick = row.siblingAtColumn(0);
    const auto state = static_cast<Qt::CheckState>(tick.data(Qt::CheckStateRole).toInt());
    // Both a tick that cannot be switched and a change the model refuses fall through to the
    // reason below. A partly checked tick becomes checked.
    if (tick.data(RowRoles::tickable).toBool() &&
        model()->setData(tick, state == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole))
        return;
    // A row that cannot be ticked says why, as its tick does under the pointer.
    const QString reason = tick.data(Qt::ToolTipRole).toString();
    const QRect rect = visualRect(tick);
    if (!reason.isEmpty()) QToolTip::showText(viewport()->mapToGlobal(rect.bottomLeft()), reason, viewport(), rect);
}

void RowView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    // Enter on the number pad arrives with the keypad modifier, which must not keep it from
    // counting as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool hasTick = current.isValid() && current.siblingAtColumn(0).data(Qt::CheckStateRole).isValid();

    // Space on a current row is consumed even when the row has neither tick nor activation, so the
    // base class does not act on it.
    if (current.isValid() && plain && event->key() == Qt::Key_Space) {
        if (hasTick) toggleTick(current);
        else if (spaceActivates_ && activate_) activate_(current);
        event->accept();
        return;
    }
    if (current.isValid() && returnKey && event->modifiers() == Qt::ControlModifier) {
        if (const std::optional<std::string> path = revealedPath(current); path && reveal_) reveal_(*path);
        event->accept();
        return;
    }
    // With an activation set, Return is consumed even without a current row; without one it goes
    // on to the base class.
    if (returnKey && plain && activate_) {
        if (current.isValid()) activate_(current);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The empty positions do no harm: the keyboard reason leads to the branch that places the
        // menu by the current row.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void RowView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Mouse) {
        // A right click acts on the row under the pointer, which need not be the current one, and
        // leaves the current row as it is.
        const QModelIndex row = indexAt(event->pos());
        if (row.isValid()) openMenu(row, event->globalPos());
        event->accept();
        return;
    }
    // From the keyboard: the current row's menu, under its start.
    const QModelIndex current = currentIndex();
    if (!current.isValid()) return;
    // Scrolled into sight first, as the menu is placed by where the row lies in the viewport.
    scrollTo(current);
    const QRect rect = visualRect(current.siblingAtColumn(0));
    openMenu(current, viewport()->mapToGlobal(QPoint(rect.left() + 24, rect.bottom())));
    event->accept();
}

void RowView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row is painted first so that the mark lies on top of its cells.
    QTreeView::drawRow(painter, option, index);
    const QModelIndex current = currentIndex();
    // The column is left out of the comparison, so the mark shows whichever cell is current; the
    // parent is compared because rows of different sections share row numbers.
    if (!current.isValid() || current.row() != index.row() || current.parent() != index.parent() ||
        !FocusMark::shown(this))
        return;
    // Inset by one pixel on each side: a row at top 40, 30 high, in a viewport 300 wide gets a
    // mark at (1, 41), 298 by 28.
    FocusMark::paint(painter, QRectF(1, option.rect.top() + 1, viewport()->width() - 2, option.rect.height() - 2),
                     Theme::accent());
}

void RowView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    for (const QModelIndex& row : {previous, current}) {
        if (!row.isValid()) continue;
        const QRect cell = visualRect(row);
        if (cell.isValid()) viewport()->update(0, cell.top(), viewport()->width(), cell.height());
    }
}

void keepSectionsOpen(QTreeView* view)
{
    // The model is taken once, here: it must be set already, and one set later is not followed.
    QAbstractItemModel* model = view->model();
    // After the view's own handling of each change, which lays the rows out again later.
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [view] { view->expandToDepth(0); });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, [view](const QModelIndex& parent, int first, int last) {
        // Rows added inside a section need no opening; only new top-level rows do.
        if (parent.isValid()) return;
        for (int row = first; row <= last; ++row) view->expand(view->model()->index(row, 0));
    });
    // Opens the sections already there, for which no signal will come.
    view->expandToDepth(0);
}

} // namespace VeltraneOrlet
