/*
 * Lists installed applications beside the removal plan of the chosen one. A click ends in
 * setSelection, which clears the ticks and asks the model for a plan; the model's signal then
 * leads to planChanged, which refills the plan's list, presets ticks when the items differ, and
 * refreshes the footer and the detail page. The chosen path in selection_ is the truth and the
 * list's highlight only mirrors it, so a choice outlives a search that hides it. Nothing is moved
 * from here: the ticked items are handed to the model's requestTrash.
 */
#include "VeltraneOrlet/views/screens/UninstallView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/AppQuitter.hpp"
#include "VeltraneOrlet/model/MainThread.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"
#include "VeltraneOrlet/views/common/FocusMark.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Format.hpp"
#include "VeltraneOrlet/views/common/Icons.hpp"
#include "VeltraneOrlet/views/common/ProminentButton.hpp"
#include "VeltraneOrlet/views/common/Spinner.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/common/Tick.hpp"
#include "VeltraneOrlet/views/screens/SectionList.hpp"

#include "OrletCore/paths/ByteFormat.hpp"

#include <QApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <map>

namespace VeltraneOrlet {
namespace {

using Status = OrletCore::InstalledApp::Status;
using Kind = PlanList::Kind;
using SectionList::drawLine;
using Text::oneLine;

constexpr int listIcon = 20, headerIcon = 48;
constexpr int rowPadding = 6, sidePadding = 8, rowSpacing = 10;
// Painting and hit testing both reach these through tickRect and revealRect, so a change here
// moves the picture and its click target together.
constexpr int tickSize = 16, revealSize = 20;

// The first text present wins: the reason an item is blocked, then its note, then its detail. An
// item with both a reason and a note shows the reason alone.
QString captionOf(const OrletCore::DeletionItem& item)
{
    if (item.blockedReason) return Text::of(*item.blockedReason);
    if (item.note) return Text::of(*item.note);
    return Text::of(item.detail);
}

QString titleOf(const OrletCore::DeletionItem& item)
{
    QString title = Text::of(item.title);
    if (item.root == OrletCore::AllowedRoot::applicationBundle) title += Text::of(Texts::theAppSuffix);
    return title;
}

// "Version 1.2 · com.example.app", either part only when the app has it.
QString versionLine(const OrletCore::InstalledApp& app)
{
    // Joining a list puts the separator only between two parts that are present: one part stands
    // alone, and an app with neither gives an empty line.
    QStringList parts;
    if (app.version) parts << Text::of(Texts::versionPrefix) + Text::of(*app.version);
    if (app.bundleID) parts << Text::of(*app.bundleID);
    return parts.join(Text::of(Texts::captionSeparator));
}

// Ids are kept in plan order, so the comparison in planChanged takes the same items in another
// order for a different plan. No plan gives nullopt, which is not equal to the empty list of a
// plan without items.
std::optional<std::vector<std::string>> identifiers(const std::optional<OrletCore::UninstallPlan>& plan)
{
    if (!plan) return std::nullopt;
    std::vector<std::string> ids;
    for (const OrletCore::DeletionItem& item : plan->items) ids.push_back(item.id);
    return ids;
}

// A label guesses by default whether its text is rich. Application names go into such labels, so a
// name with angle brackets has to appear as written and not be read as markup.
QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The list's rows 8 points in from both sides, the selection's band and the focus mark included.
class InsetRows final : public FocusMark::RowsDelegate {
public:
    explicit InsetRows(QObject* parent) : RowsDelegate({}, parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem inset(option);
        // Only the painted rectangle shrinks. The view still lays the row out at full width, so a
        // click in the 8-point margin counts as a click on the row.
        inset.rect.adjust(sidePadding, 0, -sidePadding, 0);
        RowsDelegate::paint(painter, inset, index);
    }
};

} // namespace

// Icons are kept by path until the program ends, so the provider is asked once for each path
// however often a row is painted. The map has no lock: call this from the GUI thread.
QIcon AppIcon::image(const std::string& path)
{
    static std::map<std::string, QIcon, std::less<>> cache;
    const auto found = cache.find(path);
    if (found != cache.end()) return found->second;
    static const QFileIconProvider provider;
    // Paths are held as raw bytes, and decodeName turns them into the form Qt's file classes
    // expect.
    QIcon icon = provider.icon(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))));
    // A bundle the desktop has no picture for is drawn as a folder, as it is one.
    if (icon.isNull() || icon.availableSizes().isEmpty()) icon = provider.icon(QFileIconProvider::Folder);
    // The style's folder picture is the last resort, for when the provider has no folder icon
    // either.
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    return cache.emplace(path, icon).first->second;
}

// MARK: - The application list

const std::vector<AppList::Section>& AppList::sections()
{
    // The order here is the order on screen. An application whose status has no entry would not be
    // listed at all, so a new status needs a line in this table.
    static const std::vector<Section> table = {
        {Texts::appsSection, Status::removable},
        {Texts::needsAdminSection, Status::needsAdmin},
        {Texts::unsupportedSection, Status::unsupported},
        {Texts::systemAppsSection, Status::system},
    };
    return table;
}

AppList::AppList(QObject* parent) : QAbstractListModel(parent) {}

// Goes through the applications once for each section, so within a section they keep the order
// they came in. The title is added just before the first match, which leaves no title over an
// empty section: a search matching two removable applications and nothing else gives three rows,
// one title and two applications.
void AppList::reset(const std::vector<OrletCore::InstalledApp>& apps, const QString& search)
{
    beginResetModel();
    rows_.clear();
    for (const Section& section : sections()) {
        bool headed = false;
        for (const OrletCore::InstalledApp& app : apps) {
            if (app.status != section.status) continue;
            if (!search.isEmpty() && !Text::of(app.name).contains(search, Qt::CaseInsensitive)) continue;
            if (!headed) rows_.push_back({section.title, {}});
            headed = true;
            // A null header is what marks a row as an application; rowOf and data tell the two
            // kinds apart by it.
            rows_.push_back({nullptr, app});
        }
    }
    endResetModel();
}

// Gives -1 for a path that is unknown and also for one the current search hides; showSelection
// treats both as nothing to highlight.
int AppList::rowOf(const std::string& path) const
{
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].header == nullptr && rows_[i].app.path == path) return static_cast<int>(i);
    return -1;
}

// An application has no rows under it, so a valid parent must answer 0.
int AppList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }

QVariant AppList::data(const QModelIndex& index, int role) const
{
    // The row is checked against rows_ too, so an index kept from before a shorter reset gives an
    // empty value and does not read past the end.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.size()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (row.header != nullptr) {
        switch (role) {
        case Qt::DisplayRole: return Text::of(row.header);
        case Qt::FontRole: return Fonts::caption(QFont::DemiBold);
        case Qt::ForegroundRole: return Theme::secondaryText();
        case Qt::SizeHintRole: return QSize(0, 26);
        case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignLeft | Qt::AlignBottom);
        case headerRole: return true;
        default: return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole: return oneLine(Text::of(row.app.name));
    case Qt::ToolTipRole: return Text::forTooltip(Text::of(row.app.path));
    case Qt::DecorationRole: return AppIcon::image(row.app.path);
    case Qt::SizeHintRole: return QSize(0, 28);
    // The path travels as bytes, not as text, so one that is not valid UTF-8 still comes back
    // unchanged and matches the application's path in setSelection.
    case pathRole: return QByteArray::fromStdString(row.app.path);
    case headerRole: return false;
    default: return {};
    }
}

Qt::ItemFlags AppList::flags(const QModelIndex& index) const
{
    // A section's header takes no part: the keys move from application to application.
    if (!index.isValid() || index.data(headerRole).toBool()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// MARK: - The plan's list

PlanList::PlanList(QObject* parent) : TickableList(parent) {}

// Copies the items and leftovers, so the list does not depend on how long the model keeps its
// plan. Without a plan both become empty. Ticks are left alone here; planChanged decides about
// them afterwards.
void PlanList::reset(const std::optional<OrletCore::UninstallPlan>& plan)
{
    beginResetModel();
    items_ = plan ? plan->items : std::vector<OrletCore::DeletionItem>();
    leftovers_ = plan ? plan->systemLeftovers : std::vector<OrletCore::Leftover>();
    endResetModel();
}

// Section 0 holds the items and the other one the leftovers. The same numbering is relied on in
// tickOf, data and ticksShown.
int PlanList::rowsUnder(int section) const
{
    return static_cast<int>(section == 0 ? items_.size() : leftovers_.size());
}

// Only rows of section 0 have a tick; titles and leftovers give nullopt. A blocked item does have
// one, but it cannot be switched. The id is a pointer into items_, so it must not be kept across a
// reset.
std::optional<CleanupList::TickableList::Tick> PlanList::tickOf(const QModelIndex& index) const
{
    if (isTop(index) || !index.isValid() || topOf(index) != 0) return std::nullopt;
    const OrletCore::DeletionItem& item = items_[static_cast<std::size_t>(index.row())];
    return Tick{&item.id, item.isSelectable()};
}

// Reports the whole range of items as changed, whichever id is passed. The check for an empty list
// is needed because the last row would then be -1, which gives no valid index.
void PlanList::ticksShown(const std::string*)
{
    // A tick shows in its item's row; finding it is a search, and a plan is short.
    if (!items_.empty()) emit dataChanged(index(0, 0, index(0, 0)), index(static_cast<int>(items_.size()) - 1, 0, index(0, 0)));
}

std::vector<OrletCore::DeletionItem> PlanList::tickedItems() const
{
    return tickedAmong(items_.size(), [this](std::size_t i) -> const OrletCore::DeletionItem& { return items_[i]; });
}

// Walks the items and not the ticks, so a ticked id that matches no current item adds nothing to
// the sum.
std::uint64_t PlanList::tickedBytes() const
{
    std::uint64_t sum = 0;
    for (const OrletCore::DeletionItem& item : items_)
        if (ticks().contains(item.id)) sum += item.estimatedBytes;
    return sum;
}

QVariant PlanList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    if (isTop(index)) {
        if (role == kindRole) return static_cast<int>(Kind::section);
        if (role == Qt::DisplayRole) return Text::of(index.row() == 0 ? Texts::movesWhenTicked : Texts::systemWideLeftovers);
        return {};
    }
    // Titles are dealt with above, so from here the row is a position in leftovers_ or items_,
    // depending on the section. Leftovers answer no caption, size or check state, which makes them
    // rows for reading.
    const std::size_t row = static_cast<std::size_t>(index.row());
    if (topOf(index) == 1) {
        const OrletCore::Leftover& leftover = leftovers_[row];
        switch (role) {
        case kindRole: return static_cast<int>(Kind::leftover);
        case Qt::DisplayRole: return Text::of(leftover.path);
        case Qt::ToolTipRole: return Text::forTooltip(Text::of(leftover.path));
        default: return {};
        }
    }
    const OrletCore::DeletionItem& item = items_[row];
    switch (role) {
    case kindRole: return static_cast<int>(Kind::item);
    case Qt::DisplayRole: return titleOf(item);
    case captionRole: return captionOf(item);
    case sizeRole:
        // An item the policy refuses is not measured: it has no size to show, not a size of zero.
        if (item.blockedReason && item.estimatedBytes == 0) return QString();
        // A blocked item that does have an estimate still shows it, and an allowed item of zero
        // bytes shows a size of zero.
        return Text::of(OrletCore::ByteFormat::string(item.estimatedBytes));
    case revealRole: return QByteArray::fromStdString(item.url);
    case Qt::CheckStateRole:
    case RowRoles::tickable: return tickData(index, role);
    case Qt::ToolTipRole: return Text::forTooltip(Text::of(item.url) + QLatin1Char('\n') + captionOf(item));
    case Qt::AccessibleDescriptionRole: return RowList::withRevealHint(captionOf(item));
    default: return {};
    }
}

Qt::ItemFlags PlanList::flags(const QModelIndex& index) const
{
    // A section's title takes no part: the keys move from item to item.
    if (!index.isValid() || isTop(index)) return Qt::NoItemFlags;
    const std::optional<Tick> tick = tickOf(index);
    // A leftover stays enabled although there is nothing to switch in it.
    if (!tick) return Qt::ItemIsEnabled;
    // A blocked item stays enabled but loses the checkable flag. PlanDelegate reads that flag to
    // fade the tick and title, and to ignore a click on the tick.
    return Qt::ItemIsEnabled | (tick->switchable ? Qt::ItemIsUserCheckable : Qt::NoItemFlags);
}

// MARK: - The plan's rows

PlanDelegate::PlanDelegate(Reveal reveal, QObject* parent) : QStyledItemDelegate(parent), reveal_(std::move(reveal)) {}

// The square is centred in the row's height: a row at the origin and 40 high has its tick at x 8
// and y (40 - 16) / 2 = 12.
QRect PlanDelegate::tickRect(const QRect& row)
{
    return QRect(row.left() + sidePadding, row.top() + (row.height() - tickSize) / 2, tickSize, tickSize);
}

// QRect::right() is the last pixel inside the rectangle, not the one after it, hence the + 1. For
// a row 400 wide starting at 0 the left edge is 399 - 8 - 20 + 1 = 372; the square covers 372 to
// 391 and leaves 8 pixels free.
QRect PlanDelegate::revealRect(const QRect& row)
{
    return QRect(row.right() - sidePadding - revealSize + 1, row.top() + (row.height() - revealSize) / 2, revealSize,
                 revealSize);
}

// An item is laid out from both ends: the tick on the left, the magnifying glass and then the size
// on the right, and the title and caption in whatever width remains between them.
void PlanDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const Kind kind = static_cast<Kind>(index.data(PlanList::kindRole).toInt());
    const QRect row = option.rect;
    // Each way out below needs its own restore, or the painter's changed state would carry over to
    // the next row.
    painter->save();
    if (kind == Kind::section) {
        drawLine(painter, row.adjusted(sidePadding, 0, -sidePadding, 0), index.data().toString(),
                 Fonts::caption(QFont::DemiBold), Theme::secondaryText());
        painter->restore();
        return;
    }
    if (kind == Kind::leftover) {
        drawLine(painter, row.adjusted(sidePadding, 0, -sidePadding, 0), index.data().toString(), Fonts::callout(),
                 Theme::secondaryText(), Qt::ElideMiddle);
        painter->restore();
        return;
    }

    // The tick: an accent box with a check mark, or an outlined one; faded for a blocked item.
    const bool tickable = index.flags().testFlag(Qt::ItemIsUserCheckable);
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // The box is drawn 1.5 in from each side, so it is 13 wide inside the 16-wide tick square.
    Tick::paint(painter, QRectF(tickRect(row)).adjusted(1.5, 1.5, -1.5, -1.5), ticked ? Qt::Checked : Qt::Unchecked,
                tickable);
    painter->setRenderHint(QPainter::Antialiasing);

    // The magnifying glass, then the size before it.
    const QRect glass = revealRect(row);
    // The pixmap is made for the device's pixel ratio, which keeps it sharp on dense screens;
    // without a device the ratio is 1.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    // Taking 2 from each side of the 20-wide square leaves 16, the same as the size asked of the
    // pixmap, so it is not stretched.
    painter->drawPixmap(glass.adjusted(2, 2, -2, -2), Icons::pixmap(QStringLiteral("magnifyingglass"), revealSize - 4,
                                                                    Theme::accent(), ratio));
    const QString size = index.data(PlanList::sizeRole).toString();
    const QFont body = Fonts::body();
    // The size is measured before the title is placed, because it takes its room first. An empty
    // size measures 0 and leaves that room to the title.
    const int sizeWidth = QFontMetrics(body).horizontalAdvance(size);
    const int sizeRight = glass.left() - rowSpacing;
    drawLine(painter, QRect(sizeRight - sizeWidth, row.top(), sizeWidth, row.height()), size, body, Theme::secondaryText(),
             Qt::ElideNone, Qt::AlignRight);

    // The title and its caption.
    const int left = tickRect(row).right() + 1 + rowSpacing;
    // In the 400-wide row the title starts at 34 and the size ends at 362; a size 50 wide leaves
    // 362 - 50 - 10 - 34 = 268 for the title. In a very narrow row the result could fall below
    // zero, so it is held at 0.
    const int width = std::max(0, sizeRight - sizeWidth - rowSpacing - left);
    const QFont caption = Fonts::caption();
    const int titleHeight = QFontMetrics(body).height();
    const int captionHeight = QFontMetrics(caption).height();
    // Title, gap of 2 and caption are centred as one block. At the height from sizeHint this
    // leaves rowPadding above: fonts 17 and 13 high give a row of 44, and (44 - 17 - 2 - 13) / 2 =
    // 6.
    const int top = row.top() + (row.height() - titleHeight - 2 - captionHeight) / 2;
    // The Active group is named outright, so titles keep their colour when the window is not in
    // front; the Disabled group is what fades a blocked item.
    const QColor primary = option.palette.color(tickable ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    // A long title is cut in the middle, so the bundle's " (the app)" stays in sight.
    drawLine(painter, QRect(left, top, width, titleHeight), index.data().toString(), body, primary, Qt::ElideMiddle);
    drawLine(painter, QRect(left, top + titleHeight + 2, width, captionHeight), index.data(PlanList::captionRole).toString(),
             caption, Theme::secondaryText());
    painter->restore();
}

// Heights have to agree with what paint draws for each kind, including the gap of 2 between title
// and caption.
QSize PlanDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    switch (static_cast<Kind>(index.data(PlanList::kindRole).toInt())) {
    case Kind::section: return {option.rect.width(), QFontMetrics(Fonts::caption()).height() + 14};
    case Kind::leftover: return {option.rect.width(), QFontMetrics(Fonts::callout()).height() + 2 * rowPadding};
    case Kind::item: break;
    }
    const int texts = QFontMetrics(Fonts::body()).height() + 2 + QFontMetrics(Fonts::caption()).height();
    // The magnifying glass sets a floor: however small the fonts, an item's row is at least 20 + 2
    // * 6 = 32 high.
    return {option.rect.width(), std::max(texts, revealSize) + 2 * rowPadding};
}

// Acts on the release of the left button alone, so one click makes one change. Presses, keys and
// events on titles or leftovers return false, which leaves them to the view.
bool PlanDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease ||
        static_cast<Kind>(index.data(PlanList::kindRole).toInt()) != Kind::item)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const QPoint at = mouse->position().toPoint();
    // The target reaches 4 beyond the tick on each side, 24 wide instead of 16, so a near miss
    // still counts.
    if (tickRect(option.rect).adjusted(-4, -4, 4, 4).contains(at)) {
        // A click on a blocked item's tick is used up without changing anything.
        if (!index.flags().testFlag(Qt::ItemIsUserCheckable)) return true;
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // The delegate keeps no state of its own: the new value goes to the model, and the row is
        // painted from what the model then answers.
        return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    if (revealRect(option.rect).contains(at)) {
        // The callback may be unset; the click on the magnifying glass is used up either way.
        if (reveal_) reveal_(index.data(PlanList::revealRole).toByteArray().toStdString());
        return true;
    }
    return false;
}

// Over the magnifying glass the hint replaces the row's own tooltip, which holds the path and
// caption and still appears over the rest of the row.
bool PlanDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && static_cast<Kind>(index.data(PlanList::kindRole).toInt()) == Kind::item &&
        revealRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), RowList::revealHint(), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// MARK: - The screen

UninstallView::UninstallView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), appCount_(model.apps().size())
{
    setObjectName(QStringLiteral("uninstallView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    // Keeps the user from dragging either pane down to nothing.
    split->setChildrenCollapsible(false);
    layout->addWidget(split);

    // The application list.
    auto* left = new QWidget(split);
    left->setMinimumWidth(240);
    left->setMaximumWidth(360);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    search_ = new QLineEdit(left);
    search_->setObjectName(QStringLiteral("appSearch"));
    search_->setPlaceholderText(Text::of(Texts::searchApps));
    search_->setAccessibleName(Text::of(Texts::searchApps));
    search_->setClearButtonEnabled(true);
    auto* searchBox = new QVBoxLayout();
    searchBox->setContentsMargins(10, 10, 10, 10);
    searchBox->addWidget(search_);
    leftLayout->addLayout(searchBox);
    appView_ = new QListView(left);
    appView_->setObjectName(QStringLiteral("appList"));
    // The view does not own the model, which is a member of the screen. Setting it also creates
    // the selection model, so this has to come before the connections to that selection model
    // further down.
    appView_->setModel(&apps_);
    appView_->setIconSize(QSize(listIcon, listIcon));
    appView_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Titles are 26 high and applications 28, so the view must measure each row instead of taking
    // the first one's height for all.
    appView_->setUniformItemSizes(false);
    appView_->setFrameShape(QFrame::NoFrame);
    appView_->setItemDelegate(new InsetRows(appView_));
    FocusMark::track(appView_, appView_->viewport());
    appView_->setTextElideMode(Qt::ElideRight);
    leftLayout->addWidget(appView_, 1);
    appsSpinner_ = new Spinner(Spinner::Size::small, left);
    auto* spinnerBox = new QHBoxLayout();
    spinnerBox->setContentsMargins(8, 8, 8, 8);
    spinnerBox->addWidget(appsSpinner_, 0, Qt::AlignCenter);
    leftLayout->addLayout(spinnerBox);

    // The detail: the plan, the search for leftovers, or the invitation to choose.
    detail_ = new QStackedWidget(split);
    detail_->setObjectName(QStringLiteral("uninstallDetail"));
    detail_->setMinimumWidth(420);

    planPane_ = new QWidget(detail_);
    planPane_->setObjectName(QStringLiteral("uninstallPlan"));
    auto* plan = new QVBoxLayout(planPane_);
    plan->setContentsMargins(20, 20, 20, 20);
    plan->setSpacing(14);
    auto* header = new QHBoxLayout();
    header->setSpacing(14);
    planIcon_ = new QLabel(planPane_);
    planIcon_->setFixedSize(headerIcon, headerIcon);
    header->addWidget(planIcon_);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    // A long name or version line is cut, so the header never pushes the plan out of the window.
    planName_ = new ElidedLabel({}, Qt::ElideMiddle, planPane_);
    planName_->setObjectName(QStringLiteral("planName"));
    planName_->setFont(Fonts::title3(QFont::DemiBold));
    names->addWidget(planName_);
    planCaption_ = new ElidedLabel({}, Qt::ElideRight, planPane_);
    planCaption_->setObjectName(QStringLiteral("planVersion"));
    planCaption_->setFont(Fonts::caption());
    planCaption_->setTone(Theme::Tone::secondary);
    names->addWidget(planCaption_);
    auto* path = new ElidedLabel({}, Qt::ElideMiddle, planPane_);
    path->setObjectName(QStringLiteral("planPath"));
    path->setFont(Fonts::caption());
    path->setTone(Theme::Tone::secondary);
    planPath_ = path;
    names->addWidget(path);
    header->addLayout(names, 1);
    quit_ = new QPushButton(planPane_);
    quit_->setObjectName(QStringLiteral("quitApp"));
    header->addWidget(quit_);
    plan->addLayout(header);

    running_ = new QWidget(planPane_);
    auto* runningRow = new QHBoxLayout(running_);
    runningRow->setContentsMargins(0, 0, 0, 0);
    runningRow->setSpacing(6);
    auto* runningIcon = new QLabel(running_);
    Icons::setSymbol(runningIcon, QStringLiteral("exclamationmark.circle"), 14, Theme::secondaryText);
    runningRow->addWidget(runningIcon);
    runningText_ = plainLabel(running_);
    runningText_->setObjectName(QStringLiteral("appRunning"));
    runningText_->setWordWrap(true);
    Theme::setTone(runningText_, Theme::Tone::secondary);
    runningRow->addWidget(runningText_, 1);
    plan->addWidget(running_);

    planView_ = new RowList(planPane_);
    planView_->setObjectName(QStringLiteral("planItems"));
    SectionList::configure(planView_);
    planView_->setModel(&plan_);
    // One function serves both the delegate's click on the magnifying glass and the list itself,
    // so the two ways of revealing an item do the same.
    const auto reveal = [this](const std::string& itemPath) { model_.reveal(itemPath); };
    planView_->setItemDelegate(new PlanDelegate(reveal, planView_));
    planView_->setReveal(reveal);
    plan->addWidget(planView_, 1);

    auto* footer = new QHBoxLayout();
    selected_ = plainLabel(planPane_);
    selected_->setObjectName(QStringLiteral("selectedSize"));
    Theme::setTone(selected_, Theme::Tone::secondary);
    footer->addWidget(selected_);
    footer->addStretch(1);
    move_ = new ProminentButton({}, planPane_);
    move_->setObjectName(QStringLiteral("moveToTrash"));
    move_->setAutoDefault(true);
    planView_->pressOnReturn(move_);
    footer->addWidget(move_);
    plan->addLayout(footer);
    // The order in which pages are added matters: the plan is 0, the search for leftovers 1 and
    // the invitation 2, and showDetail picks the last two by number.
    detail_->addWidget(planPane_);

    auto* loading = new QWidget(detail_);
    loading->setObjectName(QStringLiteral("lookingForLeftovers"));
    auto* loadingLayout = new QHBoxLayout(loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new Spinner(Spinner::Size::small, loading));
    loadingLayout->addWidget(new QLabel(Text::of(Texts::lookingForLeftovers), loading));
    loadingLayout->addStretch(1);
    detail_->addWidget(loading);

    auto* choose = new QLabel(Text::of(Texts::chooseAnApp), detail_);
    choose->setObjectName(QStringLiteral("chooseAnApp"));
    choose->setAlignment(Qt::AlignCenter);
    Theme::setTone(choose, Theme::Tone::secondary);
    detail_->addWidget(choose);

    // Adding the panes here fixes their order, on which the stretch factor for index 1 and the two
    // starting widths rely. Extra width goes to the detail, and 280 lies within the list's limits
    // of 240 and 360.
    split->addWidget(left);
    split->addWidget(detail_);
    split->setStretchFactor(1, 1);
    split->setSizes({280, 800});

    // Return chooses the current application, as Space and a click do.
    connect(appView_, &QListView::activated, this,
            [this](const QModelIndex& row) { appView_->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect); });
    connect(search_, &QLineEdit::textChanged, this, &UninstallView::refilter);
    // Carries the user's choice from the list to setSelection. Highlights set by showSelection do
    // not come through here, as it blocks the signal.
    connect(appView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList chosen = appView_->selectionModel()->selectedIndexes();
        if (chosen.isEmpty()) return; // a filtered-out choice stays chosen
        setSelection(chosen.first().data(AppList::pathRole).toByteArray().toStdString());
    });
    connect(&plan_, &PlanList::ticksChanged, this, &UninstallView::showFooter);
    // The items are collected at the moment of the click, so the request carries the ticks as they
    // stand then.
    connect(move_, &QPushButton::clicked, this, [this] { model_.requestTrash(plan_.tickedItems()); });
    connect(quit_, &QPushButton::clicked, this, &UninstallView::quit);
    connect(&model_, &AppModel::appsChanged, this, &UninstallView::appsChanged);
    connect(&model_, &AppModel::appsLoadingChanged, this, [this] { appsSpinner_->setVisible(model_.appsLoading()); });
    connect(&model_, &AppModel::uninstallPlanChanged, this, &UninstallView::planChanged);
    connect(&model_, &AppModel::uninstallLoadingChanged, this, &UninstallView::showDetail);

    refilter();
    // The screen starts afresh: no app chosen, no ticks; a plan already made is shown whole when
    // its app is chosen again, and compared with the next one, so only a plan of other items
    // presets the ticks.
    showPlan();
    planIDs_ = identifiers(model_.uninstallPlan());
    appsSpinner_->setVisible(model_.appsLoading());
    // A list the model already holds is shown as it is; loading is asked for only when there is
    // none.
    if (model_.apps().empty()) model_.loadApps();
    showFooter();
    showDetail();
}

// Choosing the same path again returns at once, so its ticks and plan stay as they are. Passing
// nullopt drops the choice but leaves the model's plan in place; showDetail then stops showing it.
// A path that is not among the applications is kept as the choice, but no plan is asked for.
void UninstallView::setSelection(std::optional<std::string> path)
{
    if (path == selection_) return;
    selection_ = std::move(path);
    showSelection();
    // Choosing an app that is listed: the ticks are cleared and its plan is made.
    if (selection_) {
        for (const OrletCore::InstalledApp& app : model_.apps()) {
            if (app.path != *selection_) continue;
            // Clearing comes before the request: if the new plan were signalled before
            // planUninstall returned, clearing afterwards would wipe the ticks planChanged had
            // just preset.
            plan_.clearTicks();
            model_.planUninstall(app);
            break;
        }
    }
    showDetail();
}

void UninstallView::appsChanged()
{
    refilter();
    const std::size_t count = model_.apps().size();
    // The start option below is looked at only when the number of applications differs from the
    // last one seen, so a change that leaves the number alone refreshes the rows and chooses
    // nothing. The first number seen is the one at construction.
    if (count == appCount_) return;
    appCount_ = count;
    // "--select-app": the first application of exactly that name, while none is chosen.
    if (selection_ || !model_.options().selectApp) return;
    for (const OrletCore::InstalledApp& app : model_.apps()) {
        if (app.name == *model_.options().selectApp) {
            // This takes the same path as a click, so the plan is asked for even when the search
            // text hides the application.
            setSelection(app.path);
            return;
        }
    }
}

// Ticks survive a plan that has the same ids in the same order, so planning again for the same app
// does not undo the user's choices. If the ids go from a, b to just a, or the plan disappears, the
// ticks are replaced by the new plan's suggestions, which are none without a plan.
void UninstallView::planChanged()
{
    const std::optional<OrletCore::UninstallPlan>& plan = model_.uninstallPlan();
    std::optional<std::vector<std::string>> ids = identifiers(plan);
    // The rows are renewed before any ticks are set, so the preset ids name items the list already
    // holds.
    showPlan();
    if (ids != planIDs_) {
        // Other items: the suggested ones that may move are ticked anew.
        std::set<std::string> preset;
        if (plan)
            for (const OrletCore::DeletionItem& item : plan->items)
                if (item.preselected && item.isSelectable()) preset.insert(item.id);
        plan_.setTicks(std::move(preset));
        planIDs_ = std::move(ids);
    }
    // Needed even when the ticks stay, because a plan with the same ids can bring other size
    // estimates and so another total.
    showFooter();
    showDetail();
}

// A model reset drops the view's selection, so the highlight has to be put back after each refill.
void UninstallView::refilter()
{
    apps_.reset(model_.apps(), search_->text());
    showSelection();
}

void UninstallView::showSelection()
{
    // Without the blocker, mirroring the choice into the list would come back through
    // selectionChanged as if the user had clicked.
    const QSignalBlocker quiet(appView_->selectionModel());
    // A choice hidden by the search clears the highlight but stays in selection_, so it is
    // highlighted again once the search lets it through.
    const int row = selection_ ? apps_.rowOf(*selection_) : -1;
    if (row < 0) appView_->selectionModel()->clearSelection();
    else appView_->selectionModel()->select(apps_.index(row), QItemSelectionModel::ClearAndSelect);
    // The blocked signal is also how the view learns which rows to repaint, so it has to be told
    // here.
    appView_->viewport()->update();
}

// The plan is shown only when its path is the chosen one. After a switch from one app to another,
// the first one's plan no longer matches, so the search page appears while the model is loading,
// and the invitation if it is not.
void UninstallView::showDetail()
{
    const std::optional<OrletCore::UninstallPlan>& plan = model_.uninstallPlan();
    if (plan && selection_ && plan->app.path == *selection_) detail_->setCurrentWidget(planPane_);
    else if (model_.uninstallLoading()) detail_->setCurrentIndex(1);
    else detail_->setCurrentIndex(2);
}

void UninstallView::showPlan()
{
    const std::optional<OrletCore::UninstallPlan>& plan = model_.uninstallPlan();
    plan_.reset(plan);
    // A reset closes the sections, so they are opened again after each one.
    planView_->expandAll();
    // Without a plan the header keeps its old texts; they stay out of sight, as showDetail does
    // not show this page without a plan.
    if (plan) showPlanHeader(*plan);
}

void UninstallView::showPlanHeader(const OrletCore::UninstallPlan& plan)
{
    const QString name = Text::of(plan.app.name);
    planIcon_->setPixmap(AppIcon::image(plan.app.path).pixmap(headerIcon, headerIcon));
    planName_->setText(name);
    planCaption_->setText(versionLine(plan.app));
    planPath_->setText(Text::of(plan.app.path));
    // This is the state recorded when the plan was made, not a live one. The button and the notice
    // go away only with a newer plan, which is why quit asks for one.
    const bool running = !plan.runningProcesses.empty();
    quit_->setText(Text::forButton(Text::of(Texts::quitApp).arg(oneLine(name))));
    quit_->setVisible(running);
    runningText_->setText(Text::of(Texts::appIsRunning).arg(oneLine(name)));
    running_->setVisible(running);
}

void UninstallView::showFooter()
{
    selected_->setText(Text::of(Texts::selectedAbout).arg(Text::of(OrletCore::ByteFormat::string(plan_.tickedBytes()))));
    move_->setText(Text::counted(Texts::moveCountToTrash, static_cast<long long>(plan_.ticks().size())));
    // With no ticks the button is off, so a click cannot ask the model to move an empty list.
    move_->setEnabled(!plan_.ticks().empty());
    planView_->viewport()->update();
}

void UninstallView::quit()
{
    const std::optional<OrletCore::UninstallPlan>& plan = model_.uninstallPlan();
    if (!plan) return;
    // Copied because the plan belongs to the model and may have been replaced by the time the
    // delayed call below runs.
    const OrletCore::InstalledApp app = plan->app;
    const std::string name = app.name;
    const Desktop::Alert alert{QString::fromUtf8(Texts::quitQuestion).arg(Text::of(name)).toStdString(),
                               Texts::quitExplanation, Texts::quitButton, Texts::cancelButton};
    // A refusal leaves everything as it was: nothing is quit and no new plan is made.
    if (!model_.confirm(alert)) return;
    AppQuitter::quit(app.path);
    // The plan is made again a moment later, whatever is chosen by then.
    AppModel* const model = &model_;
    // The function holds the model and its own copy of the app, not this screen, so it does not
    // need the screen to exist when it runs.
    MainThread::after(model_.timing().replan, model, [model, app] { model->planUninstall(app); });
}

} // namespace VeltraneOrlet
