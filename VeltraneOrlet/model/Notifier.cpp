/*
 * Sends low-disk messages to the notification service over the session bus and falls back to a
 * badge. `post` builds the notification and one callback, `show` sends it, and the reply ends in
 * that callback, which sets the badge on failure and then calls `done`. Sending does not wait, so
 * the callback may run after `post` has returned; it therefore holds its own copies and not the
 * `Notifier`.
 */
#include "VeltraneOrlet/model/Notifier.hpp"

#include "VeltraneOrlet/model/Texts.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <charconv>
#include <memory>

namespace VeltraneOrlet {
namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* objectPath = "/org/freedesktop/Notifications";
constexpr const char* interface = "org.freedesktop.Notifications";
// How long a call to the service may take before it counts as not answered.
constexpr int callTimeoutMilliseconds = 10'000;

QString text(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Sends `call` without waiting and tells `answer` whether a reply came, on the main thread.
void callAsync(const QDBusMessage& call, const Notifier::Answer& answer)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus there is no reply to wait for, so the answer is given inside this call.
    if (!bus.isConnected()) {
        answer(false);
        return;
    }
    // The watcher has no parent, so the handler below has to delete it. A call that times out
    // finishes too, as an error, so `answer` is still called.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [answer](QDBusPendingCallWatcher* done) {
        const bool answered = !done->isError();
        // Deferred, because the watcher is still emitting `finished` while this handler runs.
        done->deleteLater();
        answer(answered);
    });
}

} // namespace

Notifier::Operations Notifier::Operations::live()
{
    Operations operations;
    operations.askService = [](Answer answered) {
        callAsync(QDBusMessage::createMethodCall(service, objectPath, interface, QStringLiteral("GetServerInformation")),
                  answered);
    };
    operations.show = [](const Notification& notification, Answer shown) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interface, QStringLiteral("Notify"));
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("veltrane-pellum"));
        hints.insert(QStringLiteral("x-veltrane-pellum-request"), text(notification.requestID));
        // The arguments must keep the order and the D-Bus types of `Notify`. The casts to quint32
        // and qint32 fix the signature; a plain int would go out as a signed number where an
        // unsigned one is expected.
        call << QString::fromUtf8(Texts::appName) // application name
             << quint32(0)                        // replaces no earlier notification
             << QString()                         // no icon
             << text(notification.title) << text(notification.body)
             << QStringList()                     // no actions
             << hints
             << qint32(-1);                       // the service's own timeout
        callAsync(call, shown);
    };
    return operations;
}

Notifier::Notifier(Operations operations) : operations_(std::move(operations)) {}

void Notifier::requestPermission(Answer answer) const
{
    if (!operations_.askService) {
        answer(false);
        return;
    }
    operations_.askService(std::move(answer));
}

void Notifier::post(const OrletCore::LowDiskAlert::Message& message, std::chrono::system_clock::time_point now,
                    std::function<void()> done) const
{
    const Notification notification{message.title, message.body, requestID(now)};
    Answer shown = [setBadge = operations_.setBadge, done = std::move(done)](bool taken) {
        if (!taken && setBadge) setBadge(badge);
        if (done) done();
    };
    if (!operations_.show) {
        shown(false);
        return;
    }
    operations_.show(notification, std::move(shown));
}

std::string Notifier::requestID(std::chrono::system_clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    char digits[64];
    // Without a precision, the shortest digits that read back as the same double are written, with
    // no exponent: 1700000000.25 stays "1700000000.25", while a whole 1700000000 has no point and
    // gets ".0" below.
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed);
    std::string number = error == std::errc() ? std::string(digits, end) : std::string("0");
    if (number.find('.') == std::string::npos) number += ".0"; // the fraction is always written
    return "lowDisk-" + number;
}

} // namespace VeltraneOrlet
