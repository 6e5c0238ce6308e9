// The entry of the benchmarks of the windows: one application under the offscreen platform, in the
// light appearance, with the locale and time zone of the widget tests.
#include "VeltraneOrlet/views/common/AppStyle.hpp"

#include <QApplication>
#include <QLocale>

#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("TZ", "UTC", 1);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    QApplication application(argc, argv);
    VeltraneOrlet::AppStyle::start(VeltraneOrlet::Theme::Appearance::light);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
