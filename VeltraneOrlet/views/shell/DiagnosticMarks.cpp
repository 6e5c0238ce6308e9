/*
 * Puts a mark in the diagnostics when a finder's run ends and when a window is first painted.
 * Finder marks hang on the model's signals, tied to the life of the shown screen; the paint mark
 * comes from an event filter on the whole application. Without diagnostics neither is set up.
 */
#include "VeltraneOrlet/views/shell/DiagnosticMarks.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Diagnostics.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace VeltraneOrlet::DiagnosticMarks {
namespace {

// Watches every paint of the application until the first one in its window, then goes.
class FirstFrame final : public QObject {
public:
    // The window owns the watcher, so a window destroyed before any paint takes the filter with
    // it.
    FirstFrame(QWidget& window, Diagnostics& diagnostics) : QObject(&window), window_(window), diagnostics_(diagnostics)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == &window_) {
            diagnostics_.mark(firstFramePainted);
            // Taken off at once: deleteLater waits for the event loop, and a second paint before
            // then would mark again.
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
        }
        // The paint still goes on to its widget, so the mark falls just before the drawing.
        return false;
    }

private:
    QWidget& window_;
    Diagnostics& diagnostics_;
};

} // namespace

void watchFinder(Screen screen, AppModel& model, QWidget& shown)
{
    Diagnostics* const diagnostics = model.diagnostics();
    if (diagnostics == nullptr) return;
    // Connected after the screen's own connections, so the screen shows the result first.
    const auto markEnds = [&](void (AppModel::*changed)(), bool (AppModel::*running)() const, const char* name) {
        // The signal does not say which way the state went, so the model is asked. With `shown` as
        // context, the connection ends when that screen is destroyed.
        QObject::connect(&model, changed, &shown, [&model, diagnostics, running, name] {
            if (!(model.*running)()) diagnostics->mark(name);
        });
    };
    switch (screen) {
    case Screen::large: markEnds(&AppModel::largeOldRunningChanged, &AppModel::largeOldRunning, largeOldDone); break;
    case Screen::tidy: markEnds(&AppModel::tidyRunningChanged, &AppModel::tidyRunning, tidyDone); break;
    case Screen::duplicates:
        markEnds(&AppModel::duplicatesRunningChanged, &AppModel::duplicatesRunning, duplicatesDone);
        break;
    case Screen::overview:
    case Screen::map:
    case Screen::uninstall:
    case Screen::journal: break;
    }
}

void watchFirstFrame(QWidget& window, Diagnostics* diagnostics)
{
    if (diagnostics != nullptr) new FirstFrame(window, *diagnostics);
}

} // namespace VeltraneOrlet::DiagnosticMarks
