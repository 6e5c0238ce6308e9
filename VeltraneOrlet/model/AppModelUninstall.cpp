#include "VeltraneOrlet/model/AppModel.hpp"

#include "OrletCore/paths/BlockingWork.hpp"
#include "OrletCore/uninstall/LeftoverMatcher.hpp"

namespace VeltraneOrlet {
namespace {

constexpr const char* appsThread = "orlet.apps";
constexpr const char* planThread = "orlet.uninstall-plan";
constexpr const char* systemLibrary = "/Library";

} // namespace

// Lists the installed applications of "/Applications" and the home folder's "Applications" in
// the background, unless a listing runs already.
void AppModel::loadApps()
{
    if (appsLoading()) return;
    appsLoading_.set(*this, true);
    const std::vector<std::string> folders = {"/Applications", home_ + "/Applications"};
    OrletCore::BlockingWork::run(
        appsThread,
        [folders, installedApps = environment_.core.installedApps] {
            return std::make_shared<std::vector<OrletCore::InstalledApp>>(installedApps(folders));
        },
        [receiver = receiver()](std::shared_ptr<std::vector<OrletCore::InstalledApp>> apps) {
            MainThread::post(receiver, [apps](AppModel& model) {
                model.apps_.set(model, std::move(*apps));
                model.appsLoading_.set(model, false);
            });
        });
}

// Plans what uninstalling `app` would move, against the applications listed now. Requests are
// numbered: only the newest one's plan is stored, and the model keeps loading until it arrives,
// so a slow older plan can neither replace nor end a newer request.
void AppModel::planUninstall(const OrletCore::InstalledApp& app)
{
    uninstallLoading_.set(*this, true);
    const Latest::Number request = uninstallPlans_.next();

    std::vector<OrletCore::InstalledApp> others;
    others.reserve(apps().size());
    for (const OrletCore::InstalledApp& other : apps())
        if (other.path != app.path) others.push_back(other);
    const std::string home = environment_.core.canonical(home_).value_or(home_);

    OrletCore::BlockingWork::run(
        planThread,
        [app, others = std::move(others), matcher = OrletCore::LeftoverMatcher(home, systemLibrary), policy = policy_,
         plan = environment_.core.planUninstall] {
            return std::make_shared<OrletCore::UninstallPlan>(plan(app, others, matcher, policy));
        },
        [receiver = receiver(), request](std::shared_ptr<OrletCore::UninstallPlan> plan) {
            MainThread::post(receiver, [plan, request](AppModel& model) {
                if (!model.uninstallPlans_.isNewest(request)) return; // a newer request is on its way
                model.uninstallPlan_.set(model, std::move(*plan));
                model.uninstallLoading_.set(model, false);
            });
        });
}

} // namespace VeltraneOrlet
