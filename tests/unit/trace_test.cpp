// Which trace lines reach the diagnostics list, by channel and switch.

#include "diagnostics/trace.h"

#include <QTest>

using quovex::diagnostics::Kanal;
using quovex::diagnostics::TraceRouter;
Q_DECLARE_METATYPE(quovex::diagnostics::Kanal)

class TraceTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { TraceRouter::instance().detach(); }

    void routing_data()
    {
        QTest::addColumn<Kanal>("channel");
        QTest::addColumn<QString>("switchOn"); // switch name the test turns on, or empty
        QTest::addColumn<bool>("shown");

        QTest::newRow("no channel is always shown") << Kanal::keiner << "" << true;
        QTest::newRow("switch off hides the line") << Kanal::ping << "" << false;
        QTest::newRow("switch on shows the line") << Kanal::ping << "ping" << true;
        QTest::newRow("switch names are case-sensitive") << Kanal::ping << "Ping" << false;
        QTest::newRow("another channel's switch") << Kanal::ping << "ping_debug" << false;
        QTest::newRow("public address channel on at start") << Kanal::ip_eigene_WAN_holen << "" << true;
        QTest::newRow("address extraction channel on at start") << Kanal::debug_wanip << "" << true;
        QTest::newRow("last channel of the table") << Kanal::tracert_debug << "tracert_debug" << true;
    }

    void routing()
    {
        QFETCH(Kanal, channel);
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
        debug_ausgabe(QStringLiteral("lost"), Kanal::keiner); // no window yet
        router.attach([&](const QString &line) { lines << line; });
        QVERIFY(lines.isEmpty());
        router.setSwitch(quovex::diagnostics::channelIndex(QStringLiteral("ping")), true);
        router.detach();
        router.attach([&](const QString &line) { lines << line; });
        debug_ausgabe(QStringLiteral("after reopening"), Kanal::ping);
        debug_ausgabe(QString(), Kanal::keiner);
        QCOMPARE(lines, QStringList{QString()}); // an empty message is an empty line
        QCOMPARE(int(quovex::diagnostics::kChannels.size()), 27);
    }

    void namesFollowTheChannels()
    {
        using quovex::diagnostics::kanalName;
        QCOMPARE(kanalName(Kanal::alle_Proceduraufrufe), QStringLiteral("alle_Proceduraufrufe"));
        QCOMPARE(kanalName(Kanal::Einordnung_pingwertc_in_pingwertea),
                 QStringLiteral("Einordnung_pingwertc_in_pingwertea"));
        QCOMPARE(kanalName(Kanal::debug_wanip), QStringLiteral("debug_wanip"));
        QCOMPARE(kanalName(Kanal::keiner), QString());
        QCOMPARE(quovex::diagnostics::channelIndex(QStringLiteral("tracert")), int(Kanal::tracert));
    }
};

QTEST_GUILESS_MAIN(TraceTest)
#include "trace_test.moc"
