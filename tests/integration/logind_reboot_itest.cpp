// The restart request through a fake logind on a private bus that the test
// starts and points DBUS_SYSTEM_BUS_ADDRESS at; never the machine's own bus.
// Needs no root; skips without dbus-daemon.

#include "core/restart_step.h"
#include "display_fixture.h"
#include "platform/linux/logind_reboot.h"
#include "private_bus.h"
#include "state_builder.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quovex;

class LogindRebootTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void requestAndRetry_data();
    void requestAndRetry();

private:
    std::unique_ptr<testing::PrivateBus> bus_;
};

void LogindRebootTest::initTestCase()
{
    bus_ = std::make_unique<testing::PrivateBus>();
    if (bus_->address().isEmpty())
        QSKIP(qPrintable(bus_->error));
    // Read by Qt at the first use of the system bus, which is below.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus_->address().toUtf8());
}

void LogindRebootTest::requestAndRetry_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("refused: this restart is cancelled") << "refuse";
    QTest::newRow("unanswered, never sent twice") << "hold";
    QTest::newRow("accepted but still running: sent again a minute later") << "accept";
}

void LogindRebootTest::requestAndRetry()
{
    QFETCH(QString, kind);
    QTemporaryDir folder;
    const QString file = folder.path() + QStringLiteral("/calls");
    QVERIFY(bus_->startLogind(QCoreApplication::applicationDirPath(), file, kind));

    testing::MonitorFixture f;
    platform::LogindReboot logind;
    core::RestartStep n(f.m, &logind);
    n.retryMs = 60000;
    f.m.settings().expertMode = f.m.settings().restartEnabled = true;
    testing::StateBuilder::setRestartState(n, core::RestartState::Restarting);
    testing::StateBuilder::offline(f.m);
    auto cycles = [&](int count, uint32_t ms) {
        for (int i = 0; i < count; ++i) {
            f.clock.advance(ms);
            n.step(core::Transition::StayedOffline);
            QTest::qWait(50);
        }
    };
    cycles(1, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(testing::recordedCalls(file), QStringList{"Reboot interactive=true"}, 20000);
    if (kind != QLatin1String("hold"))
        QTRY_VERIFY_WITH_TIMEOUT(!n.requestPending(), 20000);
    cycles(10, 1000);
    QCOMPARE(testing::recordedCalls(file).size(), 1);
    cycles(1, 60000);
    if (kind == QLatin1String("hold")) {
        QVERIFY(n.requestPending());
        QCOMPARE(testing::recordedCalls(file).size(), 1);
    } else if (kind == QLatin1String("refuse")) {
        QCOMPARE(n.state(), core::RestartState::Off);
        QTest::qWait(500);
        QCOMPARE(testing::recordedCalls(file).size(), 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(testing::recordedCalls(file).size(), 2, 20000);
    }
    bus_->stopLogind();
}

QTEST_GUILESS_MAIN(LogindRebootTest)
#include "logind_reboot_itest.moc"
