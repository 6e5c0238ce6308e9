/*
 * Equality of top-level entries, on which ScanProgress's own defaulted comparison relies.
 */
#include "OrletCore/scanning/ScanProgress.hpp"

#include "OrletCore/support/Text.hpp"

namespace OrletCore {

bool operator==(const ScanProgress::TopLevel& a, const ScanProgress::TopLevel& b)
{
    // Names are compared last, only when size and kind match.
    return a.bytes == b.bytes && a.isFolder == b.isFolder && Text::canonicallyEqual(a.name, b.name);
}

} // namespace OrletCore
