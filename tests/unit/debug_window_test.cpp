// The diagnostics window: its controls, its buttons driven by clicks over fakes,
// the memory labels, lines from worker threads, and its life under the main window.

#include "core/monitor.h"
#include "monitor_fakes.h"
#include "platform/linux/thread_workers.h"
#include "presentation/debug_window.h"
#include "presentation/main_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <latch>
#include <thread>

using namespace quovex;
using presentation::TQuovex_debug;
using testing::ip4;

namespace {

class FakeSpeicher : public platform::MemoryFacts {
public:
    platform::MemoryFigures figuren;
    platform::MemoryFigures read() override { return figuren; }
};

struct Fixture : testing::MonitorMitFakes {
    FakeSpeicher speicher;
    QTimer timer;
    int logs = 0, form4 = 0;
    bool registryFlag = false;
    presentation::DiagnoseDienste dienste;

    Fixture()
    {
        timer.setInterval(500);
        dienste.umgebung.timer = &timer;
        dienste.umgebung.logSpeichern = [this] { ++logs; };
        dienste.umgebung.form4Umschalten = [this] { ++form4; };
        dienste.umgebung.registryLeeren = [this](bool an) { registryFlag = an; };
        dienste.speicher = &speicher;
    }
};

QStringList memoZeilen(TQuovex_debug &w)
{
    w.zeilenAbholen();
    const QString text = w.Memo1()->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

/** Holds every fetch until the test lets it go. A fetch on the interface thread
 *  is answered at once, so that the test fails instead of waiting for itself. */
class GehalteneHttp : public platform::HttpClient {
public:
    std::latch angefangen{1};
    std::latch frei{1};
    std::atomic<bool> aufDerOberflaeche{false};

    Response get(const Request &) override
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            aufDerOberflaeche = true;
            return testing::FakeHttp::page("at once");
        }
        angefangen.count_down();
        frei.wait();
        return testing::FakeHttp::page("late");
    }
};

void klick(TQuovex_debug &w, const char *knopf)
{
    auto *k = w.findChild<QPushButton *>(QString::fromLatin1(knopf));
    QVERIFY2(k, knopf);
    QTest::mouseClick(k, Qt::LeftButton);
}

} // namespace

class DebugWindowTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { diagnostics::vorherigerArbeitssatz() = 0; }

    void fensterUndSteuerelemente()
    {
        Fixture f;
        TQuovex_debug w(f.m, f.dienste);
        QCOMPARE(w.windowTitle(), QStringLiteral("Quovex_debug"));
        QCOMPARE(w.size(), QSize(990, 755));
        QVERIFY(w.Memo1()->isReadOnly());
        QCOMPARE(w.Memo1()->maximumBlockCount(), 20000);
        QCOMPARE(w.findChild<QLineEdit *>("eiptest")->text(), QStringLiteral("8.8.8.8"));

        QStringList an;
        int linksHaupt = w.schalterBox(diagnostics::channelIndex("ping"))->x();
        for (int k = 0; k < int(diagnostics::kChannels.size()); ++k) {
            QCheckBox *box = w.schalterBox(k);
            if (box->isChecked())
                an << box->objectName();
            QCOMPARE(box->x() > linksHaupt, diagnostics::DiagnoseSchalter::detail(k));
            if (k > 0)
                QVERIFY(box->y() > w.schalterBox(k - 1)->y());
        }
        QCOMPARE(an, (QStringList{"cb_ip_eigene_WAN_holen", "cb_debug_wanip"}));
        QCOMPARE(w.findChild<QCheckBox *>("cb_Registry")->text(), QStringLiteral("cb_Registry leeren + beenden"));

        QStringList knoepfe;
        const QList<QPushButton *> alle = w.findChildren<QPushButton *>();
        QList<QPushButton *> sortiert = alle;
        std::sort(sortiert.begin(), sortiert.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
        for (QPushButton *k : sortiert) {
            knoepfe << k->text();
            QCOMPARE(k->size(), QSize(100, 23));
        }
        QCOMPARE(knoepfe, (QStringList{"Timer an/aus", "GetRouerIpLan", "Tracert", "options = nil", "ping_adr[1]",
                                       "php", "Memo Clear", "GetHostByName()", "log speichern", "Gateway-Test",
                                       "getipv6adr", "GetIpAddressByName", "show Form4", "CPU-Speed", "WanIP_Test"}));
    }

    void knoepfeMitZeilen_data()
    {
        QTest::addColumn<QString>("knopf");
        QTest::addColumn<QStringList>("zeilen");
        QTest::newRow("gateway with an answer") << "Btn_getRouerIpLan" << QStringList{"routeriplanv4:10.0.0.1"};
        QTest::newRow("options window absent") << "Button5" << QStringList{"Quovex_options = nil"};
        QTest::newRow("target list and current target")
            << "Button1"
            << QStringList{"ping_liste_ipws[1]:a.example", "ping_liste_ipws[2]:10.0.0.7", "ping_liste_ipws[3]:",
                           "ping_liste_ipws[4]:", "ping_liste_ipws[5]:", "ping_liste_ipws[6]:",
                           "ping_liste_ipws[7]:last", "aktuelle ping_ip:10.0.0.7", "aktuelle ping_ws:host7",
                           "aktuelle ping_ipws:a.example"};
        QTest::newRow("test page") << "Button9" << QStringList{"phpl: hallo 132"};
        QTest::newRow("name of the target") << "Btn_GetHostByName" << QStringList{"Name from ping_ip:10.0.0.7:host7"};
        QTest::newRow("every gateway, no echo") << "Button7" << QStringList{"10.0.0.1", "0.0.0.0", "Dauer: 0"};
        QTest::newRow("own IPv6 address") << "Button8" << QStringList{"ipv6: 2001:db8::5"};
        QTest::newRow("public name") << "Button10" << QStringList{"GetIpAddressByName: 192.0.2.10"};
        QTest::newRow("sample page answers the address found twice") << "B_WanIP_Test" << QStringList{"WAN-IP:198.51.100.23"};
    }
    void knoepfeMitZeilen()
    {
        QFETCH(QString, knopf);
        QFETCH(QStringList, zeilen);
        Fixture f;
        f.netz.gatewayTexts = {"10.0.0.1", "0.0.0.0"};
        f.netz.v6 = {QHostAddress("fe80::1%1"), QHostAddress("2001:db8::5")};
        f.echo.replies[ip4(10, 0, 0, 1)] = {true, ip4(10, 0, 0, 1), 0, 1};
        f.resolver.forward[QStringLiteral("10.0.0.1")] = {ip4(10, 0, 0, 1)};
        f.resolver.reverse[ip4(10, 0, 0, 7)] = QStringLiteral("host7");
        f.resolver.forward[QStringLiteral("example.com")] = {ip4(192, 0, 2, 10)};
        f.http.pages[f.dienste.umgebung.phpSeite] = testing::FakeHttp::page("hallo 132");
        f.m.ping_liste_ipws[1] = QStringLiteral("a.example");
        f.m.ping_liste_ipws[2] = QStringLiteral("10.0.0.7");
        f.m.ping_liste_ipws[7] = QStringLiteral("last");
        f.m.ping_liste_ipws[8] = QStringLiteral("not shown");
        f.m.cs_tracert.lock()->ping_ip = QStringLiteral("10.0.0.7");
        f.m.cs_tracert.lock()->ping_ws = QStringLiteral("host7");
        f.m.ping_ipws = QStringLiteral("a.example");

        TQuovex_debug w(f.m, f.dienste);
        w.zeilen({QStringLiteral("before")});
        klick(w, knopf.toLatin1().constData());
        f.workers.runAll(); // the page of "php" is fetched on a worker
        // Trace lines of the probe (on the channels on at start) may come between.
        const QStringList ist = memoZeilen(w);
        QCOMPARE(ist.first(), QStringLiteral("before"));
        QCOMPARE(ist.mid(ist.size() - zeilen.size()), zeilen);
        QVERIFY(!f.m.wanip_testmodus_b);
        // Only the "php" button fetches a page: the sample page is scanned in place.
        QCOMPARE(f.http.requests.size(), knopf == QLatin1String("Button9") ? 1 : 0);
    }

    void knoepfeOhneZeilen()
    {
        Fixture f;
        f.clock.mhz = 2394.5;
        f.m.menu_auf = 77;
        f.m.optionen_offen_b = true;
        TQuovex_debug w(f.m, f.dienste);
        klick(w, "Button3");
        QCOMPARE(f.logs, 1);
        klick(w, "Button4");
        QCOMPARE(f.form4, 1);
        QCOMPARE(f.m.menu_auf, 0u);
        klick(w, "Button6");
        QCOMPARE(w.findChild<QPushButton *>("Button6")->text(), QStringLiteral("2394"));
        klick(w, "Button5");
        QCOMPARE(memoZeilen(w), QStringList{"Quovex_options <> nil"});
    }

    // The page may take up to the fetch's time limit: the window stays usable
    // meanwhile, and a window closed before the page comes gets nothing.
    void phpAufEinemWorker_data()
    {
        QTest::addColumn<bool>("schliessen");
        QTest::newRow("window still open") << false;
        QTest::newRow("window closed before the page comes") << true;
    }
    void phpAufEinemWorker()
    {
        QFETCH(bool, schliessen);
        Fixture f;
        f.http.pages[f.dienste.umgebung.phpSeite] = testing::FakeHttp::page("hallo 132");
        auto *w = new TQuovex_debug(f.m, f.dienste);
        QPointer<TQuovex_debug> fenster = w;
        w->zeilen({QStringLiteral("before")});
        klick(*w, "Button9");
        QCOMPARE(f.http.requests.size(), 0);
        QCOMPARE(f.workers.queue.size(), size_t(1));
        QCOMPARE(memoZeilen(*w), QStringList{"before"});
        platform::Workers::HandBack zurueck = f.workers.takeAndRun();
        QCOMPARE(f.http.requests.size(), 1);
        QVERIFY(zurueck);
        if (schliessen) {
            w->close();
            QTRY_VERIFY(!fenster);
        }
        zurueck();
        if (!schliessen) {
            QCOMPARE(memoZeilen(*w), (QStringList{"before", "phpl: hallo 132"}));
            delete w;
        }
    }

    // The same over real worker threads: the window is closed while the fetch
    // still waits for its page, which then arrives and is dropped.
    void phpNachDemSchliessenVerworfen()
    {
        testing::FakeClock clock;
        testing::FakeEcho echo;
        testing::FakeResolver resolver;
        platform::ThreadWorkers workers;
        GehalteneHttp http;
        testing::FakeNetworkInfo netz;
        testing::FakeHostFacts fakten;
        core::Monitor m{core::Services{clock, echo, resolver, workers, &http, &netz, &fakten}};
        presentation::DiagnoseDienste dienste;

        auto *w = new TQuovex_debug(m, dienste);
        QPointer<TQuovex_debug> fenster = w;
        klick(*w, "Button9");
        QVERIFY(!http.aufDerOberflaeche);
        http.angefangen.wait();
        w->close();
        QTRY_VERIFY(!fenster);
        http.frei.count_down();
        QTRY_COMPARE(workers.outstanding(), 0);
        // The hand-back, queued by now, runs here and must not reach the window.
        QCoreApplication::processEvents();
    }

    void timerZweimal()
    {
        Fixture f;
        f.timer.start();
        TQuovex_debug w(f.m, f.dienste);
        klick(w, "Timeranaus");
        QVERIFY(!f.timer.isActive());
        klick(w, "Timeranaus");
        QVERIFY(f.timer.isActive());
        QCOMPARE(f.timer.interval(), 500);
        QCOMPARE(memoZeilen(w), (QStringList{"Timer (500) aus.", "Timer an"}));
    }

    void tracert_data()
    {
        QTest::addColumn<QString>("eingabe");
        QTest::addColumn<QString>("zeile");
        QTest::newRow("valid address") << "8.8.8.8" << "8.8.8.8 : ja";
        QTest::newRow("octet above 255") << "8.8.8.256" << "8.8.8.256 : nein";
        QTest::newRow("a name") << "example.com" << "example.com : nein";
        QTest::newRow("empty") << "" << " : nein";
    }
    void tracert()
    {
        QFETCH(QString, eingabe);
        QFETCH(QString, zeile);
        Fixture f;
        f.m.ping_vorgabe_ip = QStringLiteral("10.5.5.5");
        f.resolver.forward[QStringLiteral("10.5.5.5")] = {ip4(10, 5, 5, 5)};
        TQuovex_debug w(f.m, f.dienste);
        w.findChild<QLineEdit *>("eiptest")->setText(eingabe);
        klick(w, "btn_tracert");
        QCOMPARE(memoZeilen(w).value(0), zeile);
        // Whatever the edit says, the trace goes towards the default target.
        QCOMPARE(f.workers.queue.size(), size_t(1));
        QVERIFY(f.m.tracert_laeuft_b);
        f.workers.runAll();
        QVERIFY(!f.echo.requests.empty());
        for (const auto &r : f.echo.requests)
            QCOMPARE(r.destination, ip4(10, 5, 5, 5));
    }

    void memoClearNimmtAuchUnterwegs()
    {
        Fixture f;
        TQuovex_debug w(f.m, f.dienste);
        w.zeilen({QStringLiteral("one"), QStringLiteral("two")});
        debug_ausgabe(QStringLiteral("on its way"), diagnostics::Kanal::keiner);
        klick(w, "Clear");
        QCoreApplication::processEvents();
        QCOMPARE(memoZeilen(w), QStringList());
        debug_ausgabe(QStringLiteral("a\r\nb\rc"), diagnostics::Kanal::keiner);
        QCOMPARE(memoZeilen(w), (QStringList{"a", "b", "c"}));
    }

    void speicherLabels_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("texte");
        QTest::newRow("German separators")
            << QLocale(QLocale::German, QLocale::Germany)
            << QStringList{"Total system memory: 16.323.584 KByte", "Free physical memory: 9.876.543 KByte",
                           "Process-Memory: 52.224 KByte", "Memory Loss: 1.024 KByte"};
        QTest::newRow("English separators")
            << QLocale(QLocale::English, QLocale::UnitedStates)
            << QStringList{"Total system memory: 16,323,584 KByte", "Free physical memory: 9,876,543 KByte",
                           "Process-Memory: 52,224 KByte", "Memory Loss: 1,024 KByte"};
    }
    void speicherLabels()
    {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, texte);
        QLocale::setDefault(locale);
        Fixture f;
        TQuovex_debug w(f.m, f.dienste);
        auto texteJetzt = [&w] {
            QStringList t;
            for (const char *n : {"TotalMemoryLabel", "FreeMemoryLabel", "ProcessMemoryLabel", "MemoryLeakLabel"})
                t << w.findChild<QLabel *>(n)->text();
            return t;
        };
        f.speicher.figuren = {16323584LL * 1024, 9876543LL * 1024, 51200LL * 1024};
        w.Memory();
        // The first refresh counts from 0.
        QCOMPARE(texteJetzt().last(), QStringLiteral("Memory Loss: ") + locale.toString(51200) + QStringLiteral(" KByte"));
        // The monitor cycle refreshes the panel while the window exists.
        f.speicher.figuren.processResident = 52224LL * 1024;
        f.m.Timer1Timer();
        QCOMPARE(texteJetzt(), texte);
        // Figures that cannot be read leave their labels as they were.
        f.speicher.figuren = {};
        w.Memory();
        QCOMPARE(texteJetzt(), texte);
        QLocale::setDefault(QLocale::c());
    }

    void sammellaufEndeNimmtDenHakenWeg()
    {
        Fixture f;
        TQuovex_debug w(f.m, f.dienste);
        auto *box = w.findChild<QCheckBox *>("cb_ipsammlung");
        box->click();
        QVERIFY(f.m.ipsammlung_b);
        // A collection run that wrote its file switches itself off.
        f.m.seitenliste = {QStringLiteral("http://a.test/")};
        QTemporaryDir ordner;
        f.m.ipsammlung_ordner = ordner.path();
        f.m.WanIp_Thread();
        f.workers.runAll();
        QVERIFY(QFile::exists(ordner.filePath("quovex_alleips.log")));
        QVERIFY(!f.m.ipsammlung_b);
        QVERIFY(!box->isChecked());
    }

    void zeilenVonWorkernInReihenfolge()
    {
        Fixture f;
        TQuovex_debug w(f.m, f.dienste);
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 500; ++i)
                    debug_ausgabe(QStringLiteral("%1:%2").arg(t).arg(i), diagnostics::Kanal::keiner);
            });
        for (std::thread &t : threads)
            t.join();
        QTRY_COMPARE_WITH_TIMEOUT(w.Memo1()->blockCount(), 1500, 20000);
        QHash<QString, int> naechste;
        for (const QString &z : memoZeilen(w)) {
            const QString von = z.section(u':', 0, 0);
            QCOMPARE(z.section(u':', 1).toInt(), naechste.value(von));
            naechste[von] = naechste.value(von) + 1;
        }
    }

    void lebenUnterDemHauptfenster()
    {
        Fixture f;
        presentation::TQuovex_main haupt(f.m, QSize(1920, 1080));
        haupt.diagnose = f.dienste;
        f.m.menu_auf = 5;
        QVERIFY(!haupt.Quovex_debug());
        haupt.DebugmClick();
        QPointer<TQuovex_debug> erstes = haupt.Quovex_debug();
        QVERIFY(erstes && erstes->isVisible());
        QCOMPARE(f.m.menu_auf, 0u);
        haupt.DebugmClick();
        QCOMPARE(haupt.Quovex_debug(), erstes.data());
        QVERIFY(!erstes->isVisible());
        // Hidden, it still takes lines and keeps its switches working.
        debug_ausgabe(QStringLiteral("while hidden"), diagnostics::Kanal::keiner);
        QTRY_COMPARE(erstes->Memo1()->toPlainText(), QStringLiteral("while hidden"));
        QTest::mouseClick(erstes->findChild<QCheckBox *>("cb_Registry"), Qt::LeftButton);
        QTest::mouseClick(erstes->findChild<QCheckBox *>("cb_ping"), Qt::LeftButton);
        QVERIFY(f.registryFlag);

        erstes->close();
        QVERIFY(!f.m.diagnose_offen_b);
        QTRY_VERIFY(!erstes);
        QVERIFY(!haupt.Quovex_debug());
        debug_ausgabe(QStringLiteral("lost"), diagnostics::Kanal::keiner);

        haupt.DebugmClick();
        TQuovex_debug *zweites = haupt.Quovex_debug();
        QVERIFY(zweites && zweites->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(zweites->Memo1()->toPlainText(), QString());
        QVERIFY(!zweites->findChild<QCheckBox *>("cb_ping")->isChecked());
        QVERIFY(!zweites->findChild<QCheckBox *>("cb_Registry")->isChecked());
        QVERIFY(f.registryFlag); // the store's flag outlives the window
    }
};

QTEST_MAIN(DebugWindowTest)
#include "debug_window_test.moc"
