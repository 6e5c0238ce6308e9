// The live notifier against a notification service of our own on a private session bus. CTest
// runs this under dbus-run-session with ORLET_PRIVATE_BUS set; anywhere else it is skipped, so it
// never registers a service on the user's own bus.

#include "VeltraneOrlet/model/Notifier.hpp"

#include "tests/VeltraneOrlet/support/FakeEnvironment.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The starting values of `replaces` and `timeout` differ from the 0 and -1 the test expects, so a
// value that was never filled in cannot pass for a received one.
struct Received {
    QString application, summary, body, icon;
    uint replaces = 1;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

// org.freedesktop.Notifications, answering the calls the notifier makes.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    std::vector<Received> received;

public slots:
    // Qt derives the D-Bus signature from the parameter types, so their order and types are part
    // of the protocol: a changed type would make the method a different one to callers. The id
    // returned is the number of notifications so far, which makes the first one 1 and never 0.
    uint Notify(const QString& application, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        received.push_back({application, summary, body, icon, replaces, actions, hints, timeout});
        return static_cast<uint>(received.size());
    }
    // Qt sends the return value first and then each non-const reference as a further output, so
    // the caller receives four strings: name, vendor, version and specification version.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("Veltrane tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake-notifications");
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

// `permission` stays empty until an answer comes, which keeps "not answered yet" apart from
// "refused". The callbacks share ownership of this object, so one that runs after a wait has given
// up still writes to living memory.
struct Outcome {
    std::optional<bool> permission;
    bool posted = false;
    std::vector<std::string> badges;
};

// Only the badge is replaced by a recorder. Asking and showing keep their live operations and go
// over the bus.
VeltraneOrlet::Notifier liveNotifier(const std::shared_ptr<Outcome>& outcome)
{
    VeltraneOrlet::Notifier::Operations operations = VeltraneOrlet::Notifier::Operations::live();
    operations.setBadge = [outcome](const std::string& label) { outcome->badges.push_back(label); };
    return VeltraneOrlet::Notifier(std::move(operations));
}

// Returns nothing because gtest's ASSERT macros need a void function. A failed ASSERT leaves only
// this helper, and the calling test goes on to its own checks.
void askAndPost(const VeltraneOrlet::Notifier& notifier, const std::shared_ptr<Outcome>& outcome)
{
    notifier.requestPermission([outcome](bool allowed) { outcome->permission = allowed; });
    // The wait has to process events: the fake service lives on this same thread and can answer
    // only while they run. The answer is in before anything is posted.
    ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] { return outcome->permission.has_value(); }));
    const OrletCore::LowDiskAlert::Message message{"Disk space is low",
                                                   "4.0 GB free. Open Veltrane Pellum to see where the space went."};
    // 1'800'000'000'500 ms is 1800000000.5 s, the number that comes back in the request hint as
    // "lowDisk-1800000000.5". The half second shows that fractions are kept.
    const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'800'000'000'500));
    notifier.post(message, at, [outcome] { outcome->posted = true; });
    ASSERT_TRUE(VeltraneOrletTest::waitUntil([&] { return outcome->posted; }));
}

TEST(NotifierOnAPrivateBus, TheServiceReceivesTheNotificationAndItsAbsenceBadges)
{
    if (std::getenv("ORLET_PRIVATE_BUS") == nullptr) GTEST_SKIP() << "runs only on the tests' private session bus";

    // A connection under its own name, which has to be closed by that same name at the end of the
    // test.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-service"));
    ASSERT_TRUE(bus.isConnected());
    FakeNotifications service;
    // The object is in place before the service name is claimed, so a caller that sees the name
    // also finds something to answer it.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    const auto shown = std::make_shared<Outcome>();
    askAndPost(liveNotifier(shown), shown);
    EXPECT_EQ(shown->permission, true);
    // This must stop the test on failure, since the next line reads element 0.
    ASSERT_EQ(service.received.size(), 1u);
    const Received& got = service.received[0];
    EXPECT_EQ(got.application, QStringLiteral("Veltrane Pellum"));
    EXPECT_EQ(got.summary, QStringLiteral("Disk space is low"));
    EXPECT_EQ(got.body, QStringLiteral("4.0 GB free. Open Veltrane Pellum to see where the space went."));
    EXPECT_EQ(got.replaces, 0u);
    EXPECT_TRUE(got.icon.isEmpty());
    EXPECT_TRUE(got.actions.isEmpty());
    EXPECT_EQ(got.timeout, -1);
    EXPECT_EQ(got.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("veltrane-pellum"));
    EXPECT_EQ(got.hints.value(QStringLiteral("x-veltrane-pellum-request")).toString(),
              QStringLiteral("lowDisk-1800000000.5"));
    EXPECT_TRUE(shown->badges.empty());

    // Without the service nothing answers: no permission, and the badge stands in.
    ASSERT_TRUE(bus.unregisterService(QStringLiteral("org.freedesktop.Notifications")));
    // A fresh outcome, so the first round's answers cannot satisfy the second round's waits. Only
    // the name is gone from the bus; the service object still exists, and its count staying at 1
    // shows that no second call reached it.
    const auto missing = std::make_shared<Outcome>();
    askAndPost(liveNotifier(missing), missing);
    EXPECT_EQ(missing->permission, false);
    EXPECT_EQ(missing->badges, std::vector<std::string>{"!"});
    EXPECT_EQ(service.received.size(), 1u);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-service"));
}

} // namespace

#include "NotifierBusTest.moc"
