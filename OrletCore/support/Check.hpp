#pragma once

// The one check for programming errors (a bad node index, a broken precondition). It is always
// on, in every build: it prints what failed and where, then stops the process.

namespace OrletCore::detail {
[[noreturn]] void checkFailed(const char* expression, const char* message, const char* file, int line);
}

#define ORLET_CHECK(condition, message)                                                    \
    do {                                                                                   \
        if (!(condition)) [[unlikely]]                                                     \
            ::OrletCore::detail::checkFailed(#condition, (message), __FILE__, __LINE__);   \
    } while (false)
