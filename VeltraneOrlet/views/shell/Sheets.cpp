// The main window's sheets, one registration each, in the order that decides which shows first:
// Full Disk Access, then the move-to-Trash confirmation, then the deletion report.
#include "VeltraneOrlet/views/shell/SheetHost.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"
#include "VeltraneOrlet/views/deletion/ConfirmTrashSheet.hpp"
#include "VeltraneOrlet/views/deletion/ReportView.hpp"
#include "VeltraneOrlet/views/shell/OnboardingView.hpp"

#include <QDialog>

namespace VeltraneOrlet {
namespace {

// What each sheet shows.
QDialog* makeOnboarding(AppModel& model, QWidget* window) { return new OnboardingView(model, window); }
QDialog* makeConfirmation(AppModel& model, QWidget* window)
{
    return new ConfirmTrashSheet(model, *model.confirmRequest(), window);
}
QDialog* makeReport(AppModel& model, QWidget* window) { return new ReportView(model, *model.lastReport(), window); }

std::optional<std::string> whileAccessMissing(const AppModel& model)
{
    return model.accessMissing() ? std::optional<std::string>("access") : std::nullopt;
}

std::optional<std::string> pendingRequest(const AppModel& model)
{
    return model.confirmRequest() ? std::optional<std::string>(model.confirmRequest()->id) : std::nullopt;
}

std::optional<std::string> pendingReport(const AppModel& model)
{
    return model.lastReport() ? std::optional<std::string>(model.lastReport()->sessionID) : std::nullopt;
}

// Closing a sheet forgets what it showed, unless the model holds something newer by then.
void forgetRequest(AppModel& model, const std::string& id)
{
    if (pendingRequest(model) == id) model.setConfirmRequest(std::nullopt);
}

void forgetReport(AppModel& model, const std::string& sessionID)
{
    if (pendingReport(model) == sessionID) model.setLastReport(std::nullopt);
}

} // namespace

std::vector<SheetKind> sheetKinds()
{
    return {
        {"onboarding", whileAccessMissing, makeOnboarding, nullptr, {&AppModel::fullDiskAccessChanged}},
        {"confirmTrash", pendingRequest, makeConfirmation, forgetRequest, {&AppModel::confirmRequestChanged}},
        {"deletionReport", pendingReport, makeReport, forgetReport, {&AppModel::lastReportChanged}},
    };
}

} // namespace VeltraneOrlet
