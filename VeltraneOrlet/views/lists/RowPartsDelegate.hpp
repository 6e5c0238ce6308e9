#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <string>

namespace VeltraneOrlet {

// What the lists' delegates share: the parts of a row that answer the pointer. A release of the
// left button on a row's tick switches it (a tick that cannot be switched takes the click all the
// same), one on its reveal part shows the row's item in the file manager, and one on its button
// presses the button when the press began there too. The pointer resting on a row shows the tip
// the delegate gives for that point. A delegate lays its rows out and says where their parts lie.
class RowPartsDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using Reveal = std::function<void(const std::string& path)>;

protected:
    enum class Part { none, tick, reveal, button };

    RowPartsDelegate(Reveal reveal, QObject* parent);

    // The side of a row's reveal part, and its magnifying glass drawn in it.
    static constexpr int revealSize = 20;
    static void paintReveal(QPainter* painter, const QRect& part);

    // The part of the row drawn in `option.rect` that lies under `at`.
    virtual Part partAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& at) const = 0;
    // The tip at `at`: a text, empty for none; nothing leaves the row's own tooltip to show.
    virtual std::optional<QString> tipAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                         const QPoint& at) const;
    // What the row's button does; nothing by default.
    virtual void press(const QModelIndex& index);
    // Whether the button of `index` is held down now.
    bool isHeld(const QModelIndex& index) const { return held_ == index; }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    Reveal reveal_;
    QPersistentModelIndex held_;
};

} // namespace VeltraneOrlet
