// Outage notifications through the real D-Bus client to a fake notification
// service on a private bus that the test starts and points
// DBUS_SESSION_BUS_ADDRESS at; never the desktop's own bus. Needs no root;
// skips without dbus-daemon.

#include "fakes.h"
#include "journal/outage_notifier.h"
#include "platform/linux/dbus_desktop_notifications.h"
#include "presentation/language.h"
#include "private_bus.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using namespace quovex;

class DesktopNotificationsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void outageTold_data();
    void outageTold();

private:
    std::unique_ptr<testing::PrivateBus> bus_;
};

void DesktopNotificationsTest::initTestCase()
{
    bus_ = std::make_unique<testing::PrivateBus>();
    if (bus_->address().isEmpty())
        QSKIP(qPrintable(bus_->error));
    // Read by Qt at the first use of the session bus, which is below.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());
}

void DesktopNotificationsTest::outageTold_data()
{
    QTest::addColumn<QString>("kind"); // of the fake service; empty: none on the bus
    QTest::addColumn<bool>("available");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("trayMessages");

    const QString start
        = QStringLiteral("app=Quovex replaces=0 icon=io.brightfold.Quovex urgency=1 "
                         "summary=Local network lost "
                         "body=Your router does not answer.");
    const QString end = QStringLiteral("app=Quovex replaces=%1 icon=io.brightfold.Quovex urgency=1 "
                                       "summary=Connection back body=The outage lasted 1 min 5 s.");
    QTest::newRow("service answers: the end replaces the start's id")
        << "answer" << true << QStringList{start, end.arg(7)} << 0;
    QTest::newRow("service refuses: tray icon's message for both")
        << "fail" << true << QStringList{start, end.arg(0)} << 2;
    QTest::newRow("service never answers: the call times out, tray icon's message")
        << "hold" << true << QStringList{start, end.arg(0)} << 2;
    QTest::newRow("no service on the bus: tray icon's message, nothing waits")
        << "" << false << QStringList() << 2;
}

void DesktopNotificationsTest::outageTold()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);
    QTemporaryDir folder;
    const QString file = folder.path() + QStringLiteral("/calls");
    QProcess service;
    if (!kind.isEmpty()) {
        service.start(QCoreApplication::applicationDirPath()
                          + QStringLiteral("/fake_notifications"),
                      {bus_->address(), file, kind});
        QVERIFY(service.waitForStarted(10000) && service.waitForReadyRead(20000));
        QCOMPARE(service.readLine().trimmed(), QByteArray("ready"));
    }
    auto stopService = qScopeGuard([&service] {
        service.terminate();
        service.waitForFinished(5000);
    });

    platform::DbusDesktopNotifications dbus(QStringLiteral("io.brightfold.Quovex"), 500);
    QTEST(dbus.available(), "available");

    testing::FakeClock clock;
    presentation::Language language(QStringLiteral("English"));
    QStringList tray;
    journal::OutageNotifierHooks hooks;
    hooks.delaySeconds = [] { return 10; };
    hooks.text = [&language](const QString &key) { return language.text(key); };
    hooks.trayIconOn = [] { return true; };
    hooks.trayMessage = [&tray](const QString &title, const QString &) { tray << title; };
    journal::OutageNotifier notifier(&dbus, clock, std::move(hooks));

    journal::Outage outage;
    outage.startMs = 1'700'000'000'000;
    outage.scope = journal::OutageScope::Local;
    notifier.onOutageStarted(outage);
    clock.advance(10'000);
    notifier.check();
    // Ends before the start's answer may be back: the end still waits for its id.
    outage.endMs = outage.startMs + 65'000;
    notifier.onOutageEnded(outage);

    QFETCH(int, trayMessages);
    QTRY_COMPARE_WITH_TIMEOUT(testing::recordedCalls(file).size() + tray.size(), expected.size() + trayMessages,
                              20000);
    QCOMPARE(testing::recordedCalls(file), expected);
    QCOMPARE(tray.size(), trayMessages);
}

QTEST_GUILESS_MAIN(DesktopNotificationsTest)
#include "desktop_notifications_itest.moc"
