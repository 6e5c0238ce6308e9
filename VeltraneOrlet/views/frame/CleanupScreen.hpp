#pragma once

#include "VeltraneOrlet/views/frame/Picker.hpp"
#include "VeltraneOrlet/views/frame/ScreenFrame.hpp"
#include "VeltraneOrlet/views/lists/MoveButton.hpp"

#include <QWidget>

#include <functional>
#include <initializer_list>
#include <vector>

class QAbstractItemModel;

namespace VeltraneOrlet {

class AppModel;
class RowView;
class ScanFirst;
class Spinner;

// The skeleton of a clean-up screen: its frame (a header over a divider and the content), the
// header's pickers and spinner, the move button that ends the header, and the content stack with
// its rule (scan first, the list, or its empty text), shown again as the model and the lists
// change. A screen adds its filters to the header, its lists to the content, and tells where its
// list stands in `showContent`.
//
// The order a screen builds in: the header's items, then `endHeader`, then `addPages` for each of
// its lists. `endHeader` makes the move button and the invitation to scan first that the lists'
// pages share, so a list added before it, or a second end of the header, stops the program at once.
class CleanupScreen : public QWidget {
    Q_OBJECT

protected:
    CleanupScreen(AppModel& model, QBoxLayout::Direction headerDirection, QWidget* parent);

    QWidget* header() const { return frame_.header; }
    QBoxLayout* headerLayout() const { return frame_.headerLayout; }
    // Makes a picker in `parent` (the header or a part of it) that hands each choice picked to
    // `picked`; the screen lays it out.
    Picker* makePicker(const char* title, std::vector<Picker::Choice> choices, const QString& objectName, QWidget* parent,
                       std::function<void(double)> picked);
    // Makes the header's small spinner in `parent`; the screen lays it out.
    Spinner* makeSpinner(const QString& objectName, QWidget* parent);
    // Ends the header with the move button, in `row` (the header's layout when none), handing over
    // the ticks of `from`, and starts the content with the invitation to scan first: the content's
    // pages come after the header, so Tab goes through the header first. Once only, before any
    // `addPages`, which gives the move button its place in the Tab order after the lists.
    void endHeader(HandOverFrom from, QBoxLayout* row = nullptr);
    // The move button, once the header has ended.
    MoveButton* moveButton() const { return moveButton_; }

    // The parent of the content's pages.
    QWidget* content() const;
    // The pages of a list, `empty` and `list`, both made in `content()`, with the invitation to
    // scan first that every list of the screen shares; Return in `list` presses the move button,
    // which Tab reaches after the list whose ticks it counts. Only after `endHeader`.
    ContentPages addPages(QWidget* empty, RowView* list);
    // Shows what the rule says of `pages` in `state`.
    void showPages(const ContentPages& pages, const ContentState& state);
    // Calls `showContent` on each of the model's `changes`, on each change of the tree, and on
    // each reset of `lists`.
    void showContentOn(std::initializer_list<void (AppModel::*)()> changes,
                       std::initializer_list<const QAbstractItemModel*> lists);
    virtual void showContent() = 0;

    AppModel& model_;

private:
    ScreenFrame frame_;
    // Made by `endHeader`.
    MoveButton* moveButton_ = nullptr;
    ScanFirst* scanFirst_ = nullptr;
};

} // namespace VeltraneOrlet
