/*
 * Plays the desktop's settings portal on the session bus, over a connection of its own. The
 * constructor sets the colour scheme before it exports the settings object, and both kinds of read
 * end in the same look-up, which knows that one setting. Tests change the scheme through the
 * settings object and send the change signal separately.
 */
#include "tests/VeltraneOrlet/support/FakePortal.hpp"

#include <QDBusMessage>

namespace VeltraneOrletTest {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");

} // namespace

std::optional<QVariant> OlderPortalSettings::lookUp(const QString& space, const QString& key)
{
    if (space == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme") && colorScheme)
        return colorScheme;
    // The error goes out here as the reply to the current D-Bus call, so the empty variant that
    // the callers then return is not sent.
    sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
    return std::nullopt;
}

QDBusVariant OlderPortalSettings::Read(const QString& space, const QString& key)
{
    ++readCalls;
    const std::optional<QVariant> value = lookUp(space, key);
    // Two wraps: a stored 1 leaves as a variant holding a variant holding 1, where ReadOne has one
    // wrap.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(value.value_or(QVariant()))));
}

QDBusVariant PortalSettings::ReadOne(const QString& space, const QString& key)
{
    ++readOneCalls;
    return QDBusVariant(lookUp(space, key).value_or(QVariant()));
}

FakePortal::FakePortal(Age age, std::optional<QVariant> colorScheme)
    : connectionName_(QStringLiteral("fake-portal-%1").arg(quintptr(this))),
      bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)),
      settings_(age == Age::current ? std::make_unique<PortalSettings>() : std::make_unique<OlderPortalSettings>())
{
    settings_->colorScheme = std::move(colorScheme);
    // The object is registered before the name, so a client that sees the name finds the object
    // behind it.
    up_ = bus_.isConnected() && bus_.registerObject(portalPath, settings_.get(), QDBusConnection::ExportAllSlots) &&
          bus_.registerService(portalService);
}

FakePortal::~FakePortal()
{
    // The name goes before the connection, so that the next portal can take it at once.
    bus_.unregisterService(portalService);
    bus_.unregisterObject(portalPath);
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool FakePortal::announce(const QString& space, const QString& key, const QVariant& value) const
{
    QDBusMessage signal =
        QDBusMessage::createSignal(portalPath, QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    signal << space << key << QVariant::fromValue(QDBusVariant(value));
    return bus_.send(signal);
}

} // namespace VeltraneOrletTest
