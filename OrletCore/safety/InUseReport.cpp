/*
 * Puts the finding of an in-use check into one line of text, from the named holders or, without
 * any, from the kernel's answer.
 */
#include "OrletCore/safety/InUseReport.hpp"

namespace OrletCore {

std::string InUseReport::reason() const
{
    constexpr std::size_t listed = 3;
    // Named users take precedence: once one is known, neither the kernel's answer nor the
    // unchecked processes are mentioned.
    if (users.empty() && openElsewhere) {
        std::string text(openElsewhereReason);
        if (uncheckedProcesses < 1 && !uncheckedOutsideSandbox) return text;
        text += "; ";
        if (uncheckedProcesses > 0)
            text += std::to_string(uncheckedProcesses) + (uncheckedProcesses == 1 ? " process" : " processes");
        if (uncheckedProcesses > 0 && uncheckedOutsideSandbox) text += ", and those outside this program's sandbox,";
        else if (uncheckedOutsideSandbox) text += "processes outside this program's sandbox";
        return text + " could not be checked";
    }
    std::string text = "In use by ";
    for (std::size_t i = 0; i < users.size() && i < listed; ++i) {
        if (i > 0) text += ", ";
        text += users[i].name;
        text += " (pid ";
        text += std::to_string(users[i].pid);
        text += ")";
    }
    // With five users, three are named and 5 - 3 gives " and 2 more"; the test also keeps the
    // unsigned subtraction from wrapping.
    if (users.size() > listed) {
        text += " and ";
        text += std::to_string(users.size() - listed);
        text += " more";
    }
    return text;
}

} // namespace OrletCore
