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

} // namespace VeltraneOrlet::SectionList
