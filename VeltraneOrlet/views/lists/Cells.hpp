#pragma once

#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/lists/RowRoles.hpp"

#include <QList>
#include <QMetaType>
#include <QString>

// What the cells of the clean-up lists hold: a tick per row that a blocked item cannot take, a
// name with caption lines under it, texts in the list's tones, and a location that reveals the
// item in the file manager. The rest of what the lists share stands beside this file: the ticks,
// the tickable model, the table view, the row view and its delegates, and the move button.
//
// The lists are item views over models that answer the roles below; one delegate paints every
// cell from them, so a list of any length scrolls without a widget per row.
namespace VeltraneOrlet::Cells {

// What a cell holds.
enum class Cell {
    tick,     // the row's tick; the check state and `tickableRole` say how it stands
    name,     // a title on one line, cut in the middle, with caption lines under it
    text,     // one line of text
    location, // a path in the accent colour that reveals the item when clicked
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

} // namespace VeltraneOrlet::Cells

Q_DECLARE_METATYPE(VeltraneOrlet::Cells::Caption)
Q_DECLARE_METATYPE(VeltraneOrlet::Cells::Captions)
