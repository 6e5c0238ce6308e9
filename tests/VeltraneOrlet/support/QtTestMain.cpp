// The main of the application's test programs: one Qt application object for the whole run, the
// offscreen platform, a fixed locale and time zone.
#ifdef ORLET_TEST_WIDGETS
#include <QApplication>
#include <QStyleFactory>
#else
#include <QCoreApplication>
#endif
#include <QLocale>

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
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
#else
    QCoreApplication application(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
