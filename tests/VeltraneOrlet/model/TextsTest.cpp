/*
 * Pins the exact wording of texts shown to the user and checks how numbered marks such as %1 are
 * filled in. Both tests are tables walked by one loop, and a row that fails does not stop the rows
 * after it. The first compares constants as they stand, from the model's texts and from the core's
 * finders, policies and plans; the second compares the results of calls to `Texts::filled`. The
 * tests share no state, so a new text needs only a new row.
 */
#include "VeltraneOrlet/model/Texts.hpp"

#include "OrletCore/deletion/Trasher.hpp"
#include "OrletCore/finders/BrokenShortcutFinder.hpp"
#include "OrletCore/safety/SafetyPolicy.hpp"
#include "OrletCore/uninstall/UninstallPlan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace {
namespace Texts = VeltraneOrlet::Texts;
using OrletCore::BrokenShortcutFinder;
using OrletCore::SafetyPolicy;
using OrletCore::Trasher;
using OrletCore::UninstallPlan;

// The texts that name the system, its file manager or the computer say so in the Linux desktop's
// general words.
TEST(Texts, NameThisDesktopsSystemFileManagerAndComputer)
{
    // Both members are views that own nothing, so a row may name only text that outlives the
    // table, such as a constant or a literal. The next test stores its freshly made texts as
    // `std::string` for this reason.
    struct Case {
        std::string_view text;
        std::string_view reads;
    };
    // Constants with equal wording each have a row, so changing one and forgetting its twin shows
    // up. Texts with a mark are compared unfilled, with %1 still in them.
    const Case cases[] = {
        {Texts::dataVolumeName, "This computer\u2019s disk"},
        {Texts::volumeCardTitle, "This computer\u2019s disk"},
        {Texts::showInFileManager, "Show in File Manager"},
        {Texts::needsAdminSection, "Needs admin: remove in the file manager"},
        {Texts::unsupportedSection, "Remove in the file manager"},
        {UninstallPlan::unsupportedReason, "Remove it in the file manager"},
        {BrokenShortcutFinder::removeLinkReason, "Remove it in the file manager"},
        {UninstallPlan::needsAdminReason, "Needs admin: remove it in the file manager"},
        {SafetyPolicy::needsAdminReason, "Needs admin: remove it in the file manager"},
        {UninstallPlan::notRemovableReason, "Remove the app in the file manager first"},
        {Trasher::movedButNotJournaled,
         "Moved to the Trash, but the journal could not be written. Put it back from the Trash in the file manager."},
        {SafetyPolicy::restrictedReason, "Protected by the system"},
        {SafetyPolicy::notAnAppBundleReason, "Not an app bundle (remove it in the file manager)"},
        {SafetyPolicy::systemAppDataReason, "Protected: system app data"},
        {UninstallPlan::systemAppReason, "System app"},
        {Texts::systemAppsSection, "System apps"},
        {Texts::uncheckedProcessesLine,
         "Pellum could not check %1 system processes for open files; the system does not let Pellum read them."},
        {Texts::onboardingPromise,
         "Pellum reads your disk on this computer and never uploads anything. Deletions go to the Trash."},
        {Texts::privacyExplanation, "Pellum never uploads anything. The journal stays on this computer."},
        {Texts::heroAvailable, "Available"},
        {Texts::rowReserved, "Reserved by the file system"},
        {Texts::rowReservedNote, "Only the administrator can use this space."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.reads);
}

// A text is filled in one pass: a file name that holds a mark is shown as it is, and a mark
// without its argument stays.
TEST(Texts, FilledTakesEachArgumentAsItIs)
{
    // In the first row, filling one mark after another would put "50%2 off.pdf" in and then
    // replace the %2 inside it, giving "50Gone off.pdf". The third row passes one argument, so %2
    // stays. In the fourth, a percent sign with no digit after it is plain text, and a byte that
    // is not UTF-8 passes through. The last shows that the number picks the argument, not the
    // mark's place in the text.
    const std::pair<std::string, std::string_view> cases[] = {
        {Texts::filled(Texts::putBackEntryFailed, {"50%2 off.pdf", "Gone"}), "Could not put back 50%2 off.pdf: Gone"},
        {Texts::filled(Texts::putBackNoted, {"Put back: %1", "%2"}), "Put back: %1 (%2)"},
        {Texts::filled(Texts::putBackSomeFailed, {"Put back 2 items"}),
         "Put back 2 items; %2 could not be put back (see the journal)"},
        {Texts::filled("100% of %1, %", {"a\xff"}), "100% of a\xff, %"},
        {Texts::filled("%2 before %1", {"one", "two"}), "two before one"},
    };
    for (const auto& [made, reads] : cases) EXPECT_EQ(made, reads);
}

} // namespace
