#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace VeltraneOrletTest {

// org.freedesktop.portal.Settings as portals before `ReadOne` have it: `Read` only, which wraps
// the value in one more variant.
class OlderPortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    std::optional<QVariant> colorScheme; // none: the portal has no such setting
    int readCalls = 0;
    int readOneCalls = 0;

public slots:
    QDBusVariant Read(const QString& space, const QString& key);

protected:
    // The value of the setting, or none after answering with the portal's "not found" error.
    std::optional<QVariant> lookUp(const QString& space, const QString& key);
};

// The same with `ReadOne`, as current portals have it.
class PortalSettings : public OlderPortalSettings {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public slots:
    QDBusVariant ReadOne(const QString& space, const QString& key);
};

// A desktop portal of the test's own on the tests' private session bus, on a connection of its
// own: it owns the portal's name while it lives.
class FakePortal {
public:
    enum class Age { current, older };

    explicit FakePortal(Age age = Age::current, std::optional<QVariant> colorScheme = std::nullopt);
    ~FakePortal();
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    // Whether the portal is on the bus under its name.
    bool isUp() const { return up_; }
    OlderPortalSettings& settings() { return *settings_; }

    // Sends the portal's SettingChanged signal.
    bool announce(const QString& space, const QString& key, const QVariant& value) const;

private:
    QString connectionName_;
    QDBusConnection bus_;
    std::unique_ptr<OlderPortalSettings> settings_;
    bool up_ = false;
};

} // namespace VeltraneOrletTest
