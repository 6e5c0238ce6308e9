#pragma once

namespace OrletCore::platform {

// Makes a write past the process's file-size limit (RLIMIT_FSIZE) fail with EFBIG instead of
// ending the process with SIGXFSZ, so that the journal store can cut a refused line back. Called
// once, first thing, by the program's entry; the setting is inherited by child processes.
void ignoreFileSizeLimitSignal();

} // namespace OrletCore::platform
