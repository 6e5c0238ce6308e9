#include "OrletCore/safety/DescriptorFolder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using namespace OrletCore;

// A descriptor folder whose numbers change while it is read, as a script of its listings (the
// numbers listed, and how many descriptors were open as each began) and of what each pass over
// a listing found: the files it read, and whether one of the listed descriptors could not be read
// or had vanished. A folder not read whole is read again later only where its descriptors kept
// changing, not where a read was refused or cut short.
TEST(DescriptorFolder, AListingIsTakenOnlyOnceItHoldsStill)
{
    using Listing = DescriptorFolder::Listing;
    using Pass = DescriptorFolder::Pass;
    using Files = std::vector<VnodeRef>;
    const VnodeRef kept{"/kept", {1, 10}}, moving{"/moving", {1, 20}};
    const Pass clean{Files{kept}}, cleanWithMover{Files{kept, moving}}, gone{Files{kept}, false, true},
        unreadable{Files{kept}, true};
    enum class Ends { whole, changing, cutShort };
    struct Case {
        const char* name;
        std::vector<std::optional<Listing>> listings;
        std::vector<Pass> passes; // one per listing read
        Files files;              // found open
        Ends ends;
        std::uint64_t waiting = 0; // the table's threads waiting in a call that takes a descriptor
    };
    const std::vector<std::optional<Listing>> still(5, Listing{{3, 5}});
    const Case cases[] = {
        {"nothing vanished: the first listing", {Listing{{3}}}, {clean}, {kept}, Ends::whole},
        {"nothing vanished, and the kernel counted as many", {Listing{{3}, 1}}, {clean}, {kept}, Ends::whole},
        {"closed for good: listed again without it, twice alike", {Listing{{3, 5}}, Listing{{3}}, Listing{{3}}},
         {gone, clean}, {kept}, Ends::whole},
        // The file moved from 5 to a number already listed, and the next listing, taken while it
        // moved on, missed it: that listing lists nothing new, but the one after differs.
        {"moved where a listing missed it", {Listing{{3, 5}}, Listing{{3}}, Listing{{3, 6}}, Listing{{3, 6}}},
         {gone, clean, cleanWithMover}, {kept, moving}, Ends::whole},
        // Two were open, one listed: the other moved past the listing without vanishing from it.
        // The complete listing after it counts once confirmed.
        {"a listing that lists fewer than were open, then all", {Listing{{3}, 2}, Listing{{3, 6}, 2}, Listing{{3, 6}, 2}},
         {clean, cleanWithMover}, {kept, moving}, Ends::whole},
        {"a complete listing after an incomplete one, confirmed only by a complete one",
         {Listing{{3}, 2}, Listing{{3, 6}, 2}, Listing{{3, 6}, 3}, Listing{{3, 6, 7}, 3}, Listing{{3, 6, 7}, 3}},
         {clean, cleanWithMover, cleanWithMover}, {kept, moving}, Ends::whole},
        // A descriptor being opened (a process blocked opening a FIFO or in an accept) is counted
        // but not listed, and stays so while the call waits.
        {"twice the same descriptors with the same number open, a call taking the missing one",
         {Listing{{3}, 2}, Listing{{3}, 2}}, {clean}, {kept}, Ends::whole, 1},
        {"two missing twice, two calls taking them", {Listing{{3}, 3}, Listing{{3}, 3}}, {clean}, {kept}, Ends::whole,
         2},
        // A file moving fast through a long table can be missed by two listings alike.
        {"twice the same descriptors with the same number open, no call taking the missing one",
         {Listing{{3}, 2}, Listing{{3}, 2}}, {clean}, {kept}, Ends::changing},
        {"two missing twice, one call taking one", {Listing{{3}, 3}, Listing{{3}, 3}}, {clean}, {kept}, Ends::changing,
         1},
        {"fewer than were open, then other descriptors", {Listing{{3}, 2}, Listing{{3, 5}, 3}}, {clean}, {kept},
         Ends::changing, 1},
        {"fewer than were open, then one more open", {Listing{{3}, 2}, Listing{{3}, 3}}, {clean}, {kept}, Ends::changing,
         2},
        {"fewer than were open, and one of them vanished", {Listing{{3, 5}, 3}, Listing{{3, 5}, 3}}, {gone}, {kept},
         Ends::changing, 1},
        {"fewer than were open, and one that cannot be read", {Listing{{3}, 2}}, {unreadable}, {kept}, Ends::cutShort},
        {"a complete listing that no listing is left to confirm",
         {Listing{{3, 5}}, Listing{{3}, 2}, Listing{{3}, 2}, Listing{{3}, 2}, Listing{{3, 6}, 2}}, {gone}, {kept},
         Ends::changing},
        {"vanishing under the same numbers every time", still, {gone, gone, gone, gone}, {kept, kept, kept, kept},
         Ends::changing},
        {"never two listings alike", {Listing{{3, 5}}, Listing{{3, 6}}, Listing{{3, 7}}, Listing{{3, 8}}, Listing{{3, 9}}},
         {gone, clean, clean, clean}, {kept, kept, kept, kept}, Ends::changing},
        {"the listing cannot be read", {std::nullopt}, {}, {}, Ends::cutShort},
        {"the listing again cannot be read", {Listing{{3, 5}}, std::nullopt}, {gone}, {kept}, Ends::cutShort},
        {"a descriptor cannot be read", {Listing{{3}}}, {unreadable}, {kept}, Ends::cutShort},
    };
    for (const Case& c : cases) {
        std::size_t listed = 0, passed = 0;
        const auto found = DescriptorFolder::settled(
            [&] { return listed < c.listings.size() ? c.listings[listed++] : std::nullopt; },
            [&](const std::vector<std::uint32_t>& descriptors) {
                EXPECT_EQ(descriptors, c.listings[listed - 1]->descriptors) << c.name << ": reads the last listing";
                return passed < c.passes.size() ? c.passes[passed++] : Pass{};
            },
            [&] { return c.waiting; });
        EXPECT_EQ(found.files, c.files) << c.name;
        EXPECT_EQ(found.whole, c.ends == Ends::whole) << c.name;
        EXPECT_EQ(found.changing, c.ends == Ends::changing) << c.name;
        EXPECT_EQ(listed, c.listings.size()) << c.name << ": listings taken";
        EXPECT_EQ(passed, c.passes.size()) << c.name << ": listings read";
    }
}

} // namespace
