#pragma once

#include "VeltraneOrlet/views/lists/RowPartsDelegate.hpp"
#include "VeltraneOrlet/views/screens/journal/JournalModel.hpp"

#include <functional>
#include <string>

namespace VeltraneOrlet {

// Paints the sessions' headers and the records' rows, with their buttons, and turns a click on a
// button into a put back.
class JournalDelegate final : public RowPartsDelegate {
public:
    using PutBack = std::function<void(JournalModel::Kind kind, const std::string& id)>;

    // Left and right of every row, as of the screen's header.
    static constexpr int sideMargin = 20;

    JournalDelegate(PutBack putBack, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the button of a row drawn in `row` stands ("Put Back All" or "Put Back").
    static QRect buttonRect(const QRect& row, JournalModel::Kind kind);

private:
    Part partAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& at) const override;
    std::optional<QString> tipAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                 const QPoint& at) const override;
    void press(const QModelIndex& index) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The heights of a session's header and of a record's row of two or three lines, for the
    // application's font of the moment: a journal asks for them once per row it lays out.
    struct Heights {
        int session = 0;
        int twoLines = 0;
        int threeLines = 0;
    };
    const Heights& heights() const;

    PutBack putBack_;
    mutable Heights heights_;
};

} // namespace VeltraneOrlet
