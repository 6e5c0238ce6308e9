#pragma once

// What the map's tests share: a model over fake services whose scans the test ends with trees of
// its own, a map on it, and layouts the test holds back.

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/model/Diagnostics.hpp"
#include "VeltraneOrlet/views/screens/map/MapController.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"
#include "tests/VeltraneOrlet/support/SteppedJob.hpp"

#include "OrletCore/treemap/TreemapModel.hpp"
#include "tests/support/TreeFixture.hpp"

#include <QCoreApplication>
#include <QPointF>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace VeltraneOrletTest {

inline constexpr const char* dataVolume = "/System/Volumes/Data";

// A point that hits the tile itself: the middle of an unopened tile, the middle of an opened
// folder's label strip.
inline QPointF spot(const OrletCore::TreemapTile& tile)
{
    const double y = tile.showsChildren ? OrletCore::TreemapModel::headerHeight / 2 : tile.rect.height / 2;
    return {tile.rect.x + tile.rect.width / 2, tile.rect.y + y};
}

// The model, with a volume of 20 GB of which 10 GB are used.
struct MapModel {
    FakeEnvironment fake;
    std::unique_ptr<VeltraneOrlet::Diagnostics> diagnostics;
    std::unique_ptr<VeltraneOrlet::AppModel> model;

    explicit MapModel(const std::function<void(VeltraneOrlet::AppEnvironment&)>& adjust = {})
    {
        VeltraneOrlet::AppEnvironment environment = fake.make();
        environment.core.readVolume = [](const std::string&) {
            return std::optional<OrletCore::VolumeInfo>({20'000'000'000, 10'000'000'000, 10'000'000'000, 9'000'000'000});
        };
        if (adjust) adjust(environment);
        if (environment.options.diagnosticsPath) {
            diagnostics = std::make_unique<VeltraneOrlet::Diagnostics>(*environment.options.diagnosticsPath);
            environment.diagnostics = diagnostics.get();
        }
        model = std::make_unique<VeltraneOrlet::AppModel>(std::move(environment));
    }

    std::size_t scans()
    {
        std::lock_guard guard(fake.log->lock);
        return fake.log->scanCompletions.size();
    }
    // Ends the newest scan with `tree`.
    void complete(OrletCore::FileTree tree, bool cancelled = false)
    {
        VeltraneOrlet::CoreServices::ScanCompletion completion;
        {
            std::lock_guard guard(fake.log->lock);
            completion = fake.log->scanCompletions.back();
        }
        completion({std::move(tree), cancelled, {}, std::nullopt, 0});
        ASSERT_TRUE(waitUntil([&] { return model->scanState() != VeltraneOrlet::AppModel::ScanState::scanning; }));
    }
    // Starts a scan of `root` and ends it with `tree`.
    void scan(const std::string& root, OrletCore::FileTree tree, bool cancelled = false)
    {
        const std::size_t n = scans();
        model->startScan(root);
        ASSERT_EQ(scans(), n + 1);
        complete(std::move(tree), cancelled);
    }
    void report(const OrletCore::ScanProgress& progress)
    {
        VeltraneOrlet::CoreServices::ScanProgressHandler handler;
        {
            std::lock_guard guard(fake.log->lock);
            handler = fake.log->scanProgress.back();
        }
        handler(progress);
    }
    std::int64_t node(const std::string& path) const
    {
        for (std::int64_t i = 0; i < model->tree()->count(); ++i)
            if (model->tree()->isAttached(i) && model->tree()->walkedPath(i) == path) return i;
        ADD_FAILURE() << "no node " << path;
        return 0;
    }
};

// Writes the files (a path under the folder and a size) into the folder "scan" of the temporary
// home and scans it with the scanner the model was given (the real one, for these); answers the
// folder's path.
inline std::string scanFiles(FakeEnvironment& fake, VeltraneOrlet::AppModel& model,
                             const std::vector<std::pair<std::string, std::size_t>>& files)
{
    const std::string root = fake.home.makeFolder("scan");
    for (const auto& [path, size] : files) fake.home.writeFile("scan/" + path, std::string(size, 'x'));
    model.startScan(root);
    EXPECT_TRUE(waitUntil([&] { return model.scanState() == VeltraneOrlet::AppModel::ScanState::done; }));
    return root;
}

// The tile of a node in a list of tiles.
inline std::optional<OrletCore::TreemapTile> tileOf(const std::vector<OrletCore::TreemapTile>& tiles, std::int64_t node)
{
    for (const OrletCore::TreemapTile& tile : tiles)
        if (const std::int64_t* index = tile.content.nodeIndex(); index != nullptr && *index == node) return tile;
    return std::nullopt;
}

// The model and a map on it, whose reveals are written down.
struct MapFixture : MapModel {
    std::vector<std::string> revealed;
    std::unique_ptr<VeltraneOrlet::MapController> map;

    explicit MapFixture(VeltraneOrlet::MapLayoutJob::Operations layout = VeltraneOrlet::MapLayoutJob::Operations::live(),
                        const std::function<void(VeltraneOrlet::AppEnvironment&)>& adjust = {})
        : MapModel(adjust)
    {
        map = std::make_unique<VeltraneOrlet::MapController>(
            *model, VeltraneOrlet::MapController::Operations{std::move(layout),
                                                             [this](const std::string& path) { revealed.push_back(path); }});
    }

    // Waits for tiles of the current key.
    bool laidOut()
    {
        return waitUntil([&] { return !map->tiles().empty(); });
    }
    std::optional<OrletCore::TreemapTile> tileOf(std::int64_t node) const { return VeltraneOrletTest::tileOf(map->tiles(), node); }
};

// What a fake layout was asked for.
struct LayoutCall {
    const OrletCore::FileTree* tree;
    std::int64_t focus;
    OrletCore::TreemapRect rect;
    bool coverage;
    bool onMainThread;
};

// A layout that records what it was asked for and waits on the pool until the test lets it go.
struct SlowLayout {
    std::shared_ptr<SteppedJob<LayoutCall>> job = std::make_shared<SteppedJob<LayoutCall>>();

    VeltraneOrlet::MapLayoutJob::Operations operations() const
    {
        const VeltraneOrlet::MapLayoutJob::Operations live = VeltraneOrlet::MapLayoutJob::Operations::live();
        return {[job = job, live](const VeltraneOrlet::MapLayoutJob::Input& input) {
                    job->enter({input.tree.get(), input.focus, input.rect, input.coverage.has_value(),
                                QThread::currentThread() == QCoreApplication::instance()->thread()});
                    return live.layout(input);
                },
                nullptr};
    }
    ~SlowLayout() { job->releaseAll(); }
};

} // namespace VeltraneOrletTest
