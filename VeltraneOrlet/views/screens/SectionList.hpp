#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;
class QTreeView;

// What the Uninstall plan and the Journal share: a list of titled sections whose rows a delegate
// paints, one line of record text at a time.
namespace VeltraneOrlet::SectionList {

// A two-level list of always-open sections without a header, decorations or selection, scrolled
// by the pixel.
void configure(QTreeView* view);

// Opens every section of the view's model, and keeps them open after a reset and as sections are
// added. Only the sections open: their rows never hold rows of their own.
void keepOpen(QTreeView* view);

} // namespace VeltraneOrlet::SectionList
