#pragma once

#include "OrletCore/lowdisk/LowDiskAlert.hpp"

#include <chrono>
#include <functional>
#include <string>

namespace VeltraneOrlet {

// One notification as the desktop's notification service receives it.
struct Notification {
    std::string title;
    std::string body;
    std::string requestID; // "lowDisk-" and the seconds since 1970, with their fraction

    friend bool operator==(const Notification&, const Notification&) = default;
};

// Tells the user that disk space is low: through the desktop's notification service, or, when the
// service does not take it, with a "!" mark on the application's tray icon instead.
class Notifier {
public:
    // Called once on the main thread, later or at once.
    using Answer = std::function<void(bool)>;

    struct Operations {
        // Whether the notification service answers.
        std::function<void(Answer answered)> askService;
        // Hands a notification to the service; `shown` tells whether the service took it.
        std::function<void(const Notification& notification, Answer shown)> show;
        // Marks the application's icon with a short label, standing in for a badge. Empty until
        // the windowed application fills it in.
        std::function<void(const std::string& label)> setBadge;

        // The session bus's org.freedesktop.Notifications; no badge.
        static Operations live();
    };

    static constexpr const char* badge = "!";

    explicit Notifier(Operations operations);

    // Whether notifications may be shown: the service answers. An operation left empty answers
    // false.
    void requestPermission(Answer answer) const;

    // Shows the message, posted at `now`, or sets the badge when the service does not take it;
    // `done` follows either way. Nothing is retried.
    void post(const OrletCore::LowDiskAlert::Message& message, std::chrono::system_clock::time_point now,
              std::function<void()> done) const;

    // The request identifier of a notification posted at `now`.
    static std::string requestID(std::chrono::system_clock::time_point now);

private:
    Operations operations_;
};

} // namespace VeltraneOrlet
