#include "VeltraneOrlet/model/DesktopAppearance.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace VeltraneOrlet {
namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString objectPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString settingsNamespace = QStringLiteral("org.freedesktop.appearance");
const QString settingKey = QStringLiteral("color-scheme");
// A portal that is being started may take this long to answer; the windows do not wait for it.
constexpr int callTimeoutMilliseconds = 10'000;

// The preference in a value the portal sent: an unsigned number inside one variant (two from
// the older `Read`); anything else is no preference.
ColorScheme schemeOf(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.metaType() != QMetaType::fromType<uint>()) return ColorScheme::noPreference;
    switch (value.toUInt()) {
    case uint(ColorScheme::preferDark): return ColorScheme::preferDark;
    case uint(ColorScheme::preferLight): return ColorScheme::preferLight;
    default: return ColorScheme::noPreference;
    }
}

// Asks the portal for the setting with `method`. A portal older than `ReadOne` does not know it,
// and is asked again with `Read`.
void ask(QDBusConnection bus, const QString& method, const DesktopAppearance::Answer& answer)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interface, method);
    call << settingsNamespace << settingKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [bus, method, answer](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         const QDBusMessage reply = done->reply();
                         if (reply.type() != QDBusMessage::ReplyMessage) {
                             if (method == QLatin1String("ReadOne") &&
                                 reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
                                 ask(bus, QStringLiteral("Read"), answer);
                                 return;
                             }
                             answer(ColorScheme::noPreference);
                             return;
                         }
                         const QVariantList arguments = reply.arguments();
                         answer(arguments.isEmpty() ? ColorScheme::noPreference : schemeOf(arguments.constFirst()));
                     });
}

// Receives the portal's announcements and passes on the preference they carry: the latest one,
// once per turn of the event loop however many came in it, so a flood of them costs one look at
// the windows per turn and leaves the loop free for everything else.
class SettingRelay final : public QObject {
    Q_OBJECT

public:
    SettingRelay(DesktopAppearance::Answer changed, QObject* context) : QObject(context), changed_(std::move(changed)) {}

public slots:
    void settingChanged(const QString& space, const QString& key, const QDBusVariant& value)
    {
        if (space != settingsNamespace || key != settingKey) return;
        const bool scheduled = latest_.has_value();
        latest_ = schemeOf(value.variant());
        // Queued: it runs once the announcements that arrived with this one have all been read.
        if (!scheduled) QMetaObject::invokeMethod(this, &SettingRelay::passOn, Qt::QueuedConnection);
    }

private:
    void passOn()
    {
        if (const std::optional<ColorScheme> scheme = std::exchange(latest_, std::nullopt)) changed_(*scheme);
    }

    DesktopAppearance::Answer changed_;
    std::optional<ColorScheme> latest_; // announced and not yet passed on
};

} // namespace

DesktopAppearance DesktopAppearance::live()
{
    DesktopAppearance appearance;
    appearance.read = [](Answer answer) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            answer(ColorScheme::noPreference);
            return;
        }
        ask(bus, QStringLiteral("ReadOne"), answer);
    };
    appearance.watch = [](QObject* context, Answer changed) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        // Only the portal's own announcements of this one setting reach the relay; it goes with
        // its context, and the bus forgets it then.
        auto* relay = new SettingRelay(std::move(changed), context);
        // The bus finds the slot's argument types by name, and knows the variant's name only once
        // it is registered: until something has read a variant, the connection would fail.
        qRegisterMetaType<QDBusVariant>();
        bus.connect(service, objectPath, interface, QStringLiteral("SettingChanged"),
                    QStringList{settingsNamespace, settingKey}, QStringLiteral("ssv"), relay,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
    };
    return appearance;
}

} // namespace VeltraneOrlet

#include "DesktopAppearance.moc"
