#pragma once

#include <atomic>

namespace OrletCore {

// The cancel flag of one scan, duplicate search or trash session. The application sets it when the
// user cancels; the work polls it and stops at its next check. It only ever goes from false to
// true. One object is shared by the application and the work it cancels.
class ScanCancellation {
public:
    ScanCancellation() = default;
    ScanCancellation(const ScanCancellation&) = delete;
    ScanCancellation& operator=(const ScanCancellation&) = delete;

    void cancel() { flag_.store(true, std::memory_order_release); }
    bool isCancelled() const { return flag_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> flag_{false};
};

} // namespace OrletCore
