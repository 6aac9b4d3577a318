// The diagnostics window's switches without the window: start states, what a
// reopening resets, which lines pass, and the forced results they cause.

#include "core/monitor.h"
#include "presentation/diagnostics_switches.h"
#include "monitor_fakes.h"
#include "state_builder.h"

#include <QtTest>

using namespace quovex;
using diagnostics::channelIndex;
using presentation::DiagnosticsSwitches;
using testing::StateBuilder;

namespace {

// A monitor with the window's switches attached and already opened, as the user would find them.
// switches can bind to m because the base class is built before this struct's own members.
struct Fixture : testing::MonitorWithFakes {
    DiagnosticsSwitches switches{m};
    QStringList lines;
    bool clearStoredSettingsFlag = false;

    Fixture()
    {
        // Keeps the last state the switches asked for, so a test can tell whether the store
        // removal is still ordered after the window has closed.
        switches.setClearAfterSave = [this](bool on) { clearStoredSettingsFlag = on; };
        open();
    }
    void open()
    {
        // Lines that pass the switches are added to the list, which is not emptied on a second
        // opening. Whatever is in it has gathered since the fixture was made.
        switches.open([this](const QString &z) { lines << z; });
    }
    // Takes the channel by name, so the tests do not depend on the order of the channels.
    void click(const char *channel, bool on)
    {
        switches.click(channelIndex(QLatin1String(channel)), on);
    }
};

// The switch positions that the rows of forced_data() go through. OnlineWindowClosed means that
// online is switched on first and the window is closed afterwards.
enum class Forced { Neither, Online, Offline, Both, OnlineWindowClosed };

/** Neither switch forces a result. */
bool nothingForced(const core::Monitor &m)
{
    // Both questions are needed. current() names only the winner, and with both switches on that
    // is Offline, so an online switch that was left on has to be asked for separately.
    return m.forced().current() == core::ForcedResult::None && !m.forced().onlineSwitchOn();
}

} // namespace

// Lets QtTest carry the enum in a data column. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Forced)

class DiagnosticsSwitchesTest : public QObject {
    Q_OBJECT
private slots:
    // Runs one window through its life: the start state, a change away from it, closing, and a
    // second opening. At each stage it separates what belongs to the window from what goes on in
    // the monitor without it.
    void startAndReopen()
    {
        Fixture f;
        QVERIFY(f.m.forced().diagnosticsOpen());
        // Collects the captions of the switches that are on, in channel order. Comparing the whole
        // list also proves that no further switch starts on.
        QStringList on;
        for (int k = 0; k < int(diagnostics::kChannels.size()); ++k)
            if (f.switches.isOn(k))
                on << DiagnosticsSwitches::caption(k);
        QCOMPARE(on, (QStringList{"cb_ip_eigene_WAN_holen", "cb_debug_wanip"}));

        for (const char *k :
             {"ping", "onlineschalten", "offlineschalten", "ipsammlung", "Registry"})
            f.click(k, true);
        // This switch starts on, so the reset has to work in both directions. Its click passes the
        // collection switch's state on to the run; that switch was turned on just before, so the
        // run continues.
        f.click("debug_wanip", false);
        // Both switches on: offline wins, the online switch still counts.
        QVERIFY(f.m.forced().onlineSwitchOn()
                && f.m.forced().current() == core::ForcedResult::Offline
                && f.m.discovery().collectionRun() && f.clearStoredSettingsFlag);

        f.switches.close();
        QVERIFY(!f.m.forced().diagnosticsOpen());
        QVERIFY(nothingForced(f.m));
        // A line without a channel passes whenever the window is open. If it is not in the list
        // later, the closing held it back and not a switch.
        trace(QStringLiteral("sent while closed"), diagnostics::Channel::None);
        f.open();
        QVERIFY(f.lines.isEmpty());
        // The collection switch reads off again here although the run it started goes on: the
        // switch shows the window's start state, not the state of the run.
        for (int k = 0; k < int(diagnostics::kChannels.size()); ++k)
            QCOMPARE(f.switches.isOn(k), diagnostics::channelOnAtStart(k));
        // The collection run and the store removal outlive the window.
        QVERIFY(f.m.discovery().collectionRun());
        QVERIFY(f.clearStoredSettingsFlag);
        QVERIFY(nothingForced(f.m));
    }

    // A row names a channel, the clicks on its switch after the opening, and whether a line of
    // that channel then gets through. An empty click list tests the start state.
    void channelGate_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QList<bool>>("clicks"); // the switch's clicks, in order
        QTest::addColumn<bool>("shown");
        QTest::newRow("off at start") << "ping" << QList<bool>{} << false;
        QTest::newRow("switched on") << "ping" << QList<bool>{true} << true;
        QTest::newRow("on and off again") << "ping" << QList<bool>{true, false} << false;
        QTest::newRow("on at start") << "ip_eigene_WAN_holen" << QList<bool>{} << true;
        QTest::newRow("start switch clicked off") << "debug_wanip" << QList<bool>{false} << false;
        QTest::newRow("test switch gates its lines")
            << "onlineschalten" << QList<bool>{true} << true;
        QTest::newRow("no channel always shown") << "" << QList<bool>{} << true;
    }
    void channelGate()
    {
        QFETCH(QString, channel);
        QFETCH(QList<bool>, clicks);
        QFETCH(bool, shown);
        // A new fixture for each row, so that clicks from one row do not reach the next.
        Fixture f;
        for (bool on : clicks)
            f.switches.click(channelIndex(channel), on);
        // The cast relies on channelIndex() numbering the channels in the same way as the Channel
        // enum.
        trace(QStringLiteral("line"), static_cast<diagnostics::Channel>(channelIndex(channel)));
        // The count must match exactly. If a click wrote a visible line of its own, there would be
        // two.
        QCOMPARE(f.lines.size(), shown ? 1 : 0);
    }

    void collectionRun_data()
    {
        QTest::addColumn<QStringList>("clicks"); // "kanal=0/1"
        QTest::addColumn<bool>("addressCollection");
        QTest::newRow("collection switch on") << QStringList{"ipsammlung=1"} << true;
        QTest::newRow("collection switch off again")
            << QStringList{"ipsammlung=1", "ipsammlung=0"} << false;
        // The extraction switch starts on, is clicked off and then on again. Its own last state is
        // on, but the collection switch was never touched, so the run stays off.
        QTest::newRow("extraction switch takes the collection switch's state")
            << QStringList{"debug_wanip=0", "debug_wanip=1"} << false;
        // The first click starts the run. The second one turns extraction off but takes over the
        // collection switch's state, which is on, so the run continues.
        QTest::newRow("extraction click keeps a running collection")
            << QStringList{"ipsammlung=1", "debug_wanip=0"} << true;
    }
    void collectionRun()
    {
        QFETCH(QStringList, clicks);
        QFETCH(bool, addressCollection);
        Fixture f;
        // "ipsammlung=1" splits into the name before the equals sign and a last character: 1 means
        // on, anything else off.
        for (const QString &k : clicks)
            f.switches.click(channelIndex(k.section(u'=', 0, 0)), k.endsWith(u'1'));
        QCOMPARE(f.m.discovery().collectionRun(), addressCollection);
    }

    // A restart countdown that forced offline results set going must end with them.
    void forcedEnd_data()
    {
        QTest::addColumn<QStringList>("clicks"); // "kanal=0/1", or "zu" for the window's closing
        QTest::addColumn<int>("ends");
        QTest::newRow("offline switched off")
            << QStringList{"offlineschalten=1", "offlineschalten=0"} << 1;
        QTest::newRow("offline on, window closed") << QStringList{"offlineschalten=1", "zu"} << 1;
        // Closing reports the end even when nothing was forced, so the receiver must cope with a
        // call that has nothing to end.
        QTest::newRow("window closed, nothing forced") << QStringList{"zu"} << 1;
        // Forced online results ending on their own are not reported; the callback is about the
        // offline ones.
        QTest::newRow("online switched off")
            << QStringList{"onlineschalten=1", "onlineschalten=0"} << 0;
        QTest::newRow("offline switched on") << QStringList{"offlineschalten=1"} << 0;
        // Switching offline off counts as the end although the online switch stays on and goes on
        // forcing.
        QTest::newRow("both on, offline off")
            << QStringList{"onlineschalten=1", "offlineschalten=1", "offlineschalten=0"} << 1;
    }
    void forcedEnd()
    {
        QFETCH(QStringList, clicks);
        QFETCH(int, ends);
        int end = 0; // outlives the switches, which close at their end
        Fixture f;
        // Set after the fixture has opened the switches, so only what the clicks below cause is
        // counted.
        f.switches.onForcedEnded = [&end] { ++end; };
        for (const QString &k : clicks) {
            if (k == QLatin1String("zu"))
                f.switches.close();
            else
                f.switches.click(channelIndex(k.section(u'=', 0, 0)), k.endsWith(u'1'));
        }
        // Compared while the fixture still exists, because its closing at the end of the scope can
        // call the callback again.
        QCOMPARE(end, ends);
    }

    // Five probes by five switch positions give 25 rows. Each expected text is put together from
    // the monitor's public state, in the format that forced() builds for that probe.
    void forced_data()
    {
        QTest::addColumn<Forced>("switches");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("result");

        // Plain character pointers to literals; they are turned into QString only when the row is
        // added.
        struct Row {
            const char *probe;
            const char *real, *online, *offline;
        };
        // What each probe reports: its own result, forced online, forced offline.
        const Row lines[] = {
            {"ping hand-back", "answered 0 10.9.9.9", "answered 555 7.7.7.7", "-1 -1 0.0.0.0"},
            {"ping target test", "10.9.9.9 30 state 3", "7.7.7.7 100 state 3",
             "7.7.7.7 -1<> state 4"},
            {"public address", "203.0.113.9", "222.123.123.5", "203.0.113.9"},
            {"route trace", "10.1.1.1 router", "7.7.7.7 Test-Ping-Server", "0.0.0.0 Ping-Server"},
            {"other queries", "10.0.0.1 10.0.0.5", "700.700.000.700 2.12.196.2",
             "127.0.0.0 127.0.0.1"},
        };
        for (const Row &z : lines) {
            // Names the row after probe and position, so a failure shows both.
            auto row = [&](const char *what, Forced s, const char *e) {
                QTest::addRow("%s, %s", z.probe, what)
                    << s << QString::fromLatin1(z.probe) << QString::fromLatin1(e);
            };
            row("nothing forced", Forced::Neither, z.real);
            row("online", Forced::Online, z.online);
            row("offline", Forced::Offline, z.offline);
            // The public address has no forced offline answer; the online one stays.
            row("both, offline wins", Forced::Both,
                z.probe == QLatin1String("public address") ? z.online : z.offline);
            // Closing the window has to give back the real result even though the online switch
            // was not clicked off first.
            row("online, window closed", Forced::OnlineWindowClosed, z.real);
        }
    }
    void forced()
    {
        QFETCH(Forced, switches);
        QFETCH(QString, probe);
        QFETCH(QString, result);
        Fixture f;
        // A fixed source makes whatever the monitor draws at random the same on each run.
        f.m.setRandomSource([](int) { return 5; });
        // The switches are set before the probe runs, because the probe's result has to meet them
        // when it reaches the monitor.
        if (switches == Forced::Online || switches == Forced::Both
            || switches == Forced::OnlineWindowClosed)
            f.click("onlineschalten", true);
        if (switches == Forced::Offline || switches == Forced::Both)
            f.click("offlineschalten", true);
        if (switches == Forced::OnlineWindowClosed)
            f.switches.close();

        core::Monitor &m = f.m;
        QString actual;
        if (probe == QLatin1String("ping hand-back")) {
            core::PingResult handedBack;
            handedBack.rtt = 20;
            handedBack.number = 5;
            handedBack.hostName = QStringLiteral("host");
            handedBack.ip = QStringLiteral("10.9.9.9");
            handedBack.status = 0;
            m.onPingFinished(handedBack);
            // Reads the newest entry of the inbox, which shows what the monitor made of the result
            // that was handed back.
            const core::PingResult p = StateBuilder::inbox(m).back();
            // A time from 1 to 4999 becomes the word "answered", so these rows do not depend on
            // its exact value. Others are printed as they are, such as the -1 of a forced failure.
            const QString rtt
                = p.rtt > 0 && p.rtt < 5000 ? QStringLiteral("answered") : QString::number(p.rtt);
            actual = rtt + u' ' + QString::number(p.status) + u' ' + p.ip;
        } else if (probe == QLatin1String("ping target test")) {
            m.onTargetTestFinished(core::TargetTestResult{30, 0, core::TestFailure::None,
                                                          QStringLiteral("10.9.9.9"),
                                                          QStringLiteral("host")});
            const core::TargetTest &t = m.targetTest();
            actual = t.resultAddress() + u' ' + t.resultValue() + QStringLiteral(" state ")
                     + QString::number(int(t.state()));
        } else if (probe == QLatin1String("public address")) {
            // The fake serves its page under the same address that the monitor is told to ask; the
            // two must stay equal.
            StateBuilder::setAddressPages(m, {QStringLiteral("http://page.test/")});
            f.http.pages[QStringLiteral("http://page.test/")]
                = testing::FakeHttp::page("IP: 203.0.113.9 ok");
            m.startPublicAddressDiscovery();
            // The order matters: starting queues the work, running the workers fetches the page,
            // and only then is there an address to take over.
            f.workers.runAll();
            m.takePublicAddress();
            actual = m.discovery().address();
        } else if (probe == QLatin1String("route trace")) {
            // The trace result is handed in with the target's present change count, so it belongs
            // to the target as it stands now.
            const uint32_t version = m.target().changeCount();
            m.onRouteTraceFinished(
                core::RouteHop{QStringLiteral("10.1.1.1"), QStringLiteral("router")}, version);
            actual = m.target().pingAddress() + u' ' + m.target().pingHostName();
        } else {
            core::HostQueryResult found;
            found.gateway = QStringLiteral("10.0.0.1");
            found.localAddress = QStringLiteral("10.0.0.5");
            m.onHostQueriesFinished(found);
            actual = m.hostInfo().gatewayAddress() + u' ' + m.hostInfo().localAddress();
        }
        QCOMPARE(actual, result);
    }
};

QTEST_GUILESS_MAIN(DiagnosticsSwitchesTest)
#include "diagnostics_switches_test.moc"
