// The main of the application's test programs: one Qt application object for the whole run, the
// offscreen platform, a fixed locale and time zone; widget tests get the Fusion style, the light
// palette and DejaVu Sans, so pictures look alike on every machine.
#ifdef ORLET_TEST_WIDGETS
#include "VeltraneOrlet/views/common/AppStyle.hpp"

#include <QApplication>
#include <QFont>
#else
#include <QCoreApplication>
#endif
#include "VeltraneOrlet/model/MainThread.hpp"

#include <QLocale>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Also when the test list is read outside CTest's environment.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("TZ", "UTC", 1);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    testing::InitGoogleTest(&argc, argv);
#ifdef ORLET_TEST_WIDGETS
    QApplication application(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    VeltraneOrlet::AppStyle::start(VeltraneOrlet::Theme::Appearance::light);
#else
    QCoreApplication application(argc, argv);
#endif
    const int result = RUN_ALL_TESTS();
    // A layout still running on the pool posts its result to the application object: it must
    // finish while that object exists.
    QThreadPool::globalInstance()->waitForDone();
    // Workers of models that are gone may still end later: what they post goes nowhere.
    VeltraneOrlet::MainThread::close();
    return result;
}
