// The restart request through a fake logind on a private bus that the test
// starts and points DBUS_SYSTEM_BUS_ADDRESS at; never the machine's own bus.
// Needs no root; skips without dbus-daemon.

#include "core/restart_step.h"
#include "display_fixture.h"
#include "platform/linux/logind_reboot.h"
#include "private_bus.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quovex;

namespace {

QStringList aufrufe(const QString &datei)
{
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class LogindRebootTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void anfrageUndWiederholung_data();
    void anfrageUndWiederholung();

private:
    std::unique_ptr<testing::PrivateBus> bus_;
};

void LogindRebootTest::initTestCase()
{
    bus_ = std::make_unique<testing::PrivateBus>();
    if (bus_->address().isEmpty())
        QSKIP(qPrintable(bus_->fehler));
    // Read by Qt at the first use of the system bus, which is below.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus_->address().toUtf8());
}

void LogindRebootTest::anfrageUndWiederholung_data()
{
    QTest::addColumn<QString>("art");
    QTest::newRow("refused: this restart is cancelled") << "refuse";
    QTest::newRow("unanswered, never sent twice") << "hold";
    QTest::newRow("accepted but still running: sent again a minute later") << "accept";
}

void LogindRebootTest::anfrageUndWiederholung()
{
    QFETCH(QString, art);
    QTemporaryDir ordner;
    const QString datei = ordner.path() + QStringLiteral("/calls");
    QVERIFY(bus_->logindStarten(QCoreApplication::applicationDirPath(), datei, art));

    testing::MonitorFixture f;
    platform::LogindReboot logind;
    core::Neustart n(f.m, &logind);
    n.wiederholungMs = 60000;
    f.m.cfg.expertenmodus_b = f.m.cfg.restart_b = true;
    f.m.neustart_status_i = 6;
    f.m.pc_ist_offline_b = true;
    auto zyklen = [&](int anzahl, uint32_t ms) {
        for (int i = 0; i < anzahl; ++i) {
            f.clock.advance(ms);
            n.schritt();
            QTest::qWait(50);
        }
    };
    zyklen(1, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(aufrufe(datei), QStringList{"Reboot interactive=true"}, 20000);
    if (art != QLatin1String("hold"))
        QTRY_VERIFY_WITH_TIMEOUT(!n.anfrageOffen(), 20000);
    zyklen(10, 1000);
    QCOMPARE(aufrufe(datei).size(), 1);
    zyklen(1, 60000);
    if (art == QLatin1String("hold")) {
        QVERIFY(n.anfrageOffen());
        QCOMPARE(aufrufe(datei).size(), 1);
    } else if (art == QLatin1String("refuse")) {
        QCOMPARE(f.m.neustart_status_i, 0);
        QTest::qWait(500);
        QCOMPARE(aufrufe(datei).size(), 1);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(aufrufe(datei).size(), 2, 20000);
    }
    bus_->logindBeenden();
}

QTEST_GUILESS_MAIN(LogindRebootTest)
#include "logind_reboot_itest.moc"
