/*
 * Turns the model's scan tree into treemap tiles for the focused folder, and pointer and keyboard
 * input into changes of the hovered tile, the current tile or the focus. A new tree version,
 * canvas size or focus leads to relayout(), which asks job_ for tiles when the layout key has
 * changed; layoutArrived() takes them in, clears the hover and places the keyboard's tile again.
 * Tiles carry node indices into the model's tree, which may have changed since the layout, so they
 * are checked against it before they are described, opened or given a menu. Signals tell the
 * listeners what changed, with the old and new rectangles where a repaint can be limited to them.
 */
#include "VeltraneOrlet/views/screens/map/MapController.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Diagnostics.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/screens/map/TilePaint.hpp"

#include "OrletCore/deletion/DeletionItem.hpp"
#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "OrletCore/treemap/TreemapLayout.hpp"
#include "OrletCore/treemap/TreemapModel.hpp"

#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

namespace VeltraneOrlet {
namespace {

using OrletCore::TreemapTile;
using Clock = std::chrono::steady_clock;

constexpr const char* firstTilesDrawn = "firstTilesDrawn";

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QRectF rectOf(const std::optional<TreemapTile>& tile)
{
    return tile ? TilePaint::rect(*tile) : QRectF();
}

// Whole points, cut toward zero.
std::int64_t wholePoints(double points)
{
    // Converting NaN, an infinity or an out-of-range double to an integer is undefined in C++; the
    // first two become 0 here.
    return std::isfinite(points) ? static_cast<std::int64_t>(points) : 0;
}

// A node index the tree holds: below its count and attached.
bool holds(const OrletCore::FileTree& tree, std::int64_t node)
{
    // The range is tested first, so isAttached() is asked about indices below the count and no
    // others.
    return node >= 0 && node < tree.count() && tree.isAttached(node);
}

// A folder the map opens: one with content that is not a package.
bool opensInMap(const OrletCore::FileTree& tree, std::int64_t node)
{
    return tree.isFolder(node) && !tree.flags(node).contains(OrletCore::NodeFlags::package) &&
           tree.descendantCount(node) > 0;
}

} // namespace

// job_ is built from the member operations_, as the parameter has been moved from by then; this
// relies on operations_ being declared before job_ in the class.
MapController::MapController(AppModel& model, Operations operations, QObject* parent)
    : QObject(parent),
      model_(model),
      operations_(std::move(operations)),
      job_(operations_.layout, [this](std::vector<TreemapTile> tiles, double ms) { layoutArrived(std::move(tiles), ms); })
{
    // With a tree already there, the first version change counts as an edit of it and not as the
    // arrival of a scan's tree.
    focusTree_ = model_.tree();
    connect(&model_, &AppModel::treeVersionChanged, this, [this] {
        followTree();
        relayout();
    });
    connect(&model_, &AppModel::progressChanged, this, &MapController::updateProgressTiles);
    // Progress may have been reported before the connection was made.
    updateProgressTiles();
}

void MapController::setCanvasSize(QSizeF size)
{
    if (size == canvasSize_) return;
    canvasSize_ = size;
    // The progressive tiles follow each change of size, while relayout() compares whole points and
    // may find nothing to do.
    updateProgressTiles();
    relayout();
}

void MapController::setFocus(std::int64_t node)
{
    if (node == focus_) return;
    // Kept before focus_ is overwritten: after going up, placeCurrent() looks for the tile of this
    // folder.
    leftFolder_ = focus_;
    focus_ = node;
    // Listeners run while tiles_ still holds the tiles of the folder shown before.
    emit focusChanged();
    relayout();
}

OrletCore::TreemapRect MapController::layoutRect() const
{
    // A 500 by 300 canvas gives 484 by 284. Below 16 points a side turns negative, so
    // updateProgressTiles() tests for that, and relayout() asks for more than 20 points.
    return {0, 0, canvasSize_.width() - canvasMargin, canvasSize_.height() - canvasMargin};
}

bool MapController::resolves(std::int64_t node) const
{
    const auto& tree = model_.tree();
    return tree && holds(*tree, node);
}

std::int64_t MapController::effectiveFocus() const
{
    // Index 0 is the root and is also the answer without a tree, so a caller that goes on to read
    // the tree must check that there is one.
    return focus_ != 0 && resolves(focus_) ? focus_ : 0;
}

// Runs before the next layout is keyed, so that no layout is made for a focus that names nothing
// in the tree. The model's tree goes away only when a scan starts, and the tree that comes next
// is that scan's; every other change of the version edits the tree the focus belongs to (a
// session's moves) or leaves it as it was (a put back).
void MapController::followTree()
{
    const std::shared_ptr<const OrletCore::FileTree>& tree = model_.tree();
    if (!tree) {
        // A scan started: a folder opened below the old root is kept by its path, and so is the
        // current tile.
        if (focusTree_ && focus_ != 0 && holds(*focusTree_, focus_)) focusPath_ = focusTree_->walkedPathBytes(focus_);
        const std::int64_t* current = current_ ? current_->content.nodeIndex() : nullptr;
        if (focusTree_ && current != nullptr && holds(*focusTree_, *current))
            currentPath_ = focusTree_->walkedPathBytes(*current);
        // The empty pointer is how a later call recognises a scan's tree. It also keeps further
        // calls without a tree from replacing the paths saved above.
        focusTree_.reset();
        return;
    }
    if (focusTree_) {
        // The same tree, edited: the focus stays unless its folder, or one above it, was moved.
        focusTree_ = tree;
        if (focus_ == 0 || resolves(focus_)) return;
        // No layout is asked for here: the version handler calls relayout() next, and its key then
        // holds the new focus.
        focus_ = 0;
        emit focusChanged();
        return;
    }

    // A scan's tree: the folder at the same path when it holds one the map opens, else its root.
    focusTree_ = tree;
    // Indices differ between scans, so the path decides: a folder that was node 57 and is node 912
    // in the new tree makes the focus 912. If the path is gone, or is now a package or an empty
    // folder, the root stays.
    std::int64_t found = 0;
    if (focusPath_)
        if (const auto node = tree->indexOfPath(*focusPath_, OrletCore::PathCanonicalizer::shared());
            node && opensInMap(*tree, *node))
            found = *node;
    focusPath_.reset();
    leftFolder_ = 0; // it named a node of the old tree,
    setHovered(std::nullopt); // and so did the tile last pointed at
    if (found == focus_) return;
    focus_ = found;
    emit focusChanged();
}

void MapController::relayout()
{
    // Sizes count in whole points: widths of 812.3 and 812.9 both give 812, so a resize between
    // them keeps the layout.
    const MapLayoutKey key{focus_, wholePoints(canvasSize_.width()), wholePoints(canvasSize_.height()),
                           model_.treeVersion()};
    if (key_ == key) return;
    key_ = key;
    // The remaining hit-tests run against the tiles they were started for, so this comes before
    // the tiles are cleared or replaced.
    finishSelfTestAtOnce();

    const std::shared_ptr<const OrletCore::FileTree>& tree = model_.tree();
    // The comparisons are negated so that a NaN size also counts as too small; a side of exactly
    // 20 shows no tiles either.
    if (!tree || !(canvasSize_.width() > smallestCanvas) || !(canvasSize_.height() > smallestCanvas)) {
        job_.drop();
        setTiles({});
        // When a scan has started, followTree() has already saved this tile's path, so the tile
        // can be found again later.
        setCurrent(std::nullopt);
        return;
    }
    const std::int64_t focus = effectiveFocus();
    // Coverage describes the whole scan and goes along with the root's layout alone;
    // percentOfParent() makes the same choice for its base.
    job_.request(key, {tree, focus, layoutRect(), focus == 0 ? model_.coverage() : std::nullopt});
}

void MapController::layoutArrived(std::vector<TreemapTile> tiles, double milliseconds)
{
    if (Diagnostics* diagnostics = model_.diagnostics()) diagnostics->recordDrill(milliseconds);
    setTiles(std::move(tiles));
    // The hovered tile came from the previous layout. It is cleared after the new tiles are in,
    // and placeCurrent() needs them in place too.
    setHovered(std::nullopt);
    placeCurrent();
    currentPath_.reset(); // the scan's tree has been laid out: the tile is found, or is not in it
    if (model_.options().simulatedHovers >= 1 && model_.scanState() == AppModel::ScanState::done && !tiles_.empty())
        startSelfTest(layoutRect());
}

void MapController::setTiles(std::vector<TreemapTile> tiles)
{
    const std::size_t before = tiles_.size();
    tiles_ = std::move(tiles);
    emit tilesChanged();
    // The mark follows a change of the count to a number above zero: 0 to 40 tiles marks, 40 to 40
    // does not.
    if (tiles_.size() != before && !tiles_.empty())
        if (Diagnostics* diagnostics = model_.diagnostics()) diagnostics->mark(firstTilesDrawn);
}

void MapController::setHovered(std::optional<TreemapTile> tile)
{
    if (tile == hovered_) return;
    // Read before the tile is replaced, since the signal needs both rectangles to have the old
    // place repainted as well.
    const QRectF previous = rectOf(hovered_);
    hovered_ = std::move(tile);
    emit hoveredChanged(previous, rectOf(hovered_));
}

void MapController::setCurrent(std::optional<TreemapTile> tile)
{
    if (tile == current_) return;
    const QRectF previous = rectOf(current_);
    current_ = std::move(tile);
    emit currentChanged(previous, rectOf(current_));
}

void MapController::placeCurrent()
{
    // Candidates are tried in order: the same tile id, the path saved from the old tree, the
    // folder just left, then the level's first tile. An empty level leaves no current tile.
    const std::vector<TreemapTile> level = TileSteps::level(tiles_);
    const auto find = [&level](auto matches) -> std::optional<TreemapTile> {
        const auto found = std::find_if(level.begin(), level.end(), matches);
        return found == level.end() ? std::nullopt : std::optional<TreemapTile>(*found);
    };
    const auto atNode = [](std::int64_t node) {
        return [node](const TreemapTile& tile) {
            const std::int64_t* index = tile.content.nodeIndex();
            return index != nullptr && *index == node;
        };
    };
    std::optional<TreemapTile> placed;
    if (current_) placed = find([id = current_->id](const TreemapTile& tile) { return tile.id == id; });
    if (!placed && currentPath_ && model_.tree())
        if (const auto node = model_.tree()->indexOfPath(*currentPath_, OrletCore::PathCanonicalizer::shared()))
            placed = find(atNode(*node));
    // Without an earlier tile, a saved path or the keyboard in use, nothing is placed, so someone
    // using the pointer alone gets no current tile.
    if (!placed && (current_ || currentPath_ || keyboardInUse_)) {
        // Going up from folder 12 to folder 3 leaves 12 in leftFolder_, and 12's tile is looked
        // for in 3's level.
        placed = find(atNode(leftFolder_));
        if (!placed && !level.empty()) placed = level.front();
    }
    setCurrent(std::move(placed));
}

void MapController::setKeyboardInUse(bool inUse)
{
    if (inUse == keyboardInUse_) return;
    // Set before placeCurrent() is called, which picks a first tile on the strength of this flag.
    keyboardInUse_ = inUse;
    if (inUse) {
        describesCurrent_ = true;
        if (!current_) placeCurrent();
    }
    // The same rectangle goes out twice because the tile stays where it is and just its frame
    // appears or disappears.
    const QRectF rect = rectOf(current_);
    emit currentChanged(rect, rect); // shown or no longer
}

void MapController::step(TileSteps::Step step)
{
    setKeyboardInUse(true);
    // Set again here because setKeyboardInUse() returns early when the keyboard was already in
    // use, and the pointer may have taken over the readout since.
    describesCurrent_ = true;
    const std::vector<TreemapTile> level = TileSteps::level(tiles_);
    // The level's size stands for "not found", as no index reaches it.
    std::size_t from = level.size();
    for (std::size_t i = 0; current_ && i < level.size(); ++i)
        if (level[i].id == current_->id) from = i;
    if (from == level.size()) {
        placeCurrent(); // the first tile, the one the keys start from
        return;
    }
    if (const std::optional<std::size_t> to = TileSteps::next(level, from, step)) setCurrent(level[*to]);
    else emit currentChanged(rectOf(current_), rectOf(current_)); // the readout names it again
}

void MapController::openCurrent()
{
    if (current_) drillInto(*current_);
}

void MapController::hoverAt(std::optional<QPointF> point)
{
    // The time measured includes the slots that hoveredChanged calls directly, not just the
    // hit-test.
    const auto start = Clock::now();
    std::optional<TreemapTile> hit = point ? OrletCore::TreemapModel::hit(tiles_, point->x(), point->y()) : std::nullopt;
    // Moving within the same tile leaves the readout with the keyboard.
    if (hit != hovered_) describesCurrent_ = false; // the pointer moved on: the readout follows it
    setHovered(std::move(hit));
    if (Diagnostics* diagnostics = model_.diagnostics()) diagnostics->recordHover(millisecondsSince(start));
}

void MapController::clickAt(QPointF point)
{
    if (const auto tile = OrletCore::TreemapModel::hit(tiles_, point.x(), point.y())) drillInto(*tile);
}

void MapController::drillInto(const TreemapTile& tile)
{
    const std::int64_t* node = tile.content.nodeIndex();
    // The tile may come from a layout older than the tree, so its index is checked before the tree
    // is read.
    if (node == nullptr || !resolves(*node)) return;
    const OrletCore::FileTree& tree = *model_.tree();
    std::optional<std::int64_t> target = *node;
    // With folder 3 shown, a click on file 40 inside folder 17 opens 17. A file lying directly in
    // 3 leads back to 3, and the focus stays.
    if (!opensInMap(tree, *node)) target = tree.parent(*node);
    if (target && *target != focus_) setFocus(*target);
}

bool MapController::goUp()
{
    // For crumbs 0, 4, 9 the focus becomes 4. With the root alone, or no tree, there is nothing
    // above and the answer is false.
    const std::vector<std::int64_t> crumbs = breadcrumbs();
    if (crumbs.size() < 2) return false;
    setFocus(crumbs[crumbs.size() - 2]);
    return true;
}

std::vector<std::int64_t> MapController::breadcrumbs() const
{
    std::vector<std::int64_t> crumbs;
    if (!model_.tree()) return crumbs;
    // Walks from the focus up to the node without a parent, then the list is reversed to put the
    // root first.
    for (std::optional<std::int64_t> node = effectiveFocus(); node; node = model_.tree()->parent(*node))
        crumbs.push_back(*node);
    std::reverse(crumbs.begin(), crumbs.end());
    return crumbs;
}

std::string MapController::displayRoot() const
{
    const std::string& root = model_.scanRoot();
    if (root == model_.dataVolumePath()) return Texts::dataVolumeName;
    const std::string_view last = OrletCore::PathComponents::lastComponent(root);
    return std::string(last.empty() ? OrletCore::PathComponents::trimmed(root) : last);
}

std::optional<TreemapTile> MapController::resolved(const std::optional<TreemapTile>& tile) const
{
    if (!tile || !model_.tree()) return std::nullopt;
    if (const std::int64_t* node = tile->content.nodeIndex(); node != nullptr && !resolves(*node)) return std::nullopt;
    // A group of smaller items has no node of its own, so its folder is checked instead;
    // readoutTitle() reads that folder's name.
    if (const auto* smaller = std::get_if<TreemapTile::Content::SmallerItems>(&tile->content.value);
        smaller != nullptr && !resolves(smaller->parent))
        return std::nullopt;
    return tile;
}

std::optional<TreemapTile> MapController::describedTile() const
{
    // The keyboard's tile is described while the keyboard is in use and either moved last or the
    // pointer is on no tile; otherwise the hovered one is.
    const bool keyboard = keyboardInUse_ && current_ && (describesCurrent_ || !hovered_);
    return resolved(keyboard ? current_ : hovered_);
}

std::string MapController::readoutTitle(const TreemapTile& tile) const
{
    // Needs a tree and a tile whose indices it holds, as describedTile() returns them.
    const OrletCore::FileTree& tree = *model_.tree();
    return std::visit(
        [&](const auto& content) -> std::string {
            using Content = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<Content, TreemapTile::Content::Node>) {
                return OrletCore::PathCanonicalizer::shared().visiblePath(tree.walkedPath(content.index));
            } else if constexpr (std::is_same_v<Content, TreemapTile::Content::SmallerItems>) {
                return Text::grouped(content.count) + Texts::smallerItemsIn + tree.name(content.parent);
            } else {
                return Texts::notMeasuredReadout + Text::grouped(content.unreadable) + Texts::itemsNotRead;
            }
        },
        tile.content.value);
}

std::string MapController::percentOfParent(const TreemapTile& tile) const
{
    const std::int64_t focus = effectiveFocus();
    // The share is of the focused folder, not of the folder directly holding the tile. At the root
    // with known coverage it is of the used space: 1,500 of 6,000 bytes gives "25.0%".
    const std::uint64_t base =
        model_.coverage() && focus == 0 ? model_.coverage()->used : model_.tree()->allocated(focus);
    // Avoids a division by zero; the caller gets an empty text.
    if (base == 0) return {};
    const double share = static_cast<double>(tile.bytes) / static_cast<double>(base) * 100.0;
    char text[64];
    // to_chars ignores the locale, so the decimal separator is a point. Even the largest 64-bit
    // size over a base of 1 fits into the buffer.
    const auto written = std::to_chars(text, text + sizeof text, share, std::chars_format::fixed, 1);
    return std::string(text, written.ptr) + "%";
}

void MapController::updateProgressTiles()
{
    std::vector<MapProgressTile> entries;
    const OrletCore::TreemapRect rect = layoutRect();
    if (model_.progress() && rect.width > 0 && rect.height > 0) {
        std::vector<double> weights;
        for (const auto& entry : model_.progress()->topLevel) {
            // Skipped before either list grows, so that entries, weights and the rectangles read
            // below share one index.
            if (entry.bytes == 0) continue;
            entries.push_back({entry.name, entry.bytes, {}});
            weights.push_back(static_cast<double>(entry.bytes));
        }
        const auto rects = OrletCore::TreemapLayout::squarify(weights, rect);
        for (std::size_t i = 0; i < entries.size(); ++i) entries[i].rect = rects[i];
    }
    const std::size_t before = progressTiles_.size();
    // Without progress or room the list is empty, which removes the earlier progressive tiles.
    progressTiles_ = std::move(entries);
    emit progressTilesChanged();
    if (progressTiles_.size() != before && !progressTiles_.empty())
        if (Diagnostics* diagnostics = model_.diagnostics()) diagnostics->mark(firstTilesDrawn);
}

std::vector<MapMenuItem> MapController::contextMenu() const { return menuFor(resolved(hovered_)); }

std::vector<MapMenuItem> MapController::currentMenu() const { return menuFor(resolved(current_)); }

std::vector<MapMenuItem> MapController::menuFor(const std::optional<TreemapTile>& tile) const
{
    const std::int64_t* node = tile ? tile->content.nodeIndex() : nullptr;
    if (node == nullptr) return {{Texts::nothingToDoHere, false, false, {}}};

    // A node index here means that resolved() found it in the model's tree, so the tree is there.
    const OrletCore::FileTree& tree = *model_.tree();
    const std::int64_t n = *node;
    std::vector<MapMenuItem> items;
    // The path as the disk names it, so an item whose name is not UTF-8 is found.
    const std::string path = OrletCore::PathCanonicalizer::shared().visiblePath(tree.walkedPathBytes(n));
    // The action holds its own copies of the path and the callback, so a later layout or tree
    // cannot change what it shows.
    items.push_back({Texts::showInFileManager, true, false, [reveal = operations_.reveal, path] {
                         if (reveal) reveal(path);
                     }});
    if (opensInMap(tree, n)) {
        items.push_back({Texts::openInMapBefore + tree.name(n) + Texts::openInMapAfter, true, false,
                         [controller = QPointer<MapController>(const_cast<MapController*>(this)), opened = *tile] {
                             if (controller) controller->drillInto(opened);
                         }});
    }
    items.push_back({{}, true, true, {}});
    const std::optional<OrletCore::DeletionItem> item =
        OrletCore::DeletionItem::fromTree(tree, n, OrletCore::DeletionModule::map, model_.policy());
    if (!item) return items; // the file is gone
    // The item stays in the menu, disabled, with the reason in its text.
    if (item->blockedReason) {
        items.push_back({Texts::moveToTrashBlocked + *item->blockedReason, false, false, {}});
    } else {
        items.push_back({Texts::moveToTrash, true, false,
                         [controller = QPointer<MapController>(const_cast<MapController*>(this)), item = *item] {
                             if (controller) controller->model().requestTrash({item});
                         }});
    }
    return items;
}

void MapController::startSelfTest(OrletCore::TreemapRect rect)
{
    selfTest_.remaining = model_.options().simulatedHovers;
    selfTest_.rect = rect;
    // A new run number makes the waiting step of an earlier run stop at its check. The first
    // hit-test follows at once, without a pause.
    selfTestStep(selfTest_.runs.next());
}

void MapController::selfTestStep(Latest::Number run)
{
    if (!selfTest_.runs.isNewest(run) || selfTest_.remaining <= 0) return;
    selfTestHit();
    // Three hovers make three hit-tests with two pauses between them; no timer is started after
    // the last.
    if (selfTest_.remaining > 0)
        QTimer::singleShot(selfTestPauseMs, Qt::PreciseTimer, this, [this, run] { selfTestStep(run); });
}

// A new key ends the pauses of a running self-test: its remaining hit-tests follow at once.
void MapController::finishSelfTestAtOnce()
{
    // Advanced first, so that a timer still waiting finds its run outdated and adds no hit-test.
    selfTest_.runs.next();
    while (selfTest_.remaining > 0) selfTestHit();
}

void MapController::selfTestHit()
{
    const auto start = Clock::now();
    QRandomGenerator* random = QRandomGenerator::system();
    // generateDouble() yields 0 up to but not including 1, so the point falls inside the layout's
    // rectangle.
    const double x = random->generateDouble() * selfTest_.rect.width;
    const double y = random->generateDouble() * selfTest_.rect.height;
    // Goes past hoverAt(), so the self-test leaves describesCurrent_ as it was.
    setHovered(OrletCore::TreemapModel::hit(tiles_, x, y));
    if (Diagnostics* diagnostics = model_.diagnostics()) diagnostics->recordHover(millisecondsSince(start));
    --selfTest_.remaining;
}

} // namespace VeltraneOrlet
