// The window's marks in the diagnostics file: each finder's end on its screen and the main
// window's first painted frame.

#include "VeltraneOrlet/model/Diagnostics.hpp"
#include "VeltraneOrlet/views/VeltraneOrletApp.hpp"
#include "VeltraneOrlet/views/shell/DiagnosticMarks.hpp"
#include "VeltraneOrlet/views/shell/ScreenFactory.hpp"

#include "tests/VeltraneOrlet/views/CleanupFixture.hpp"
#include "tests/support/TempDir.hpp"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace VeltraneOrlet {
namespace {

using namespace VeltraneOrletTest;

// Asks for a new report on each call, so it can be used as a polling condition.
bool marked(const Diagnostics& diagnostics, const char* name)
{
    return diagnostics.report()["marks"].contains(name);
}

// Each finder's end is marked once its screen shows the result; a finder that ends while its
// screen is not there, or is still running, marks nothing.
TEST(DiagnosticMarks, EachFindersEndIsMarkedOnItsScreen)
{
    // Declared first so that it is destroyed last: the environment holds just a pointer to the
    // diagnostics, which must outlive the model, and the folder must outlive both.
    OrletTest::TempDir folder;
    Diagnostics diagnostics(folder / "d.json");
    CleanupModel env([&](AppEnvironment& environment) { environment.diagnostics = &diagnostics; });
    // A fatal assertion inside a helper returns from that helper alone; this wrapper stops the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(env.finishScan());
    ASSERT_NO_FATAL_FAILURE(env.loadLargeOld());
    ASSERT_NO_FATAL_FAILURE(env.loadTidy());
    ASSERT_NO_FATAL_FAILURE(env.loadDuplicates());
    for (const char* name : {DiagnosticMarks::largeOldDone, DiagnosticMarks::tidyDone, DiagnosticMarks::duplicatesDone})
        EXPECT_FALSE(marked(diagnostics, name)) << name << ": no screen showed it";

    // One row per finder: the screen that shows it, its mark, the switch and job that hold it
    // midway, and how to start it and ask whether it runs.
    const struct {
        Screen screen;
        const char* mark;
        std::atomic<bool>& hold;
        SteppedJob<int>& job;
        std::function<void()> run;
        std::function<bool()> running;
    } cases[] = {
        {Screen::large, DiagnosticMarks::largeOldDone, env.answers->holdLargeOld, *env.largeOldJob,
         [&] { env.model->refreshLargeOld(true); }, [&] { return env.model->largeOldRunning(); }},
        {Screen::tidy, DiagnosticMarks::tidyDone, env.answers->holdTidy, *env.tidyJob,
         [&] { env.model->refreshTidy(true); }, [&] { return env.model->tidyRunning(); }},
        {Screen::duplicates, DiagnosticMarks::duplicatesDone, env.answers->holdDuplicates, *env.duplicatesJob,
         [&] { env.model->findDuplicates(); }, [&] { return env.model->duplicatesRunning(); }},
    };
    QWidget host;
    for (const auto& c : cases) {
        QWidget* screen = makeScreen(c.screen, *env.model, &host);
        // Set before the run starts, so that the finder is caught in its job and the running state
        // can be observed.
        c.hold = true;
        c.run();
        ASSERT_TRUE(c.job.waitForCalls(1)) << c.mark;
        // Lets pending events through first; otherwise a mark set too early could be missed by the
        // next check. The finder's earlier result, already loaded when the screen was made, must
        // not count either.
        settle();
        EXPECT_FALSE(marked(diagnostics, c.mark)) << c.mark << ": still running";
        c.job.release(0);
        ASSERT_TRUE(waitUntil([&] { return !c.running(); })) << c.mark;
        EXPECT_TRUE(marked(diagnostics, c.mark)) << c.mark;
        // Removes the screen before the next case, so each finder is tested with its own screen
        // alone.
        delete screen;
    }
    const nlohmann::json marks = diagnostics.report()["marks"];
    std::set<std::string> names;
    for (const auto& [name, seconds] : marks.items()) names.insert(name);
    // Comparing the whole set also catches surplus marks: two from the scan and three from the
    // finders, five in all.
    EXPECT_EQ(names, (std::set<std::string>{"scanStarted", "scanComplete", "largeOldDone", "tidyDone", "duplicatesDone"}))
        << "the model's own marks stay as they are";
}

TEST(DiagnosticMarks, TheMainWindowsFirstPaintedFrameIsMarked)
{
    OrletTest::TempDir folder;
    Diagnostics diagnostics(folder / "d.json");
    FakeEnvironment fake;
    AppEnvironment environment = fake.make();
    environment.diagnostics = &diagnostics;
    AppModel model(std::move(environment));
    VeltraneOrletApp app(model, {false, [] {}});
    // Gives the app a chance to paint or mark something before the window is asked for.
    settle();
    EXPECT_FALSE(marked(diagnostics, DiagnosticMarks::firstFramePainted)) << "not before the window shows";

    app.showMainWindow();
    // Painting happens in the event loop after the show call returns, so the mark is polled while
    // events are processed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return marked(diagnostics, DiagnosticMarks::firstFramePainted); }));
}

} // namespace
} // namespace VeltraneOrlet
