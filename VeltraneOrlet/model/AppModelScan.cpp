#include "VeltraneOrlet/model/AppModel.hpp"

#include "VeltraneOrlet/model/Texts.hpp"

namespace VeltraneOrlet {

void AppModel::startScan(const std::string& root)
{
    if (scanState() == ScanState::scanning) return; // a running scan is never replaced
    if (!options_.allowWithoutFullDiskAccess && fullDiskAccess() != true) return;

    if (cancellation_.get()) cancellation_.get()->cancel();
    auto handle = std::make_shared<OrletCore::ScanCancellation>();
    cancellation_.set(*this, handle);
    scanRoot_.set(*this, root);
    scanState_.set(*this, ScanState::scanning);
    progress_.set(*this, std::nullopt);
    tree_.set(*this, nullptr);
    coverage_.set(*this, std::nullopt);
    bumpTreeVersion();

    // A value belongs to this scan while the model's handle is the very one it started with.
    const auto isCurrent = [handle](const AppModel& model) { return model.cancellation_.get() == handle; };
    environment_.core.scan(
        root, handle,
        [hop = hop(), isCurrent](const OrletCore::ScanProgress& snapshot) {
            hop([isCurrent, snapshot](AppModel& model) {
                if (isCurrent(model)) model.progress_.set(model, snapshot);
            });
        },
        [hop = hop(), isCurrent, root](OrletCore::ScanResult result) {
            auto shared = std::make_shared<OrletCore::ScanResult>(std::move(result));
            hop([isCurrent, root, shared](AppModel& model) {
                if (!isCurrent(model)) return;
                auto tree = std::make_shared<const OrletCore::FileTree>(std::move(shared->tree));
                model.tree_.set(model, tree);
                if (root == model.environment_.core.dataVolumePath() && model.volume())
                    model.coverage_.set(model, OrletCore::Coverage(model.volume()->used, *tree));
                model.scanState_.set(model, shared->cancelled ? ScanState::cancelled : ScanState::done);
                model.bumpTreeVersion();
                model.afterScanQA();
            });
        });
}

void AppModel::chooseFolderAndScan()
{
    if (!environment_.desktop.chooseFolder) return;
    if (const auto folder = environment_.desktop.chooseFolder(Texts::chooseFolderMessage)) startScan(*folder);
}

void AppModel::cancelScan()
{
    if (cancellation_.get()) cancellation_.get()->cancel();
}

} // namespace VeltraneOrlet
