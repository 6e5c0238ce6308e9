/*
 * Builds the map screen from a header, a canvas area and a readout, and keeps them in step with
 * the model and the controller. The add methods create the fixed widgets once; afterwards
 * refreshPage picks the page, rebuildHeader replaces the whole crumb row and refreshReadout fills
 * the labels, each reading the current state afresh instead of taking it from a signal.
 * connectKeysAndModel decides which of them runs for which signal. Input goes the other way: crumb
 * clicks, shortcuts and resizes call controller_, and its focusChanged then rebuilds the header.
 */
#include "VeltraneOrlet/views/screens/map/MapView.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Divider.hpp"
#include "VeltraneOrlet/views/common/ElidedLabel.hpp"
#include "VeltraneOrlet/views/common/FitSwitcher.hpp"
#include "VeltraneOrlet/views/common/Fonts.hpp"
#include "VeltraneOrlet/views/common/Icons.hpp"
#include "VeltraneOrlet/views/common/PlainLabel.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/common/Theme.hpp"
#include "VeltraneOrlet/views/scan/ScanButtons.hpp"
#include "VeltraneOrlet/views/screens/map/MapCanvas.hpp"
#include "VeltraneOrlet/views/screens/map/ProgressiveCanvas.hpp"

#include "OrletCore/paths/ByteFormat.hpp"
#include "OrletCore/scanning/FileKind.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace VeltraneOrlet {
namespace {

// A small filled shape: the readout's colour dot, a legend swatch.
class Swatch final : public QWidget {
public:
    Swatch(double radius, QColor color, QWidget* parent = nullptr) : QWidget(parent), radius_(radius), color_(color)
    {
        // On a side of 9, a radius of 4.5 gives the readout's round dot and a radius of 2 the
        // legend's square with softened corners.
        setFixedSize(9, 9);
    }
    void setColor(QColor color)
    {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        painter.fillPath(path, color_);
    }

private:
    double radius_;
    QColor color_;
};

// The kinds the legend lists, in its order (folders are not among them).
constexpr OrletCore::FileKind legendKinds[] = {
    OrletCore::FileKind::video,       OrletCore::FileKind::diskImage,      OrletCore::FileKind::archive,
    OrletCore::FileKind::document,    OrletCore::FileKind::application,    OrletCore::FileKind::virtualMachine,
    OrletCore::FileKind::other,
};

QWidget* makeLegend()
{
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("legend"));
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addStretch(); // at the right end of the bar, at its natural spacing
    for (const OrletCore::FileKind kind : legendKinds) {
        auto* item = new QHBoxLayout;
        item->setSpacing(4);
        QColor swatch = Theme::color(kind);
        swatch.setAlphaF(0.75f);
        item->addWidget(new Swatch(2, swatch, legend), 0, Qt::AlignVCenter);
        QLabel* title = plainLabel(Text::of(OrletCore::FileKinds::title(kind)), legend, {.tone = Theme::Tone::secondary});
        title->setFont(Fonts::caption());
        item->addWidget(title);
        row->addLayout(item);
    }
    return legend;
}

QWidget* makeEmptyState(AppModel& model)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(page);
    column->setSpacing(12);
    // This stretch and the one at the end share the spare height, which keeps the symbol, text and
    // buttons in the middle.
    column->addStretch();
    QLabel* symbol = pictureLabel(page);
    Icons::setSymbol(symbol, QStringLiteral("square.grid.3x3.square"), 40, Theme::tertiaryText);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(plainLabel(Text::of(Texts::mapEmpty), page, {.tone = Theme::Tone::secondary}), 0, Qt::AlignHCenter);
    column->addWidget(new ScanButtons(model, -1, page), 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

} // namespace

MapView::MapView(AppModel& model, QWidget* parent) : MapView(model, MapLayoutJob::Operations::live(), parent) {}

// The reveal callback holds the model by reference, so the model has to outlive this view. The
// canvas area must exist before rebuildHeader runs, because the tab order is tied to canvas_. The
// three refresh calls at the end set the first state, as the signals report only later changes.
MapView::MapView(AppModel& model, MapLayoutJob::Operations layout, QWidget* parent)
    : QWidget(parent),
      model_(model),
      controller_(model, {std::move(layout), [&model](const std::string& path) { model.reveal(path); }})
{
    setObjectName(QStringLiteral("mapView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    addHeader(*column);
    addCanvasArea(*column);
    addReadout(*column);
    connectKeysAndModel();
    refreshPage();
    rebuildHeader();
    refreshReadout();
}

void MapView::addHeader(QBoxLayout& column)
{
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("mapHeader"));
    header_->setFont(Fonts::callout());
    headerRow_ = new QHBoxLayout(header_);
    // The 10 above and the 10 below are the 20 added to the minimum height further down, so these
    // numbers change together.
    headerRow_->setContentsMargins(16, 10, 16, 10);
    headerRow_->setSpacing(4);
    // As high with a single line as with the crumbs, so the canvas does not move when a tree comes.
    header_->setMinimumHeight(QToolButton(header_).sizeHint().height() + 20);
    column.addWidget(header_);
    column.addWidget(new Divider(this));
}

void MapView::addCanvasArea(QBoxLayout& column)
{
    auto* area = new QWidget(this);
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(8, 8, 8, 8);
    pages_ = new QStackedWidget(area);
    canvas_ = new MapCanvas(controller_, pages_);
    progressive_ = new ProgressiveCanvas(controller_, pages_);
    emptyState_ = makeEmptyState(model_);
    pages_->addWidget(canvas_);
    pages_->addWidget(progressive_);
    pages_->addWidget(emptyState_);
    // The stack is watched instead of a single page, so the controller learns the canvas size
    // whichever page is showing, and a layout can be made for it before the treemap is first
    // shown.
    pages_->installEventFilter(this);
    areaLayout->addWidget(pages_);
    column.addWidget(area, 1);
    column.addWidget(new Divider(this));
}

void MapView::addReadout(QBoxLayout& column)
{
    auto* readout = new QWidget(this);
    readout->setObjectName(QStringLiteral("mapReadout"));
    readout->setFont(Fonts::callout());
    auto* readoutRow = new QHBoxLayout(readout);
    readoutRow->setContentsMargins(16, 8, 16, 8);
    readoutRow->setSpacing(12);
    dot_ = new Swatch(4.5, QColor(), readout);
    title_ = new ElidedLabel({}, Qt::ElideMiddle, readout);
    title_->setObjectName(QStringLiteral("readoutTitle"));
    size_ = plainLabel({}, readout, {.tone = Theme::Tone::primary});
    size_->setObjectName(QStringLiteral("readoutSize"));
    share_ = plainLabel({}, readout, {.tone = Theme::Tone::secondary});
    share_->setObjectName(QStringLiteral("readoutShare"));
    hint_ = plainLabel({}, readout, {.tone = Theme::Tone::secondary});
    hint_->setObjectName(QStringLiteral("readoutHint"));
    legendSwitch_ = new FitSwitcher(Qt::Horizontal | Qt::Vertical, readout);
    legendSwitch_->addAlternative(makeLegend());
    // The blank widget is the alternative to the legend for when the bar is too small to hold it.
    legendSwitch_->addAlternative(new QWidget);
    readoutRow->addWidget(dot_, 0, Qt::AlignVCenter);
    readoutRow->addWidget(title_, 1);
    readoutRow->addWidget(hint_);
    readoutRow->addStretch();
    readoutRow->addWidget(size_);
    readoutRow->addWidget(share_);
    readoutRow->addWidget(legendSwitch_, 1);
    column.addWidget(readout);
}

void MapView::connectKeysAndModel()
{
    // Up one level, as the header's crumbs go: Backspace, as in a file manager, and Alt+Up. The
    // keys work wherever the window's focus is while the map is shown.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::ALT | Qt::Key_Up)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, [this] { controller_.goUp(); });

    // A new or vanished tree affects all three parts: the page shown, the crumbs, and the readout
    // with its hint and legend.
    connect(&model_, &AppModel::treeChanged, this, [this] {
        refreshPage();
        rebuildHeader();
        refreshReadout();
    });
    // The readout does not depend on the scan state, so it is left alone here.
    connect(&model_, &AppModel::scanStateChanged, this, [this] {
        refreshPage();
        rebuildHeader();
    });
    connect(&model_, &AppModel::scanRootChanged, this, &MapView::rebuildHeader);
    // The version matters to the header because crumb names and the focused folder's size are read
    // from the tree.
    connect(&model_, &AppModel::treeVersionChanged, this, &MapView::rebuildHeader);
    connect(&controller_, &MapController::focusChanged, this, &MapView::rebuildHeader);
    connect(&controller_, &MapController::hoveredChanged, this, &MapView::refreshReadout);
    connect(&controller_, &MapController::currentChanged, this, &MapView::refreshReadout);
    connect(&controller_, &MapController::tilesChanged, this, &MapView::refreshReadout);
}

// Members are destroyed before the QWidget base deletes its children, so without the explicit
// delete controller_ would be gone while the canvases that refer to it still lived. Deleting
// pages_ here also takes it out of its parent's children, so it is not deleted twice.
MapView::~MapView()
{
    // The canvases ask the controller to their end (the focus leaves them as the window goes): they
    // go before it does.
    delete pages_;
}

QWidget* MapView::shownPage() const { return pages_->currentWidget(); }

bool MapView::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: the base's answer is returned, so the stack still handles its
    // own resize.
    if (watched == pages_ && event->type() == QEvent::Resize) controller_.setCanvasSize(QSizeF(pages_->size()));
    return QWidget::eventFilter(watched, event);
}

// A tree takes precedence over a running scan: while the model holds one, the treemap stays up
// even if the state is scanning. The progressive canvas appears only when there is no tree yet.
void MapView::refreshPage()
{
    if (model_.tree()) pages_->setCurrentWidget(canvas_);
    else if (model_.scanState() == AppModel::ScanState::scanning) pages_->setCurrentWidget(progressive_);
    else pages_->setCurrentWidget(emptyState_);
}

void MapView::rebuildHeader()
{
    // A crumb may be rebuilding the header from its own click: the old widgets go once it returns.
    while (QLayoutItem* item = headerRow_->takeAt(0)) {
        // The stretch is an item without a widget, so there is nothing to hide for it.
        if (QWidget* widget = item->widget()) {
            // Deferred deletion leaves the widget alive until control is back in the event loop;
            // hiding it now keeps old crumbs from showing together with the new ones.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the item over to the caller, and deleting it does not delete the widget it
        // held.
        delete item;
    }
    const std::shared_ptr<const OrletCore::FileTree>& tree = model_.tree();
    // Without a tree there are no names or sizes to read, so the row holds a single line of text
    // and the rest is skipped.
    if (!tree) {
        const bool scanning = model_.scanState() == AppModel::ScanState::scanning;
        headerRow_->addWidget(plainLabel(Text::of(scanning ? Texts::mapScanning : Texts::screenMap), header_,
                                         {.tone = Theme::Tone::secondary}));
        headerRow_->addStretch();
        return;
    }
    const std::vector<std::int64_t> crumbs = controller_.breadcrumbs();
    QWidget* lastCrumb = nullptr;
    for (std::size_t i = 0; i < crumbs.size(); ++i) {
        const std::int64_t node = crumbs[i];
        // The last crumb is the focused folder. With crumbs 0, 5, 9, nodes 0 and 5 get the accent
        // tone and a chevron after them, while 9 gets the primary tone and ends the row.
        const bool focused = i + 1 == crumbs.size();
        auto* crumb = new QToolButton(header_);
        crumb->setObjectName(QStringLiteral("crumb"));
        crumb->setAutoRaise(true);
        crumb->setCursor(Qt::PointingHandCursor);
        // Node 0 is the tree's root and is labelled with the controller's display form; other
        // nodes show their name in the tree.
        crumb->setText(Text::forButton(Text::of(node == 0 ? controller_.displayRoot() : tree->name(node))));
        Theme::setTone(crumb, focused ? Theme::Tone::primary : Theme::Tone::accent);
        // The node is captured by value because the click comes long after this loop has ended.
        // The resulting focus change can rebuild the header and so replace the very crumb that was
        // clicked.
        connect(crumb, &QToolButton::clicked, this, [this, node] { controller_.setFocus(node); });
        headerRow_->addWidget(crumb);
        lastCrumb = crumb;
        if (focused) break;
        QLabel* chevron = pictureLabel(header_);
        chevron->setObjectName(QStringLiteral("chevron"));
        Icons::setSymbol(chevron, QStringLiteral("chevron.right"), Fonts::captionSize, Theme::tertiaryText);
        headerRow_->addWidget(chevron);
    }
    // Tab goes through the crumbs, as they read, to the canvas.
    if (lastCrumb != nullptr) QWidget::setTabOrder(lastCrumb, canvas_);
    headerRow_->addStretch();
    // The size is that of the effective focus, taken from the same tree as the names, and stands
    // at the right end behind the stretch.
    QLabel* size = plainLabel(Text::of(OrletCore::ByteFormat::string(tree->allocated(controller_.effectiveFocus()))),
                              header_, {.tone = Theme::Tone::secondary});
    size->setObjectName(QStringLiteral("focusSize"));
    headerRow_->addWidget(size);
}

// Switches the bar between two states: a described tile with dot, title, size and share, or the
// hint with the legend. The labels of the hidden state keep their old text, which is replaced
// before they are next shown to the user.
void MapView::refreshReadout()
{
    const std::optional<OrletCore::TreemapTile> tile = controller_.describedTile();
    const bool described = tile.has_value();
    // The casts give the braced list a single element type, which the range loop needs in order to
    // deduce it.
    for (QWidget* widget : {dot_, static_cast<QWidget*>(title_), static_cast<QWidget*>(size_),
                            static_cast<QWidget*>(share_)})
        widget->setVisible(described);
    hint_->setVisible(!described);
    // The legend needs a tree as well as the lack of a described tile, since its colours mean
    // nothing beside an empty or progressive page.
    legendSwitch_->setVisible(!described && model_.tree() != nullptr);
    if (described) {
        // dot_ is declared as a plain QWidget because Swatch is local to this source; the cast
        // holds as long as addReadout creates it as a Swatch.
        static_cast<Swatch*>(dot_)->setColor(MapCanvas::colorOf(*tile));
        title_->setText(Text::of(controller_.readoutTitle(*tile)));
        size_->setText(Text::of(OrletCore::ByteFormat::string(tile->bytes)));
        share_->setText(Text::of(controller_.percentOfParent(*tile)));
    } else {
        // With no tree the hint is a space instead of an empty string, so the label still has a
        // line of text to take its height from.
        hint_->setText(model_.tree() ? Text::of(Texts::mapHint) : QStringLiteral(" "));
    }
}

} // namespace VeltraneOrlet
