// The diagnostics window's switches without the window: start states, what a
// reopening resets, which lines pass, and the forced results they cause.

#include "core/monitor.h"
#include "diagnostics/diagnose_schalter.h"
#include "monitor_fakes.h"

#include <QtTest>

using namespace quovex;
using diagnostics::channelIndex;
using diagnostics::DiagnoseSchalter;

namespace {

// Puts the switches on top of a monitor with fakes. The monitor sits in the base class and is
// therefore ready when the switches are built from it.
struct Fixture : testing::MonitorMitFakes {
    DiagnoseSchalter schalter{m};
    QStringList zeilen;
    bool registryFlag = false;

    Fixture()
    {
        // Set before opening, so the callback is already in place for whatever the switches do
        // from then on.
        schalter.registryLeeren = [this](bool an) { registryFlag = an; };
        oeffnen();
    }
    // Also used for reopening: it hands over a new receiver that appends to the same list. The
    // list is not cleared, so a line kept from the closed time would be seen.
    void oeffnen()
    {
        schalter.oeffnen([this](const QString &z) { zeilen << z; });
    }
    // Takes the channel's name as the tests write it and turns it into the index that the switches
    // work with.
    void klick(const char *kanal, bool an) { schalter.klick(channelIndex(QLatin1String(kanal)), an); }
};

// What a test does with the two forcing switches. OnlineFensterZu means that online was switched
// on and the window closed afterwards, which must end the forcing.
enum class Erzwungen { Keins, Online, Offline, Beide, OnlineFensterZu };

} // namespace

// Lets the enum travel through QtTest's data table. The macro specialises a Qt template and so has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Erzwungen)

class DiagnoseSchalterTest : public QObject {
    Q_OBJECT
private slots:
    void startUndWiederoeffnen()
    {
        Fixture f;
        QVERIFY(f.m.diagnose_offen_b);
        QStringList an;
        for (int k = 0; k < int(diagnostics::kChannels.size()); ++k)
            if (f.schalter.an(k))
                an << DiagnoseSchalter::beschriftung(k);
        QCOMPARE(an, (QStringList{"cb_ip_eigene_WAN_holen", "cb_debug_wanip"}));

        // Switches on channels that are off at start, and the next line switches off one that is
        // on. The reopening thus has to restore states in both directions.
        for (const char *k : {"ping", "onlineschalten", "offlineschalten", "ipsammlung", "Registry"})
            f.klick(k, true);
        f.klick("debug_wanip", false);
        QVERIFY(f.m.cb_onlineschalten && f.m.cb_offlineschalten && f.m.ipsammlung_b && f.registryFlag);

        f.schalter.schliessen();
        QVERIFY(!f.m.diagnose_offen_b);
        QVERIFY(!f.m.cb_onlineschalten && !f.m.cb_offlineschalten);
        // With the window closed there is no receiver. The line must be dropped, not kept and
        // delivered on reopening, which the empty list below shows.
        debug_ausgabe(QStringLiteral("sent while closed"), diagnostics::Kanal::keiner);
        f.oeffnen();
        QVERIFY(f.zeilen.isEmpty());
        // Compares each switch with the channel table's start state, so a channel added to the
        // table is covered without a change here.
        for (int k = 0; k < int(diagnostics::kChannels.size()); ++k)
            QCOMPARE(f.schalter.an(k), diagnostics::channelOnAtStart(k));
        // The collection run and the store removal outlive the window.
        QVERIFY(f.m.ipsammlung_b);
        QVERIFY(f.registryFlag);
        QVERIFY(!f.m.cb_onlineschalten && !f.m.cb_offlineschalten);
    }

    void kanalsperre_data()
    {
        QTest::addColumn<QString>("kanal");
        QTest::addColumn<QList<bool>>("klicks"); // the switch's clicks, in order
        QTest::addColumn<bool>("gezeigt");
        QTest::newRow("off at start") << "ping" << QList<bool>{} << false;
        QTest::newRow("switched on") << "ping" << QList<bool>{true} << true;
        // The last click decides: after on and off the channel is closed again and no line passes.
        QTest::newRow("on and off again") << "ping" << QList<bool>{true, false} << false;
        QTest::newRow("on at start") << "ip_eigene_WAN_holen" << QList<bool>{} << true;
        QTest::newRow("start switch clicked off") << "debug_wanip" << QList<bool>{false} << false;
        QTest::newRow("test switch gates its lines") << "onlineschalten" << QList<bool>{true} << true;
        QTest::newRow("no channel always shown") << "" << QList<bool>{} << true;
    }
    void kanalsperre()
    {
        QFETCH(QString, kanal);
        QFETCH(QList<bool>, klicks);
        QFETCH(bool, gezeigt);
        Fixture f;
        for (bool an : klicks)
            f.schalter.klick(channelIndex(kanal), an);
        // The index is cast straight to Kanal, so this relies on the enum's values matching the
        // positions in the channel table.
        debug_ausgabe(QStringLiteral("line"), static_cast<diagnostics::Kanal>(channelIndex(kanal)));
        QCOMPARE(f.zeilen.size(), gezeigt ? 1 : 0);
    }

    void sammellauf_data()
    {
        QTest::addColumn<QStringList>("klicks"); // "kanal=0/1"
        QTest::addColumn<bool>("ipsammlung");
        QTest::newRow("collection switch on") << QStringList{"ipsammlung=1"} << true;
        QTest::newRow("collection switch off again") << QStringList{"ipsammlung=1", "ipsammlung=0"} << false;
        // Clicking the extraction switch on does not start a collection by itself. It takes over
        // the state of the collection switch, which is off here.
        QTest::newRow("extraction switch takes the collection switch's state")
            << QStringList{"debug_wanip=0", "debug_wanip=1"} << false;
        // The other direction: the collection switch is on, so a click on the extraction switch
        // leaves the run going.
        QTest::newRow("extraction click keeps a running collection")
            << QStringList{"ipsammlung=1", "debug_wanip=0"} << true;
    }
    void sammellauf()
    {
        QFETCH(QStringList, klicks);
        QFETCH(bool, ipsammlung);
        Fixture f;
        // Splits an entry such as "ipsammlung=1" at the equals sign: the part before it names the
        // channel, and a final 1 means on.
        for (const QString &k : klicks)
            f.schalter.klick(channelIndex(k.section(u'=', 0, 0)), k.endsWith(u'1'));
        QCOMPARE(f.m.ipsammlung_b, ipsammlung);
    }

    // A restart countdown that forced offline results set going must end with them.
    void erzwungenEnde_data()
    {
        // The callback is expected when offline is switched off and when the window closes, even
        // if nothing was forced. Switching online off, or offline on, does not call it.
        QTest::addColumn<QStringList>("klicks"); // "kanal=0/1", or "zu" for the window's closing
        QTest::addColumn<int>("enden");
        QTest::newRow("offline switched off") << QStringList{"offlineschalten=1", "offlineschalten=0"} << 1;
        QTest::newRow("offline on, window closed") << QStringList{"offlineschalten=1", "zu"} << 1;
        QTest::newRow("window closed, nothing forced") << QStringList{"zu"} << 1;
        QTest::newRow("online switched off") << QStringList{"onlineschalten=1", "onlineschalten=0"} << 0;
        QTest::newRow("offline switched on") << QStringList{"offlineschalten=1"} << 0;
        QTest::newRow("both on, offline off") << QStringList{"onlineschalten=1", "offlineschalten=1", "offlineschalten=0"} << 1;
    }
    void erzwungenEnde()
    {
        QFETCH(QStringList, klicks);
        QFETCH(int, enden);
        int ende = 0; // outlives the switches, which close at their end
        Fixture f;
        // Set after the fixture has opened the switches, so that opening cannot add to the count.
        f.schalter.erzwungenEnde = [&ende] { ++ende; };
        for (const QString &k : klicks) {
            if (k == QLatin1String("zu"))
                f.schalter.schliessen();
            else
                f.schalter.klick(channelIndex(k.section(u'=', 0, 0)), k.endsWith(u'1'));
        }
        // Compared while the fixture still lives: its switches close once more at their end, and
        // that would add another call.
        QCOMPARE(ende, enden);
    }

    void erzwungen_data()
    {
        QTest::addColumn<Erzwungen>("schalter");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("ergebnis");

        // One probe with its three possible results as text. The loop below spreads them over five
        // switch states, which gives 25 rows for the five probes.
        struct Zeile {
            const char *probe;
            const char *echt, *online, *offline;
        };
        // What each probe reports: its own result, forced online, forced offline.
        const Zeile zeilen[] = {
            {"ping hand-back", "answered 0 10.9.9.9", "answered 555 7.7.7.7", "-1 -1 0.0.0.0"},
            {"ping target test", "10.9.9.9 30 state 3", "7.7.7.7 100 state 3", "7.7.7.7 -1<> state 4"},
            {"public address", "203.0.113.9", "222.123.123.5", "203.0.113.9"},
            {"route trace", "10.1.1.1 router", "7.7.7.7 Test-Ping-Server", "0.0.0.0 Ping-Server"},
            {"other queries", "10.0.0.1 10.0.0.5", "700.700.000.700 2.12.196.2", "127.0.0.0 127.0.0.1"},
        };
        for (const Zeile &z : zeilen) {
            // Adds one row named after probe and state, such as "route trace, online". The name
            // comes from addRow's format, so each combination can be run alone.
            auto row = [&](const char *was, Erzwungen s, const char *e) {
                QTest::addRow("%s, %s", z.probe, was) << s << QString::fromLatin1(z.probe) << QString::fromLatin1(e);
            };
            row("nothing forced", Erzwungen::Keins, z.echt);
            row("online", Erzwungen::Online, z.online);
            row("offline", Erzwungen::Offline, z.offline);
            // The public address has no forced offline answer; the online one stays.
            row("both, offline wins", Erzwungen::Beide, z.probe == QLatin1String("public address") ? z.online : z.offline);
            // Closing the window ends the forcing, so the probe's own result is expected again
            // although online had been switched on.
            row("online, window closed", Erzwungen::OnlineFensterZu, z.echt);
        }
    }
    void erzwungen()
    {
        QFETCH(Erzwungen, schalter);
        QFETCH(QString, probe);
        QFETCH(QString, ergebnis);
        Fixture f;
        // A random source that returns the same number each time, so that forced values can be
        // compared as exact text.
        f.m.zufall = [](int) { return 5; };
        // For Beide the online switch is clicked first and offline second. Both stay on, and the
        // expected text is the offline one where the probe has one.
        if (schalter == Erzwungen::Online || schalter == Erzwungen::Beide || schalter == Erzwungen::OnlineFensterZu)
            f.klick("onlineschalten", true);
        if (schalter == Erzwungen::Offline || schalter == Erzwungen::Beide)
            f.klick("offlineschalten", true);
        // Closing must come after the click and before the probe reports, because the forcing is
        // applied when the result is handed in.
        if (schalter == Erzwungen::OnlineFensterZu)
            f.schalter.schliessen();

        core::Monitor &m = f.m;
        QString ist;
        if (probe == QLatin1String("ping hand-back")) {
            m.BinFertigPing(20, 5, QString(), QString(), QStringLiteral("host"), QStringLiteral("10.9.9.9"), 0);
            // Copies the newest entry while the lock is held; the temporary lock ends with this
            // statement, and the copy is then read without it.
            const core::TPingwa p = m.cs_pingwerte.lock()->ping_eingang.back();
            // A forced round-trip time is checked by range, not by value: 1 to 4999 counts as
            // "answered". Other values are written out, so the forced offline result reads -1.
            const QString rtt = p.rtt > 0 && p.rtt < 5000 ? QStringLiteral("answered") : QString::number(p.rtt);
            ist = rtt + u' ' + p.status + u' ' + p.ip;
        } else if (probe == QLatin1String("ping target test")) {
            m.BinFertigPingTest(30, 0, QString(), QStringLiteral("10.9.9.9"), QStringLiteral("host"));
            ist = m.pingtest_result_ip + u' ' + m.pingtest_result_wert + QStringLiteral(" state ")
                + QString::number(m.pingtest_status_i);
        } else if (probe == QLatin1String("public address")) {
            m.seitenliste = {QStringLiteral("http://page.test/")};
            f.http.pages[QStringLiteral("http://page.test/")] = testing::FakeHttp::page("IP: 203.0.113.9 ok");
            // Only queues the fetch; the result is there after runAll() on the next line has
            // worked through the queue.
            m.WanIp_Thread();
            f.workers.runAll();
            ist = m.cs_wanip.lock()->wanip_ergebnis;
        } else if (probe == QLatin1String("route trace")) {
            // The count is read under the lock, which ends with the statement, so BinFertigTracert
            // is not called with it held. Handing back the present count marks the hop as
            // belonging to the current target.
            const uint32_t stand = m.cs_tracert.lock()->ping_ziel_stand;
            m.BinFertigTracert(QStringLiteral("10.1.1.1"), QStringLiteral("router"), stand);
            { auto t = m.cs_tracert.lock(); ist = t->ping_ip + u' ' + t->ping_ws; }
        } else {
            m.BinFertigSA(QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.5"), QString());
            ist = m.routeriplanv4 + u' ' + m.ipadressev4;
        }
        QCOMPARE(ist, ergebnis);
    }
};

// Runs on a QCoreApplication: the switches are tested without widgets, so no display is needed.
QTEST_GUILESS_MAIN(DiagnoseSchalterTest)
#include "diagnose_schalter_test.moc"
