#pragma once

#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/screens/RowList.hpp"

#include "OrletCore/deletion/DeletionItem.hpp"

#include <QAbstractTableModel>
#include <QBoxLayout>
#include <QList>
#include <QMetaType>
#include <QPushButton>
#include <QString>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

class QComboBox;
class QStackedWidget;
class QLabel;

namespace VeltraneOrlet {

class AppModel;

// What the clean-up lists share: a tick per row that a blocked item cannot take, a name with
// caption lines under it, texts in the list's tones, a location that reveals the item in the file
// manager, the text shown when a list is empty, and the move button that hands the ticked items
// over to the model in the model's order.
//
// The lists are item views over models that answer the roles below; one delegate paints every
// cell from them, so a list of any length scrolls without a widget per row.
namespace CleanupList {

// What a cell holds.
enum class Cell {
    tick,     // the row's tick; the check state and `tickableRole` say how it stands
    name,     // a title on one line, cut in the middle, with caption lines under it
    text,     // one line of text
    location, // a path in the accent colour that reveals the item when clicked
    reveal,   // the magnifying glass that reveals the item when clicked
};

// The styles of the lists' texts.
using Tone = Theme::Tone;

// A line under a row's title, in the caption font and the secondary style.
struct Caption {
    QString text;
    int maxLines = 1; // 0: as many as the text needs
    friend bool operator==(const Caption&, const Caption&) = default;
};
using Captions = QList<Caption>;

// The roles the delegate reads, besides the display text, the check state and the tooltip.
enum Role {
    cellRole = Qt::UserRole + 1, // Cell, as int
    toneRole,                    // Tone of the display text, as int
    captionsRole,                // Captions under a name cell's title
    elideRole,                   // Qt::TextElideMode of the display text, as int
    monospaceDigitsRole,         // bool: digits of one width
    revealRole = RowRoles::reveal,     // QByteArray: the path a location or reveal cell shows in the file manager
    tickableRole = RowRoles::tickable, // bool: the row's tick can be switched
    lastRole = revealRole, // the highest of them
};

// A column of a list. Every column stays in sight at the window's every width: when the list is
// narrower than its columns' widths, the columns that give way share what the others leave.
struct Column {
    // How a column meets the list's width.
    enum class Room {
        keeps,     // its width, whatever the list's
        givesWay,  // its width (the user's, once dragged) while there is room, less when there is not
        stretches, // what the others leave; gives way too
    };
    QString title;
    int width = 0;   // the width it starts with; for a stretching column, its share when room is short
    int minimum = 0; // the least width the user may drag it to; 0: the user cannot resize it
    Room room = Room::keeps;
};

// The tick set of a list: identifiers of ticked rows, kept while the rows change. An identifier
// whose row left the list stays until the set is cleared.
class Ticks {
public:
    bool contains(const std::string& id) const { return ids_.contains(id); }
    std::size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    const std::set<std::string>& ids() const { return ids_; }
    // Answers whether the set changed.
    bool set(const std::string& id, bool ticked);
    bool clear();

private:
    std::set<std::string> ids_;
};

// The rows of a tickable list of deletion items, read in place from the model's list they show.
// Column 0 is the tick; a subclass gives the other columns and their cells.
class ItemsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    ItemsModel(std::vector<Column> columns, QObject* parent);

    const std::vector<Column>& columns() const { return columns_; }

    // Reads the rows again, keeping the ticks.
    void reload();

    const Ticks& ticks() const { return ticks_; }
    void setTicked(const std::string& id, bool ticked);
    void clearTicks();
    // The items of every row of the source, also the hidden ones, whose identifiers are ticked, in
    // the source's order.
    std::vector<OrletCore::DeletionItem> tickedItems() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void ticksChanged();

protected:
    // The source's rows, in its order.
    virtual std::size_t sourceCount() const = 0;
    virtual const OrletCore::DeletionItem& sourceItem(std::size_t row) const = 0;
    // Whether a source row is listed; every row by default.
    virtual bool listed(std::size_t row) const;
    // A cell of the columns after the tick, for a source row.
    virtual QVariant cell(std::size_t row, int column, int role) const = 0;

    // The cells every list builds its columns from.
    static QVariant nameCell(const OrletCore::DeletionItem& item, const Captions& captions, int role);
    static QVariant textCell(const QString& text, Tone tone, int role, bool monospaceDigits = false,
                             Qt::TextElideMode elide = Qt::ElideRight);
    // `shown` is the path shown (with "~" for the home folder); a click reveals `revealed`.
    static QVariant locationCell(const QString& shown, const std::string& revealed, int role);
    // The magnifying glass that reveals `revealed`.
    static QVariant revealCell(const std::string& revealed, int role);

private:
    std::size_t sourceRow(int row) const { return listed_[static_cast<std::size_t>(row)]; }

    std::vector<Column> columns_;
    std::vector<std::size_t> listed_; // source rows shown, in order
    Ticks ticks_;
};

// Paints the cells of the clean-up lists from their roles, and turns clicks on a tick or a
// location into a tick change or a reveal.
class Delegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using Reveal = std::function<void(const std::string& path)>;

    Delegate(Reveal reveal, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The painting pieces, for lists that lay out a whole row in one cell.
    static constexpr int tickSize = 16;
    static constexpr int revealSize = 20;
    static QRect tickRect(const QRect& cell);
    static void paintTick(QPainter* painter, const QStyleOptionViewItem& option, const QRect& cell,
                          Qt::CheckState state, bool enabled);
    static QRect revealRect(const QRect& cell);
    static void paintReveal(QPainter* painter, const QStyleOptionViewItem& option, const QRect& cell, bool hovered);
    // The width `text` takes on one line, rounded up.
    static int textWidth(const QFont& font, const QString& text);
    // Draws `text` on one line in a tone, elided as asked; answers the width drawn.
    static int paintLine(QPainter* painter, const QStyleOptionViewItem& option, const QRect& line, const QString& text,
                         Tone tone, const QFont& font, Qt::TextElideMode elide = Qt::ElideRight);
    // Caption lines of `width`, in the caption font: their height, and their painting.
    static int captionsHeight(const Captions& captions, int width);
    static int paintCaptions(QPainter* painter, const QStyleOptionViewItem& option, QRect area,
                             const Captions& captions);
    static QFont monospaceDigits(const QFont& base);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    Reveal reveal_;
};

// Sets up a view of a clean-up list: no selection of its own, no sorting, no expanding, rows of
// their own heights.
void setUpListView(QTreeView& view);

// A table of a clean-up list, with the columns' widths and the shared delegate. Its columns fit
// its width: no column is ever out of sight to the side.
class Table final : public RowList {
    Q_OBJECT

public:
    Table(ItemsModel& model, Delegate::Reveal reveal, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Gives the columns that give way their widths for the room there is now.
    void fitColumns();

    const std::vector<Column> columns_;
    std::vector<int> preferred_; // the width each column that gives way has when there is room
    bool fitting_ = false;
};

// A titled choice among fixed values, bound by its owner to a value of the model.
class Picker final : public QWidget {
    Q_OBJECT

public:
    struct Choice {
        const char* label; // a fixed text
        double value;
    };

    Picker(const char* title, std::vector<Choice> choices, QWidget* parent);

    QComboBox* combo() const { return combo_; }
    // Shows the choice of `value` without telling anyone; none when no choice has it.
    void showValue(double value);

signals:
    // The user picked a choice.
    void picked(double value);

private:
    std::vector<Choice> choices_;
    QComboBox* combo_;
};

// The padding of the screens' headers.
inline constexpr int headerPaddingX = 16, headerPaddingY = 10, headerSpacing = 14;

// The frame of a clean-up screen: a padded header, a divider, and a stack of contents that takes
// the rest. The header's items are the caller's.
struct ScreenFrame {
    QWidget* header;
    QBoxLayout* headerLayout;
    QStackedWidget* content;
};
ScreenFrame frameScreen(QWidget& screen, QBoxLayout::Direction headerDirection);

// The text shown in place of an empty list: secondary, centred in all the space there is.
QLabel* emptyText(const QString& text, QWidget* parent);

// "Move %1 to Trash…" with the number of ticks, disabled while nothing is ticked. Return presses
// it from its list, and from the button itself once it has the focus.
class MoveButton final : public QPushButton {
    Q_OBJECT

public:
    explicit MoveButton(QWidget* parent);
    void setCount(std::size_t count);
};

// Hands the list's ticked items to the model, in the model's order, then clears the ticks,
// whatever the model did with them.
void handOver(ItemsModel& list, AppModel& model);
// A move button that counts the list's ticks and hands them over.
MoveButton* handOverButton(ItemsModel& list, AppModel& model, QWidget* parent);

} // namespace CleanupList
} // namespace VeltraneOrlet

Q_DECLARE_METATYPE(VeltraneOrlet::CleanupList::Caption)
Q_DECLARE_METATYPE(VeltraneOrlet::CleanupList::Captions)
