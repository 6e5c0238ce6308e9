/*
 * Gives each screen its view, its sidebar title and the name of its icon. A view is built by make
 * and then checked, named and handed to DiagnosticMarks by makeScreen, the way in for callers. The
 * three switches name the same seven screens and have no default, so a compiler that warns of
 * unhandled enumerators points at each of them when a screen is added.
 */
#include "VeltraneOrlet/views/shell/ScreenFactory.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Texts.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/screens/duplicates/DuplicatesView.hpp"
#include "VeltraneOrlet/views/screens/journal/JournalView.hpp"
#include "VeltraneOrlet/views/screens/largeold/LargeOldView.hpp"
#include "VeltraneOrlet/views/screens/map/MapView.hpp"
#include "VeltraneOrlet/views/screens/overview/OverviewView.hpp"
#include "VeltraneOrlet/views/screens/tidy/TidyView.hpp"
#include "VeltraneOrlet/views/screens/uninstall/UninstallView.hpp"
#include "VeltraneOrlet/views/shell/DiagnosticMarks.hpp"

#include "OrletCore/support/Check.hpp"

namespace VeltraneOrlet {
namespace {

QWidget* make(Screen screen, AppModel& model, QWidget* parent)
{
    switch (screen) {
    case Screen::overview: return new OverviewView(model, parent);
    case Screen::map: return new MapView(model, parent);
    case Screen::large: return new LargeOldView(model, parent);
    case Screen::duplicates: return new DuplicatesView(model, parent);
    case Screen::uninstall: return new UninstallView(model, parent);
    case Screen::tidy: return new TidyView(model, parent);
    case Screen::journal: return new JournalView(model, parent);
    }
    // Reached by a value that no case names; makeScreen's check is what catches the null.
    return nullptr;
}

} // namespace

QWidget* makeScreen(Screen screen, AppModel& model, QWidget* parent)
{
    QWidget* made = make(screen, model, parent);
    // Has to come before the next two steps, which both use the widget through this pointer.
    ORLET_CHECK(made != nullptr, "every screen of the sidebar has its view");
    made->setObjectName(Text::of(rawValue(screen)));
    DiagnosticMarks::watchFinder(screen, model, *made);
    return made;
}

// The order of the cases has no effect on the sidebar, whose rows follow allScreens.
QString screenTitle(Screen screen)
{
    switch (screen) {
    case Screen::overview: return Text::of(Texts::screenOverview);
    case Screen::map: return Text::of(Texts::screenMap);
    case Screen::large: return Text::of(Texts::screenLarge);
    case Screen::duplicates: return Text::of(Texts::screenDuplicates);
    case Screen::uninstall: return Text::of(Texts::screenUninstall);
    case Screen::tidy: return Text::of(Texts::screenTidy);
    case Screen::journal: return Text::of(Texts::screenJournal);
    }
    // Unlike makeScreen, a value without a case is not checked here: its row would simply have no
    // text.
    return {};
}

// RootView passes these names to Icons::icon along with the accent colour, so they have to match
// the names used there.
QString screenSymbol(Screen screen)
{
    switch (screen) {
    case Screen::overview: return QStringLiteral("internaldrive");
    case Screen::map: return QStringLiteral("square.grid.3x3.square");
    case Screen::large: return QStringLiteral("doc.badge.clock");
    case Screen::duplicates: return QStringLiteral("doc.on.doc");
    case Screen::uninstall: return QStringLiteral("xmark.app");
    case Screen::tidy: return QStringLiteral("folder.badge.questionmark");
    case Screen::journal: return QStringLiteral("clock.arrow.circlepath");
    }
    return {};
}

} // namespace VeltraneOrlet
