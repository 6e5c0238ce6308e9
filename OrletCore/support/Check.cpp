/*
 * Prints a failed check's place, expression and message to stderr, flushes it, then aborts without
 * unwinding the stack.
 */
#include "OrletCore/support/Check.hpp"

#include <cstdio>
#include <cstdlib>

namespace OrletCore::detail {

void checkFailed(const char* expression, const char* message, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s: %s\n", file, line, expression, message);
    std::fflush(stderr);
    std::abort();
}

} // namespace OrletCore::detail
