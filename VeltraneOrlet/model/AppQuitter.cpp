#include "VeltraneOrlet/model/AppQuitter.hpp"

#include "OrletCore/paths/PathCanonicalizer.hpp"
#include "OrletCore/platform/ProcessId.hpp"
#include "OrletCore/safety/ProcessReader.hpp"
#include "OrletCore/support/PathComponents.hpp"
#include "OrletCore/uninstall/UninstallPlan.hpp"

#include <filesystem>
#include <utility>

namespace VeltraneOrlet {
namespace {

using OrletCore::platform::PinnedProcess;

// One running copy, pinned, with what it is shown as.
struct Copy {
    PinnedProcess process;
    OrletCore::ProcessUse use;
};

std::string standardised(const std::string& path)
{
    const std::string normal = std::filesystem::path(path).lexically_normal().generic_string();
    return std::string(OrletCore::PathComponents::trimmed(normal));
}

// The copies of the bundle that may be asked to quit. A process is looked at by number first;
// the decision is made on what is read through its pin, so it holds for the process a signal
// through that pin reaches.
std::vector<Copy> copiesOf(const std::string& bundlePath)
{
    const AppQuitter::Bundle bundle = AppQuitter::Bundle::of(bundlePath);
    const OrletCore::ProcessReader& reader = OrletCore::ProcessReader::live();
    const std::uint32_t user = OrletCore::platform::currentUserId();
    const std::int32_t self = OrletCore::platform::currentProcessId();

    std::vector<Copy> copies;
    for (OrletCore::ProcessUse& use :
         OrletCore::UninstallPlan::processesRunning(bundlePath, reader, OrletCore::PathCanonicalizer::shared())) {
        auto pinned = PinnedProcess::open(use.pid);
        if (!pinned) continue;
        const AppQuitter::Process facts{use.pid, pinned->owner(), pinned->executable()};
        if (!AppQuitter::mayAsk(facts, bundle, user, self)) continue;
        copies.push_back({std::move(*pinned), std::move(use)});
    }
    return copies;
}

} // namespace

AppQuitter::Bundle AppQuitter::Bundle::of(const std::string& path)
{
    return Bundle{standardised(path), OrletCore::PathCanonicalizer::shared().canonical(path)};
}

bool AppQuitter::Bundle::contains(const std::string& executable) const
{
    // A form that is no absolute path below the root would take in every program.
    const auto usable = [](const std::string& form) { return form.size() > 1 && form.front() == '/'; };
    if (real && usable(*real) &&
        OrletCore::RealPath::isInside(OrletCore::PathCanonicalizer::shared().visiblePath(executable), *real))
        return true;
    return usable(given) && OrletCore::RealPath::isInside(executable, given);
}

bool AppQuitter::mayAsk(const Process& process, const Bundle& bundle, std::uint32_t user, std::int32_t self)
{
    if (process.pid <= 0 || process.pid == self) return false;
    if (!process.owner || process.owner->real != user || process.owner->effective != user ||
        process.owner->saved != user)
        return false;
    return process.executable && bundle.contains(*process.executable);
}

std::vector<OrletCore::ProcessUse> AppQuitter::runningApplications(const std::string& bundlePath)
{
    std::vector<OrletCore::ProcessUse> uses;
    for (Copy& copy : copiesOf(bundlePath)) uses.push_back(std::move(copy.use));
    return uses;
}

bool AppQuitter::quit(const std::string& bundlePath)
{
    bool accepted = false;
    for (const Copy& copy : copiesOf(bundlePath))
        if (!copy.process.terminate()) accepted = true;
    return accepted;
}

} // namespace VeltraneOrlet
