// Which trace lines reach the diagnostics list, by channel and switch.

#include "diagnostics/trace.h"

#include <QTest>

using quovex::diagnostics::Channel;
using quovex::diagnostics::TraceRouter;
// Sends trace lines through the shared TraceRouter and compares what reaches an attached callback
// with what the channel and its switch let pass. The router is a single instance, so each test
// attaches a callback to its own local list and cleanup() detaches it. Declaring the metatype lets
// Channel be a column type in the data table.
Q_DECLARE_METATYPE(quovex::diagnostics::Channel)

class TraceTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each data row too, even when a failed comparison leaves the test early. The
    // callback refers to a local list that is gone by then, and the next attach must start with
    // fresh switches: a ping switch left on would fail the later Ping rows.
    void cleanup() { TraceRouter::instance().detach(); }

    void routing_data()
    {
        QTest::addColumn<Channel>("channel");
        QTest::addColumn<QString>("switchOn"); // switch name the test turns on, or empty
        QTest::addColumn<bool>("shown");

        QTest::newRow("no channel is always shown") << Channel::None << "" << true;
        QTest::newRow("switch off hides the line") << Channel::Ping << "" << false;
        QTest::newRow("switch on shows the line") << Channel::Ping << "ping" << true;
        QTest::newRow("switch names are case-sensitive") << Channel::Ping << "Ping" << false;
        QTest::newRow("another channel's switch") << Channel::Ping << "ping_debug" << false;
        QTest::newRow("public address channel on at start") << Channel::PublicAddress << "" << true;
        QTest::newRow("address extraction channel on at start")
            << Channel::PublicAddressDetail << "" << true;
        QTest::newRow("last channel of the table")
            << Channel::RouteTraceDetail << "tracert_debug" << true;
    }

    void routing()
    {
        QFETCH(Channel, channel);
        QFETCH(QString, switchOn);
        QFETCH(bool, shown);

        QStringList lines;
        auto &router = TraceRouter::instance();
        router.attach([&](const QString &line) { lines << line; });
        // An empty name leaves the switches in their starting state, which the "on at start" rows
        // rely on.
        if (!switchOn.isEmpty())
            router.setSwitch(quovex::diagnostics::channelIndex(switchOn), true);
        trace(QStringLiteral("a line"), channel);
        QCOMPARE(lines.size(), shown ? 1 : 0);
    }

    void nothingWithoutWindowAndFreshSwitchesOnReopen()
    {
        auto &router = TraceRouter::instance();
        QStringList lines;
        trace(QStringLiteral("lost"), Channel::None); // no window yet
        router.attach([&](const QString &line) { lines << line; });
        QVERIFY(lines.isEmpty());
        router.setSwitch(quovex::diagnostics::channelIndex(QStringLiteral("ping")), true);
        router.detach();
        router.attach([&](const QString &line) { lines << line; });
        trace(QStringLiteral("after reopening"), Channel::Ping);
        trace(QString(), Channel::None);
        // The single entry also proves that "lost" was not kept for the later window and that
        // reopening turned ping off again.
        QCOMPARE(lines, QStringList{QString()}); // an empty message is an empty line
        QCOMPARE(int(quovex::diagnostics::kChannels.size()), 27);
    }

    void namesFollowTheChannels()
    {
        using quovex::diagnostics::channelName;
        QCOMPARE(channelName(Channel::AllCalls), QStringLiteral("alle_Proceduraufrufe"));
        QCOMPARE(channelName(Channel::MergeIntoHistory),
                 QStringLiteral("Einordnung_pingwertc_in_pingwertea"));
        QCOMPARE(channelName(Channel::PublicAddressDetail), QStringLiteral("debug_wanip"));
        QCOMPARE(channelName(Channel::None), QString());
        // A name's index must equal its enum value, so the name table and Channel have to keep the
        // same order.
        QCOMPARE(quovex::diagnostics::channelIndex(QStringLiteral("tracert")),
                 int(Channel::RouteTrace));
    }
};

QTEST_GUILESS_MAIN(TraceTest)
#include "trace_test.moc"
