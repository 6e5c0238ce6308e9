#pragma once

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/shell/MainWindow.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"

#include <memory>
#include <optional>

namespace VeltraneOrletTest {

// The main window over a model of fakes, shown. `adjust` changes the environment before the model
// is made (waits, seams).
struct ShownWindow {
    FakeEnvironment fake;
    std::unique_ptr<VeltraneOrlet::AppModel> model;
    std::unique_ptr<VeltraneOrlet::MainWindow> window;

    explicit ShownWindow(std::optional<bool> access = true, VeltraneOrlet::LaunchOptions options = {},
                         const std::function<void(VeltraneOrlet::AppEnvironment&)>& adjust = {})
    {
        *fake.access = access;
        VeltraneOrlet::AppEnvironment environment = fake.make(std::move(options));
        if (adjust) adjust(environment);
        model = std::make_unique<VeltraneOrlet::AppModel>(std::move(environment));
        window = std::make_unique<VeltraneOrlet::MainWindow>(*model);
        // At its default size, which the test's small screen would cut down.
        window->resize(VeltraneOrlet::MainWindow::defaultWidth, VeltraneOrlet::MainWindow::defaultHeight);
        window->show();
        settle(0.05);
    }
    // The window goes before the model it shows.
    ~ShownWindow() { window.reset(); }
};

} // namespace VeltraneOrletTest
