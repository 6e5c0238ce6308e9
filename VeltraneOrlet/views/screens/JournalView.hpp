#pragma once

#include "VeltraneOrlet/views/lists/RowList.hpp"

#include "OrletCore/journal/JournalEntry.hpp"

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <chrono>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

class QStackedLayout;
class QPushButton;

namespace VeltraneOrlet {

class AppModel;

// One trash session as the journal shows it: its records in journal order, and the time of the
// earliest of them. A put-back record carries the session of the record it refers to, so it
// follows that record here.
struct SessionGroup {
    std::string id;
    std::chrono::system_clock::time_point time = std::chrono::system_clock::time_point::min();
    std::vector<std::size_t> entries; // positions in the journal's list
};

// The journal's records grouped by session, the newest session first (by its earliest record;
// sessions of the same time in the order they first appear).
std::vector<SessionGroup> sessionGroups(const std::vector<OrletCore::JournalEntry>& entries);

// The journal as a two-level list: sessions, and under each its records.
class JournalList final : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role {
        kindRole = Qt::UserRole + 1, // Kind, as int
        restorableRole,              // bool: a session with a restorable record, or a restorable record
        idRole,                      // QString: the session's or the record's identifier
    };
    enum class Kind { session, entry };

    explicit JournalList(QObject* parent = nullptr);

    // Shows these records, of which those with an identifier in `restorable` can be put back.
    void reset(std::vector<OrletCore::JournalEntry> entries, std::set<std::string> restorable);

    const std::vector<SessionGroup>& groups() const { return groups_; }
    const OrletCore::JournalEntry* entry(const QModelIndex& index) const;
    const SessionGroup* group(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool sessionRestorable(const SessionGroup& group) const;

    std::vector<OrletCore::JournalEntry> entries_;
    std::set<std::string> restorable_;
    std::vector<SessionGroup> groups_;
};

// Paints the sessions' headers and the records' rows, with their buttons, and turns a click on a
// button into a put back.
class JournalDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using PutBack = std::function<void(JournalList::Kind kind, const std::string& id)>;

    JournalDelegate(PutBack putBack, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the button of a row drawn in `row` stands ("Put Back All" or "Put Back").
    static QRect buttonRect(const QRect& row, JournalList::Kind kind);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    PutBack putBack_;
    QPersistentModelIndex pressed_;
};

// The Journal screen: every record of the journal by session, newest first, with put back of a
// record or of a whole session, and export of the whole journal.
class JournalView final : public QWidget {
    Q_OBJECT

public:
    explicit JournalView(AppModel& model, QWidget* parent = nullptr);

    RowList* list() const { return view_; }
    JournalList& journalList() { return list_; }
    QPushButton* exportButton() const { return export_; }

private:
    void reload();

    AppModel& model_;
    JournalList list_;
    QStackedLayout* body_;
    RowList* view_;
    QPushButton* export_;
};

} // namespace VeltraneOrlet
