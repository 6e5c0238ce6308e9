// The main window's sheets, one registration each, in the order that decides which shows first:
// Full Disk Access, then the move-to-Trash confirmation, then the deletion report.
#include "VeltraneOrlet/views/SheetHost.hpp"

#include "VeltraneOrlet/model/AppModel.hpp"
#include "VeltraneOrlet/views/OnboardingView.hpp"
#include "VeltraneOrlet/views/common/ScanButtons.hpp"
#include "VeltraneOrlet/views/common/Text.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace VeltraneOrlet {
namespace {

// A sheet still to come: its name and a way out.
QDialog* placeholderSheet(const char* name, QWidget* window)
{
    auto* sheet = new QDialog(window);
    sheet->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(sheet);
    auto* title = new QLabel(QString::fromLatin1(name), sheet);
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, sheet);
    QObject::connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    layout->addWidget(buttons);
    sheet->resize(420, 160);
    return sheet;
}

// What each sheet shows.
QDialog* makeOnboarding(AppModel& model, QWidget* window) { return new OnboardingView(model, window); }
QDialog* makeConfirmation(AppModel&, QWidget* window) { return placeholderSheet("confirmTrash", window); }
QDialog* makeReport(AppModel&, QWidget* window) { return placeholderSheet("deletionReport", window); }

std::optional<std::string> whileAccessMissing(const AppModel& model)
{
    return accessMissing(model) ? std::optional<std::string>("access") : std::nullopt;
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
