// Which trace lines reach the diagnostics list, by channel and switch.

#include "diagnostics/trace.h"

#include <QTest>

using quovex::diagnostics::TraceRouter;

class TraceTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { TraceRouter::instance().detach(); }

    void routing_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("switchOn"); // channel whose switch the test turns on, or empty
        QTest::addColumn<bool>("shown");

        QTest::newRow("no channel is always shown") << "" << "" << true;
        QTest::newRow("switch off hides the line") << "ping" << "" << false;
        QTest::newRow("switch on shows the line") << "ping" << "ping" << true;
        QTest::newRow("channel names are case-sensitive") << "Ping" << "ping" << false;
        QTest::newRow("the switch's name is no channel") << "cb_ping" << "ping" << false;
        QTest::newRow("unknown channel is dropped") << "nonsense" << "" << false;
        QTest::newRow("public address channel on at start") << "ip_eigene_WAN_holen" << "" << true;
        QTest::newRow("address extraction channel on at start") << "debug_wanip" << "" << true;
        QTest::newRow("last channel of the table") << "tracert_debug" << "tracert_debug" << true;
    }

    void routing()
    {
        QFETCH(QString, channel);
        QFETCH(QString, switchOn);
        QFETCH(bool, shown);

        QStringList lines;
        auto &router = TraceRouter::instance();
        router.attach([&](const QString &line) { lines << line; });
        if (!switchOn.isEmpty())
            router.setSwitch(quovex::diagnostics::channelIndex(switchOn), true);
        debug_ausgabe(QStringLiteral("a line"), channel);
        QCOMPARE(lines.size(), shown ? 1 : 0);
    }

    void nothingWithoutWindowAndFreshSwitchesOnReopen()
    {
        auto &router = TraceRouter::instance();
        QStringList lines;
        debug_ausgabe(QStringLiteral("lost"), QString()); // no window yet
        router.attach([&](const QString &line) { lines << line; });
        QVERIFY(lines.isEmpty());
        router.setSwitch(quovex::diagnostics::channelIndex(QStringLiteral("ping")), true);
        router.detach();
        router.attach([&](const QString &line) { lines << line; });
        debug_ausgabe(QStringLiteral("after reopening"), QStringLiteral("ping"));
        debug_ausgabe(QString(), QString());
        QCOMPARE(lines, QStringList{QString()}); // an empty message is an empty line
        QCOMPARE(int(quovex::diagnostics::kChannels.size()), 27);
    }
};

QTEST_GUILESS_MAIN(TraceTest)
#include "trace_test.moc"
