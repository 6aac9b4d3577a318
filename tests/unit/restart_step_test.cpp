// The restart step's states with a clock the test sets, a window that records
// what it is asked, and a restart service that answers when the test says so.

#include "core/restart_step.h"
#include "display_fixture.h"
#include "trace_capture.h"

#include <QtTest>

using namespace quovex;

namespace {

class FakeReboot : public platform::Reboot {
public:
    std::vector<Antwort> offen;
    int anfragen = 0;
    void neustartAnfordern(Antwort antwort) override
    {
        ++anfragen;
        offen.push_back(std::move(antwort));
    }
    void antworten(bool ok)
    {
        auto a = std::move(offen.front());
        offen.erase(offen.begin());
        a(ok, ok ? QString() : QStringLiteral("org.freedesktop.DBus.Error.AccessDenied: no"));
    }
};

struct Rig : testing::MonitorFixture {
    FakeReboot reboot;
    core::Neustart n{m, &reboot};
    bool sichtbar = false;
    bool existiert = false;
    QList<uint32_t> farben;
    QString b4;
    int infoBeeps = 0, gespeichert = 0, haken = 0;
    QStringList testMeldungen;

    Rig()
    {
        m.cfg.expertenmodus_b = true;
        m.cfg.restart_b = true;
        m.cfg.sb_neustart_niv_s = QStringLiteral("00:00:30");
        n.fenster.existiert = [this] { return existiert; };
        n.fenster.zeigen = [this] { existiert = sichtbar = true; };
        n.fenster.verbergen = [this] { sichtbar = false; };
        n.fenster.zerstoeren = [this] { existiert = sichtbar = false; };
        n.fenster.farbe = [this](uint32_t c) { farben << c; };
        n.fenster.b4Text = [this](const QString &t) { b4 = t; };
        n.umfeld.b4Grundtext = [] { return QStringLiteral("in:"); };
        n.umfeld.beepInfo = [this] { ++infoBeeps; };
        n.umfeld.optionenHakenAus = [this] { ++haken; };
        n.umfeld.testMeldung = [this](const QString &t) { testMeldungen << t; };
        m.hooks.inispeichern = [this] { ++gespeichert; };
        m.pc_ist_offline_b = true; // the connection is lost unless a test brings it back
    }
    /** One cycle `ms` after the last with the given offline count. */
    void zyklus(int offline, uint32_t ms = 1000)
    {
        clock.advance(ms);
        m.offline_i = offline;
        n.schritt();
    }
    /** Armed, then offline until the window shows. */
    void bisZumFenster()
    {
        m.neustart_status_i = 1;
        for (int i = 0; i <= 5; ++i)
            zyklus(i);
    }
};

constexpr uint32_t kRot = 0x0000FF, kWeiss = 0xFFFFFF;

} // namespace

class RestartStepTest : public QObject {
    Q_OBJECT
private slots:
    void countdownText_data();
    void countdownText();
    void fensterNurBeiGenauFuenf();
    void blinktUndZaehltHerunter();
    void knoepfe_data();
    void knoepfe();
    void normalmodusBeendet();
    void verbindungZurueckHaeltAn();
    void knoepfeNachRueckkehrBrechenAb_data();
    void knoepfeNachRueckkehrBrechenAb();
    void nieWaehrendOnline();
    void ruhezustandZaehltNicht();
    void anfrageNurEinmalBisZurAntwort();
    void ablehnungBrichtAb();
    void fensterGeschlossenBrichtAb();
    void diagnosefensterZeigtMeldungStattNeustart();
    void zuruecksetzenNachErzwungenem();
};

void RestartStepTest::countdownText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("30 s") << qint64(30000) << "00:30";
    QTest::newRow("30 min shows minutes and seconds only") << qint64(1800000) << "30:00";
    QTest::newRow("partial second truncated") << qint64(4999) << "00:04";
    QTest::newRow("below zero") << qint64(-20) << "00:00";
}

void RestartStepTest::countdownText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(core::countdownText(ms), text);
}

void RestartStepTest::fensterNurBeiGenauFuenf()
{
    Rig r;
    r.m.neustart_status_i = 1;
    for (int i = 0; i < 5; ++i)
        r.zyklus(i);
    QVERIFY(!r.existiert);
    r.zyklus(5);
    QVERIFY(r.sichtbar);
    QCOMPARE(r.m.neustart_status_i, 2);
    QCOMPARE(r.infoBeeps, 1);
    QCOMPARE(r.m.pc_ist_offline_seit_time, r.clock.now()); // the countdown starts now
    // Shown white with the full countdown in the same cycle.
    QCOMPARE(r.farben, (QList<uint32_t>{kRot, kWeiss}));
    QCOMPARE(r.b4, QStringLiteral("in: 00:30"));

    // Unarmed (after "cancel this restart"), 5 does not bring it back, nor 99.
    Rig s;
    s.m.cfg.restartsound_b = false;
    s.m.neustart_status_i = 0;
    s.zyklus(5);
    s.zyklus(99);
    QVERIFY(!s.existiert);
    QCOMPARE(s.infoBeeps, 0);
}

void RestartStepTest::blinktUndZaehltHerunter()
{
    Rig r;
    r.bisZumFenster();
    r.farben.clear();
    r.zyklus(6);
    r.zyklus(7);
    QCOMPARE(r.farben, (QList<uint32_t>{kRot, kWeiss}));
    QCOMPARE(r.b4, QStringLiteral("in: 00:28"));
    r.zyklus(8, 28000); // exactly 0 left: not yet
    QCOMPARE(r.m.neustart_status_i, 2);
    QCOMPARE(r.reboot.anfragen, 0);
    r.zyklus(9, 1);
    QCOMPARE(r.m.neustart_status_i, 6);
    QCOMPARE(r.gespeichert, 1);
    QVERIFY(!r.sichtbar);
    QCOMPARE(r.reboot.anfragen, 1);
}

void RestartStepTest::knoepfe_data()
{
    QTest::addColumn<int>("knopf");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("restartAn");
    QTest::addColumn<int>("anfragenSofort");
    QTest::addColumn<int>("gespeichert");
    QTest::newRow("B2 cancels this restart") << 2 << 0 << true << 0 << 0;
    QTest::newRow("B3 cancels, disables and saves at once") << 3 << 0 << false << 0 << 1;
    QTest::newRow("B4 hides, countdown runs") << 4 << 5 << true << 0 << 0;
    QTest::newRow("B5 saves and restarts in the next cycle") << 5 << 6 << true << 1 << 1;
}

void RestartStepTest::knoepfe()
{
    QFETCH(int, knopf);
    QFETCH(int, status);
    QFETCH(bool, restartAn);
    QFETCH(int, anfragenSofort);
    QFETCH(int, gespeichert);
    Rig r;
    r.bisZumFenster();
    r.zyklus(6, 10000); // 20 s left
    switch (knopf) {
    case 2: r.n.B2Click(); break;
    case 3: r.n.B3Click(); break;
    case 4: r.n.B4Click(); break;
    case 5: r.n.B5Click(); break;
    }
    QVERIFY(!r.sichtbar);
    r.zyklus(7);
    QCOMPARE(r.m.neustart_status_i, status);
    QCOMPARE(r.m.cfg.restart_b, restartAn);
    QCOMPARE(r.haken, restartAn ? 0 : 1);
    QCOMPARE(r.reboot.anfragen, anfragenSofort);
    QCOMPARE(r.gespeichert, gespeichert);
    if (knopf == 4) {
        QVERIFY(!r.existiert);
        r.zyklus(8, 19000); // 0 left
        QCOMPARE(r.reboot.anfragen, 0);
        r.zyklus(9, 1);
        QCOMPARE(r.m.neustart_status_i, 6);
        QCOMPARE(r.reboot.anfragen, 1);
    }
    if (knopf == 2 || knopf == 3) {
        r.zyklus(99, 60000); // the same loss brings nothing back
        QVERIFY(!r.existiert);
        QCOMPARE(r.reboot.anfragen, 0);
    }
}

void RestartStepTest::normalmodusBeendet()
{
    Rig r;
    r.bisZumFenster();
    r.m.cfg.expertenmodus_b = false;
    r.zyklus(6);
    QCOMPARE(r.m.neustart_status_i, 0);
    QVERIFY(!r.existiert);
    r.zyklus(7, 60000);
    QCOMPARE(r.reboot.anfragen, 0);
}

void RestartStepTest::verbindungZurueckHaeltAn()
{
    Rig r;
    r.bisZumFenster();
    // The connection state's doing on a confirmed online cycle.
    r.m.neustart_status_i = 1;
    r.m.pc_ist_offline_b = false;
    r.farben.clear();
    r.zyklus(0, 60000);
    QCOMPARE(r.m.neustart_status_i, 1);
    QVERIFY(!r.existiert); // the window goes with the loss
    QVERIFY(r.farben.isEmpty());
    QCOMPARE(r.reboot.anfragen, 0);

    // A window shown for a look (diagnostics) while armed and online stays.
    r.existiert = r.sichtbar = true;
    r.zyklus(0);
    QVERIFY(r.existiert);
}

void RestartStepTest::knoepfeNachRueckkehrBrechenAb_data()
{
    QTest::addColumn<int>("knopf");
    QTest::newRow("B4 hide and restart") << 4;
    QTest::newRow("B5 restart now") << 5;
}

void RestartStepTest::knoepfeNachRueckkehrBrechenAb()
{
    // The first answer is in, not yet confirmed: the state still counts down.
    QFETCH(int, knopf);
    Rig r;
    r.bisZumFenster();
    r.m.pc_ist_offline_b = false;
    knopf == 4 ? r.n.B4Click() : r.n.B5Click();
    r.zyklus(0);
    QCOMPARE(r.m.neustart_status_i, 0); // as "cancel this restart"
    QVERIFY(!r.existiert);
    r.m.pc_ist_offline_b = true; // lost again at once: the same loss brings nothing
    r.zyklus(99, 60000);
    QCOMPARE(r.reboot.anfragen, 0);
    QCOMPARE(r.gespeichert, 0);
}

void RestartStepTest::nieWaehrendOnline()
{
    // The newest echo was answered, not yet confirmed as online.
    Rig r;
    r.bisZumFenster();
    r.m.pc_ist_offline_b = false;
    r.zyklus(0, 31000); // the countdown is over
    QCOMPARE(r.m.neustart_status_i, 2);
    r.m.neustart_status_i = 6; // "restart now" from before the answer
    r.zyklus(0);
    QCOMPARE(r.reboot.anfragen, 0);
    QCOMPARE(r.gespeichert, 0);
    r.m.pc_ist_offline_b = true; // lost again
    r.zyklus(6);
    QCOMPARE(r.reboot.anfragen, 1);
}

void RestartStepTest::ruhezustandZaehltNicht()
{
    // The machine sleeps for an hour during the countdown (B4 and shown window
    // alike): the wall clock jumps, the monotonic clock does not.
    for (bool versteckt : {false, true}) {
        Rig r;
        r.bisZumFenster();
        if (versteckt)
            r.n.B4Click();
        r.zyklus(6, 10000); // 20 s left
        r.clock.dateTime = r.clock.dateTime.addSecs(3600);
        r.zyklus(7, 1000);
        QCOMPARE(r.m.neustart_status_i, versteckt ? 5 : 2);
        QCOMPARE(r.reboot.anfragen, 0);
        if (!versteckt)
            QCOMPARE(r.b4, QStringLiteral("in: 00:19"));
        r.zyklus(8, 19001);
        QCOMPARE(r.reboot.anfragen, 1);
    }
}

void RestartStepTest::anfrageNurEinmalBisZurAntwort()
{
    Rig r;
    r.n.wiederholungMs = 60000;
    r.m.neustart_status_i = 6;
    for (int i = 0; i < 5; ++i)
        r.zyklus(99);
    QCOMPARE(r.reboot.anfragen, 1); // unanswered: no second request
    QCOMPARE(r.gespeichert, 1);
    // Taken but the machine still runs: asked again, not before the pause.
    r.reboot.antworten(true);
    r.zyklus(99, 58000);
    QCOMPARE(r.reboot.anfragen, 1);
    r.zyklus(99, 2001);
    QCOMPARE(r.reboot.anfragen, 2);
    QCOMPARE(r.m.neustart_status_i, 6);
}

void RestartStepTest::ablehnungBrichtAb()
{
    // Refused by the system, or cancelled by the user at its password prompt.
    testing::TraceCapture spur;
    Rig r;
    r.bisZumFenster();
    r.n.B5Click();
    r.zyklus(6);
    QCOMPARE(r.reboot.anfragen, 1);
    r.reboot.antworten(false);
    r.zyklus(7);
    QCOMPARE(r.m.neustart_status_i, 0);
    QVERIFY(!r.existiert);
    QCOMPARE(spur.starting(QStringLiteral("restart refused")).size(), 1);
    for (int i = 8; i < 20; ++i)
        r.zyklus(i, 60000);
    QCOMPARE(r.reboot.anfragen, 1); // no prompt every minute

    // The next loss arms it anew, unaffected by the old refusal.
    r.bisZumFenster();
    r.zyklus(6, 31000);
    QCOMPARE(r.reboot.anfragen, 2);
    QCOMPARE(r.m.neustart_status_i, 6);
}

void RestartStepTest::fensterGeschlossenBrichtAb()
{
    testing::TraceCapture spur;
    Rig r;
    r.bisZumFenster();
    r.n.fensterGeschlossen();
    QVERIFY(!r.sichtbar);
    r.zyklus(6);
    QCOMPARE(r.m.neustart_status_i, 0);
    QVERIFY(!r.existiert);
    r.zyklus(7, 60000);
    QCOMPARE(r.reboot.anfragen, 0);
    QCOMPARE(spur.starting(QStringLiteral("restart window closed")).size(), 1);
}

void RestartStepTest::diagnosefensterZeigtMeldungStattNeustart()
{
    Rig r;
    r.m.diagnose_offen_b = true;
    r.m.neustart_status_i = 6;
    r.zyklus(99);
    r.zyklus(99);
    QCOMPARE(r.testMeldungen, QStringList{QStringLiteral("Neustart wäre jetzt!!")});
    QCOMPARE(r.reboot.anfragen, 0);
}

void RestartStepTest::zuruecksetzenNachErzwungenem()
{
    // A test with forced offline results reached "restart now"; the forcing
    // ends (switch off or window closed) while the real line is fine.
    for (int stand : {2, 5, 6}) {
        Rig r;
        r.m.diagnose_offen_b = true;
        r.bisZumFenster();
        r.m.neustart_status_i = stand;
        r.zyklus(6, 31000);
        r.n.zuruecksetzen();
        r.m.diagnose_offen_b = false;
        QCOMPARE(r.m.neustart_status_i, 1);
        QVERIFY(!r.existiert);
        r.m.pc_ist_offline_b = false;
        r.zyklus(0, 60000);
        QCOMPARE(r.reboot.anfragen, 0);
    }
    // Restart switched off: not armed.
    Rig s;
    s.m.cfg.restart_b = false;
    s.m.neustart_status_i = 6;
    s.n.zuruecksetzen();
    QCOMPARE(s.m.neustart_status_i, 0);
}

QTEST_GUILESS_MAIN(RestartStepTest)
#include "restart_step_test.moc"
