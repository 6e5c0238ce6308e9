#pragma once

#include <optional>

namespace OrletCore::platform {

// Turns the requests to end the process (SIGTERM, SIGINT) into a descriptor an event loop can
// watch, so the program can quit as if the user had chosen Quit.
namespace TerminationSignals {

// Installs the handlers once and answers the descriptor that becomes readable at each request;
// nothing when the handlers could not be installed.
std::optional<int> watch();

// Reads away the pending requests, so the descriptor waits again.
void drain(int descriptor);

} // namespace TerminationSignals
} // namespace OrletCore::platform
