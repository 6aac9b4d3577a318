// The diagnostics window: its controls, its buttons driven by clicks over fakes,
// the memory labels, lines from worker threads, and its life under the main window.

#include "core/monitor.h"
#include "monitor_fakes.h"
#include "platform/linux/thread_workers.h"
#include "presentation/debug_window.h"
#include "presentation/main_window.h"
#include "state_builder.h"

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
using presentation::DebugWindow;
using testing::ip4;
using testing::StateBuilder;

namespace {

// Stands in for the system's memory readings: a test sets the figures, and the next refresh of the
// labels reads exactly those.
class FakeMemoryFacts : public platform::MemoryFacts {
public:
    // Byte counts; the labels show them divided by 1024, so 51200 * 1024 here appears as 51200
    // KByte.
    platform::MemoryFigures figures;
    platform::MemoryFigures read() override { return figures; }
};

// The services hold pointers to the timer and the memory fake, and callbacks that capture this
// object. The fixture must therefore outlive the window and stay where it was built, which is why
// each test declares it before its window.
struct Fixture : testing::MonitorWithFakes {
    FakeMemoryFacts memory;
    QTimer timer;
    // Count the calls that reach the save-log and restart-window callbacks.
    int logs = 0, form4 = 0;
    bool clearStoredSettingsFlag = false;
    presentation::DebugServices services;

    Fixture()
    {
        // The interval shows up again in the line "Timer (500) aus." and must survive a stop and
        // restart.
        timer.setInterval(500);
        services.environment.timer = &timer;
        services.environment.saveLog = [this] { ++logs; };
        services.environment.toggleRestartWindow = [this] { ++form4; };
        services.environment.setClearAfterSave = [this](bool on) { clearStoredSettingsFlag = on; };
        services.memoryFacts = &memory;
    }
};

// Flushes first, so that lines the window has taken but not yet shown are part of the result.
// Empty text gives an empty list, because split() would turn it into one empty line and a cleared
// window would seem to hold something.
QStringList logLines(DebugWindow &w)
{
    w.flushLines();
    const QString text = w.traceList()->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

/** Holds every fetch until the test lets it go. A fetch on the interface thread
 *  is answered at once, so that the test fails instead of waiting for itself. */
class HeldHttp : public platform::HttpClient {
public:
    // Counted down once the fetch has begun on a worker. A latch must not be counted below zero,
    // so one object serves a single worker fetch.
    std::latch started{1};
    // Opened by the test when the held page may arrive.
    std::latch released{1};
    // Atomic because get() may set it on one thread while the test reads it on another.
    std::atomic<bool> onInterfaceThread{false};

    Response get(const Request &) override
    {
        // The test that would open the latch runs on this very thread, so waiting here could never
        // end.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            onInterfaceThread = true;
            return testing::FakeHttp::page("at once");
        }
        started.count_down();
        released.wait();
        return testing::FakeHttp::page("late");
    }
};

// Finds a button by its object name, not its caption, and clicks it as a user would. A name that
// does not exist is recorded as a failure and ends this helper; the calling test continues by
// default.
void click(DebugWindow &w, const char *button)
{
    auto *k = w.findChild<QPushButton *>(QString::fromLatin1(button));
    QVERIFY2(k, button);
    QTest::mouseClick(k, Qt::LeftButton);
}

} // namespace

// Every test function builds its own monitor and window, so the state they can pass on to each
// other is process-wide: the remembered working set and the default locale. Both are put back.
class DebugWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each data row. The remembered working set is
    // shared by the whole process; without the reset the second row of memoryLabels would measure
    // its first loss from the figure of the first row instead of from 0.
    void cleanup() { presentation::previousWorkingSet() = 0; }

    void windowAndControls()
    {
        Fixture f;
        DebugWindow w(f.m, f.services);
        QCOMPARE(w.windowTitle(), QStringLiteral("Quovex_debug"));
        QCOMPARE(w.size(), QSize(990, 755));
        QVERIFY(w.traceList()->isReadOnly());
        QCOMPARE(w.traceList()->maximumBlockCount(), 20000);
        QCOMPARE(w.findChild<QLineEdit *>("eiptest")->text(), QStringLiteral("8.8.8.8"));

        QStringList on;
        // The ping switch marks the left edge of the main switches; detail switches must start
        // further right.
        int mainLeft = w.switchBox(diagnostics::channelIndex("ping"))->x();
        for (int k = 0; k < int(diagnostics::kChannels.size()); ++k) {
            QCheckBox *box = w.switchBox(k);
            QVERIFY2(box, qPrintable(presentation::DiagnosticsSwitches::boxName(k)));
            QCOMPARE(box->objectName(), presentation::DiagnosticsSwitches::boxName(k));
            QCOMPARE(box->text(), presentation::DiagnosticsSwitches::caption(k));
            if (box->isChecked())
                on << box->objectName();
            // Ties indentation to isDetail() in both directions: a main switch that is indented
            // fails as surely as a detail switch that is not.
            QCOMPARE(box->x() > mainLeft, presentation::DiagnosticsSwitches::isDetail(k));
            // The switches must run down the panel in channel order, without two on the same
            // height.
            if (k > 0)
                QVERIFY(box->y() > w.switchBox(k - 1)->y());
        }
        // These two channels alone are on in a new window. Their trace lines can therefore turn up
        // between the lines that other tests expect.
        QCOMPARE(on, (QStringList{"cb_ip_eigene_WAN_holen", "cb_debug_wanip"}));
        QCOMPARE(w.findChild<QCheckBox *>("cb_Registry")->text(),
                 QStringLiteral("cb_Registry leeren + beenden"));

        QStringList buttons;
        const QList<QPushButton *> all = w.findChildren<QPushButton *>();
        QList<QPushButton *> sorted = all;
        // Sorted by height, so that the expected captions below describe the column as seen from
        // top to bottom, whatever order the buttons were created in.
        std::sort(sorted.begin(), sorted.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
        for (QPushButton *k : sorted) {
            buttons << k->text();
            QCOMPARE(k->size(), QSize(100, 23));
        }
        QCOMPARE(buttons,
                 (QStringList{"Timer an/aus", "GetRouerIpLan", "Tracert", "options = nil",
                              "ping_adr[1]", "php", "Memo Clear", "GetHostByName()",
                              "log speichern", "Gateway-Test", "getipv6adr", "GetIpAddressByName",
                              "show Form4", "CPU-Speed", "WanIP_Test"}));
    }

    // The list takes what the right part leaves; switches, buttons and the test
    // address stay at the top of the right part, the memory figures at its bottom.
    void placementFollowsTheSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default size") << QSize(990, 755);
        QTest::newRow("wider and taller") << QSize(1400, 1000);
        // At height 629 the memory labels start at 629 - 100 = 529, exactly where the address
        // field ends (508 + 21). One pixel less and the two would overlap.
        QTest::newRow("smallest without overlaps") << QSize(420, 629);
    }
    void placementFollowsTheSize()
    {
        QFETCH(QSize, size);
        Fixture f;
        DebugWindow w(f.m, f.services);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(size);
        // Makes sure the platform granted the size, since all positions below are computed from
        // it.
        QCOMPARE(w.size(), size);
        // The right part begins 360 pixels from the right edge. At the default width of 990 that
        // is x = 630, and the list is 990 - 370 = 620 wide.
        const int width = size.width(), height = size.height(), right = width - 360;
        auto at = [&w](const char *name) { return w.findChild<QWidget *>(name)->geometry(); };
        QCOMPARE(w.traceList()->geometry(), QRect(4, 4, width - 370, height - 40));
        QCOMPARE(at("debug_panel"), QRect(right, 4, 241, 497));
        QCOMPARE(at("Timeranaus"), QRect(width - 106, 4, 100, 23));
        // The fifteenth button, 14 steps of 25 pixels below the first; at 23 pixels high, each
        // leaves a gap of two.
        QCOMPARE(at("B_WanIP_Test"), QRect(width - 106, 4 + 14 * 25, 100, 23));
        QCOMPARE(at("eiptest"), QRect(right, 508, 120, 21));
        QCOMPARE(at("TotalMemoryLabel"), QRect(right, height - 100, 356, 20));
        // The fourth of the memory labels, which are 22 pixels apart and anchored to the bottom
        // edge.
        QCOMPARE(at("MemoryLeakLabel"), QRect(right, height - 100 + 3 * 22, 356, 20));
        QCOMPARE(w.switchBox(0)->geometry(), QRect(6, 2, 229, 18));
        // A detail switch is indented by 18 pixels and narrower by the same amount, so both kinds
        // end at x = 235. Its height follows from its channel index, at 18 pixels a row.
        const int detail = diagnostics::channelIndex("tracert_debug");
        QCOMPARE(w.switchBox(detail)->geometry(), QRect(24, 2 + detail * 18, 211, 18));
    }

    void buttonsWithLines_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("gateway with an answer")
            << "Btn_getRouerIpLan" << QStringList{"routeriplanv4:10.0.0.1"};
        QTest::newRow("options window absent") << "Button5" << QStringList{"Quovex_options = nil"};
        // Slots 1 to 7 are printed even when empty; the three lines after them describe the target
        // in use.
        QTest::newRow("target list and current target")
            << "Button1"
            << QStringList{"ping_liste_ipws[1]:a.example", "ping_liste_ipws[2]:10.0.0.7",
                           "ping_liste_ipws[3]:",          "ping_liste_ipws[4]:",
                           "ping_liste_ipws[5]:",          "ping_liste_ipws[6]:",
                           "ping_liste_ipws[7]:last",      "aktuelle ping_ip:10.0.0.7",
                           "aktuelle ping_ws:host7",       "aktuelle ping_ipws:a.example"};
        QTest::newRow("test page") << "Button9" << QStringList{"phpl: hallo 132"};
        QTest::newRow("name of the target")
            << "Btn_GetHostByName" << QStringList{"Name from ping_ip:10.0.0.7:host7"};
        QTest::newRow("every gateway of both families, no echo")
            << "Button7" << QStringList{"10.0.0.1", "0.0.0.0", "fe80::1%eth0", "Dauer: 0"};
        QTest::newRow("own IPv6 address") << "Button8" << QStringList{"ipv6: 2001:db8::5"};
        QTest::newRow("public name") << "Button10" << QStringList{"GetIpAddressByName: 192.0.2.10"};
        QTest::newRow("sample page answers the address found twice")
            << "B_WanIP_Test" << QStringList{"WAN-IP:198.51.100.23"};
    }
    // Each row names a button and the lines it must add at the end of the list. All rows share one
    // set of fake answers, so a row's result depends on the button alone.
    void buttonsWithLines()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, lines);
        Fixture f;
        f.network.gatewayTexts = {"10.0.0.1", "0.0.0.0"};
        f.network.v6Gateways = {QHostAddress("fe80::1%eth0")};
        // The link-local address comes first on purpose: the expected line names the second one,
        // so taking simply the first would fail.
        f.network.v6 = {QHostAddress("fe80::1%1"), QHostAddress("2001:db8::5")};
        f.echo.replies[ip4(10, 0, 0, 1)] = {true, ip4(10, 0, 0, 1), 0, 1};
        f.resolver.forward[QStringLiteral("10.0.0.1")] = {ip4(10, 0, 0, 1)};
        f.resolver.reverse[ip4(10, 0, 0, 7)] = QStringLiteral("host7");
        f.resolver.forward[QStringLiteral("example.com")] = {ip4(192, 0, 2, 10)};
        f.http.pages[f.services.environment.phpPage] = testing::FakeHttp::page("hallo 132");
        settings::TargetList targetSlots;
        targetSlots[1] = QStringLiteral("a.example");
        targetSlots[2] = QStringLiteral("10.0.0.7");
        targetSlots[7] = QStringLiteral("last");
        // Lies beyond the seven slots that the button prints; a listing that ran too far would
        // show it.
        targetSlots[8] = QStringLiteral("not shown");
        f.m.setTargetList(targetSlots);
        // "a.example" was tested and answered from 10.0.0.7 (host7).
        StateBuilder::useTarget(f.m, QStringLiteral("a.example"), QStringLiteral("10.0.0.7"),
                                QStringLiteral("host7"));

        DebugWindow w(f.m, f.services);
        // A line already in the list, to prove that a button appends and does not replace.
        w.appendLines({QStringLiteral("before")});
        click(w, button.toLatin1().constData());
        f.workers.runAll(); // the page of "php" is fetched on a worker
        // Trace lines of the probe (on the channels on at start) may come between.
        const QStringList actual = logLines(w);
        QCOMPARE(actual.first(), QStringLiteral("before"));
        // Compares just as many lines from the end as the row expects. Nine expected lines, for
        // instance, are checked against the last nine, whatever the probe traced before them.
        QCOMPARE(actual.mid(actual.size() - lines.size()), lines);
        // The address test must leave the monitor in its normal mode.
        QVERIFY(!f.m.discovery().job().pageTestMode);
        // Only the "php" button fetches a page: the sample page is scanned in place.
        QCOMPARE(f.http.requests.size(), button == QLatin1String("Button9") ? 1 : 0);
    }

    // Clicks buttons that act through callbacks, the monitor or their own caption. The single line
    // expected at the end also proves that the three clicks before it wrote nothing.
    void buttonsWithoutLines()
    {
        Fixture f;
        // The half shows that the caption is not rounded up: 2394.5 must read 2394.
        f.clock.mhz = 2394.5;
        // Opened here so that the check after Button4 can see that the click closed the menu.
        f.m.menuOpened();
        // Makes Button5 take its other branch; with the options window absent it reports "= nil".
        f.m.setOptionsOpen(true);
        DebugWindow w(f.m, f.services);
        click(w, "Button3");
        QCOMPARE(f.logs, 1);
        click(w, "Button4");
        QCOMPARE(f.form4, 1);
        QVERIFY(!f.m.menuOpen());
        click(w, "Button6");
        QCOMPARE(w.findChild<QPushButton *>("Button6")->text(), QStringLiteral("2394"));
        click(w, "Button5");
        QCOMPARE(logLines(w), QStringList{"Quovex_options <> nil"});
    }

    // The page may take up to the fetch's time limit: the window stays usable
    // meanwhile, and a window closed before the page comes gets nothing.
    void pageFetchOnAWorker_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("window still open") << false;
        QTest::newRow("window closed before the page comes") << true;
    }
    // Splits the fetch into its stages: the click may only queue a job, takeAndRun() does the
    // worker's part, and the returned hand-back is what would later run on the interface thread.
    // Between the last two the window may vanish.
    void pageFetchOnAWorker()
    {
        QFETCH(bool, closeWindow);
        Fixture f;
        f.http.pages[f.services.environment.phpPage] = testing::FakeHttp::page("hallo 132");
        // On the heap because closing the window destroys it; in the other row the test deletes it
        // itself.
        auto *w = new DebugWindow(f.m, f.services);
        QPointer<DebugWindow> window = w;
        w->appendLines({QStringLiteral("before")});
        click(*w, "Button9");
        QCOMPARE(f.http.requests.size(), 0);
        QCOMPARE(f.workers.queue.size(), size_t(1));
        QCOMPARE(logLines(*w), QStringList{"before"});
        platform::Workers::HandBack handBack = f.workers.takeAndRun();
        QCOMPARE(f.http.requests.size(), 1);
        QVERIFY(handBack);
        if (closeWindow) {
            w->close();
            // The window is not gone at once when close() returns, so this lets events run until
            // the QPointer turns null.
            QTRY_VERIFY(!window);
        }
        // With the window closed, this call must find out that its receiver is gone and do
        // nothing.
        handBack();
        if (!closeWindow) {
            QCOMPARE(logLines(*w), (QStringList{"before", "phpl: hallo 132"}));
            delete w;
        }
    }

    // The same over real worker threads: the window is closed while the fetch
    // still waits for its page, which then arrives and is dropped.
    void pageFetchDroppedAfterClose()
    {
        testing::FakeClock clock;
        testing::FakeEcho echo;
        testing::FakeResolver resolver;
        platform::ThreadWorkers workers;
        HeldHttp http;
        testing::FakeNetworkInfo network;
        testing::FakeHostFacts facts;
        core::Monitor m{core::Services{clock, echo, resolver, workers, &http, &network, &facts}};
        presentation::DebugServices services;

        auto *w = new DebugWindow(m, services);
        QPointer<DebugWindow> window = w;
        click(*w, "Button9");
        // Must come before the wait: a fetch on this thread never counts the latch down, and the
        // wait would hang instead of the test failing.
        QVERIFY(!http.onInterfaceThread);
        // From here on the worker is certainly inside the fetch, so the close below falls in the
        // middle of it.
        http.started.wait();
        w->close();
        QTRY_VERIFY(!window);
        http.released.count_down();
        // The job uses the fakes on this stack frame, so it has to be finished before they are
        // destroyed.
        QTRY_COMPARE(workers.outstanding(), 0);
        // The hand-back, queued by now, runs here and must not reach the window.
        QCoreApplication::processEvents();
    }

    // The first click stops the running timer and names its interval; the second starts it again
    // with that interval unchanged.
    void timerTwice()
    {
        Fixture f;
        f.timer.start();
        DebugWindow w(f.m, f.services);
        click(w, "Timeranaus");
        QVERIFY(!f.timer.isActive());
        click(w, "Timeranaus");
        QVERIFY(f.timer.isActive());
        QCOMPARE(f.timer.interval(), 500);
        QCOMPARE(logLines(w), (QStringList{"Timer (500) aus.", "Timer an"}));
    }

    void routeTrace_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("line");
        QTest::newRow("valid address") << "8.8.8.8"
                                       << "8.8.8.8 : ja";
        QTest::newRow("octet above 255") << "8.8.8.256"
                                         << "8.8.8.256 : nein";
        QTest::newRow("a name") << "example.com"
                                << "example.com : nein";
        // Empty input is no special case: it counts as invalid and leaves nothing before the
        // colon.
        QTest::newRow("empty") << ""
                               << " : nein";
    }
    // The typed address is only judged as valid or not; the trace itself must start in every row,
    // even for input judged "nein".
    void routeTrace()
    {
        QFETCH(QString, input);
        QFETCH(QString, line);
        Fixture f;
        StateBuilder::setDefaultAddress(f.m, QStringLiteral("10.5.5.5"));
        f.resolver.forward[QStringLiteral("10.5.5.5")] = {ip4(10, 5, 5, 5)};
        DebugWindow w(f.m, f.services);
        w.findChild<QLineEdit *>("eiptest")->setText(input);
        click(w, "btn_tracert");
        // Looks at the first line only, since the trace may add others. value() yields an empty
        // string when there is none, so the comparison fails instead of the access.
        QCOMPARE(logLines(w).value(0), line);
        // Whatever the edit says, the trace goes towards the default target.
        QCOMPARE(f.workers.queue.size(), size_t(1));
        // The trace counts as running while its job is still waiting in the queue.
        QVERIFY(f.m.routeTrace().running());
        f.workers.runAll();
        // Without this the loop below would pass even if nothing had been sent.
        QVERIFY(!f.echo.requests.empty());
        for (const auto &r : f.echo.requests)
            QCOMPARE(r.destination, ip4(10, 5, 5, 5));
    }

    void clearTakesLinesInFlight()
    {
        Fixture f;
        DebugWindow w(f.m, f.services);
        w.appendLines({QStringLiteral("one"), QStringLiteral("two")});
        trace(QStringLiteral("on its way"), diagnostics::Channel::None);
        click(w, "Clear");
        // Delivers whatever is still queued, so a line that Clear had missed would show up now.
        QCoreApplication::processEvents();
        QCOMPARE(logLines(w), QStringList());
        // All three kinds of text break must split a line, and a carriage return followed by a
        // line feed counts as one break.
        trace(QStringLiteral("a\r\nb\rc"), diagnostics::Channel::None);
        QCOMPARE(logLines(w), (QStringList{"a", "b", "c"}));
    }

    void memoryLabels_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("German separators")
            << QLocale(QLocale::German, QLocale::Germany)
            << QStringList{"Total system memory: 16.323.584 KByte",
                           "Free physical memory: 9.876.543 KByte", "Process-Memory: 52.224 KByte",
                           "Memory Loss: 1.024 KByte"};
        QTest::newRow("English separators")
            << QLocale(QLocale::English, QLocale::UnitedStates)
            << QStringList{"Total system memory: 16,323,584 KByte",
                           "Free physical memory: 9,876,543 KByte", "Process-Memory: 52,224 KByte",
                           "Memory Loss: 1,024 KByte"};
    }
    void memoryLabels()
    {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, texts);
        // Set before the window is built, so that everything in it uses the separators under test.
        QLocale::setDefault(locale);
        Fixture f;
        DebugWindow w(f.m, f.services);
        auto currentTexts = [&w] {
            QStringList t;
            for (const char *n :
                 {"TotalMemoryLabel", "FreeMemoryLabel", "ProcessMemoryLabel", "MemoryLeakLabel"})
                t << w.findChild<QLabel *>(n)->text();
            return t;
        };
        f.memory.figures = {16323584LL * 1024, 9876543LL * 1024, 51200LL * 1024};
        w.updateMemoryLabels();
        // The first refresh counts from 0.
        QCOMPARE(currentTexts().last(), QStringLiteral("Memory Loss: ") + locale.toString(51200)
                                            + QStringLiteral(" KByte"));
        // The monitor cycle refreshes the panel while the window exists.
        f.memory.figures.processResident = 52224LL * 1024;
        // The resident size has grown from 51200 to 52224 KByte since the last refresh, so the
        // loss shown is the difference, 1024.
        f.m.tick();
        QCOMPARE(currentTexts(), texts);
        // Figures that cannot be read leave their labels as they were.
        f.memory.figures = {};
        w.updateMemoryLabels();
        QCOMPARE(currentTexts(), texts);
        // The default locale belongs to the whole process; later tests get the plain C locale.
        QLocale::setDefault(QLocale::c());
    }

    void collectionRunEndUnticksTheBox()
    {
        Fixture f;
        DebugWindow w(f.m, f.services);
        auto *box = w.findChild<QCheckBox *>("cb_ipsammlung");
        // Ticking the box is what starts the collection run, as the next check shows.
        box->click();
        QVERIFY(f.m.discovery().collectionRun());
        // A collection run that wrote its file switches itself off.
        StateBuilder::setAddressPages(f.m, {QStringLiteral("http://a.test/")});
        // Takes the log that the run writes and removes it when the test ends.
        QTemporaryDir folder;
        f.m.setCollectionFolder(folder.path());
        f.m.startPublicAddressDiscovery();
        f.workers.runAll();
        QVERIFY(QFile::exists(folder.filePath("quovex_alleips.log")));
        QVERIFY(!f.m.discovery().collectionRun());
        // The box follows the monitor, although nobody clicked it a second time.
        QVERIFY(!box->isChecked());
    }

    // Order is promised per thread, not between threads: "0:0", "2:0", "0:1" is fine, "0:1" before
    // "0:0" is not.
    void linesFromWorkersInOrder()
    {
        Fixture f;
        DebugWindow w(f.m, f.services);
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 500; ++i)
                    trace(QStringLiteral("%1:%2").arg(t).arg(i), diagnostics::Channel::None);
            });
        // Blocks the interface thread until the writers are done, so trace() must return without
        // waiting for that thread.
        for (std::thread &t : threads)
            t.join();
        // Three threads with 500 lines each make 1500 blocks, far below the list's limit of 20000,
        // so no line is dropped to make room.
        QTRY_COMPARE_WITH_TIMEOUT(w.traceList()->blockCount(), 1500, 20000);
        // The number expected next from each thread; an unknown thread starts at 0.
        QHash<QString, int> next;
        for (const QString &z : logLines(w)) {
            const QString from = z.section(u':', 0, 0);
            QCOMPARE(z.section(u':', 1).toInt(), next.value(from));
            next[from] = next.value(from) + 1;
        }
    }

    // Follows the window through its whole life: the debug button creates it, then hides it, and
    // only closing destroys it. A window opened after that starts afresh.
    void livesUnderTheMainWindow()
    {
        Fixture f;
        presentation::MainWindow mainWindow(f.m, QSize(1920, 1080));
        // Set before the first click, because the debug window is not created until then.
        mainWindow.debugServices = f.services;
        f.m.menuOpened();
        QVERIFY(!mainWindow.debugWindow());
        mainWindow.onDebugClicked();
        QPointer<DebugWindow> first = mainWindow.debugWindow();
        QVERIFY(first && first->isVisible());
        QVERIFY(!f.m.menuOpen());
        mainWindow.onDebugClicked();
        // The second click must hide the same window, not replace it.
        QCOMPARE(mainWindow.debugWindow(), first.data());
        QVERIFY(!first->isVisible());
        // Hidden, it still takes lines and keeps its switches working.
        trace(QStringLiteral("while hidden"), diagnostics::Channel::None);
        QTRY_COMPARE(first->traceList()->toPlainText(), QStringLiteral("while hidden"));
        QTest::mouseClick(first->findChild<QCheckBox *>("cb_Registry"), Qt::LeftButton);
        QTest::mouseClick(first->findChild<QCheckBox *>("cb_ping"), Qt::LeftButton);
        QVERIFY(f.clearStoredSettingsFlag);

        first->close();
        // The monitor has to learn of the close at once, even though the window object itself goes
        // a little later.
        QVERIFY(!f.m.forced().diagnosticsOpen());
        QTRY_VERIFY(!first);
        QVERIFY(!mainWindow.debugWindow());
        // Traced while no window exists; the next window must not show it, so lines are not stored
        // up for it.
        trace(QStringLiteral("lost"), diagnostics::Channel::None);

        mainWindow.onDebugClicked();
        DebugWindow *second = mainWindow.debugWindow();
        QVERIFY(second && second->isVisible());
        // Gives a late line the chance to arrive before the list is checked to be empty.
        QCoreApplication::processEvents();
        QCOMPARE(second->traceList()->toPlainText(), QString());
        QVERIFY(!second->findChild<QCheckBox *>("cb_ping")->isChecked());
        QVERIFY(!second->findChild<QCheckBox *>("cb_Registry")->isChecked());
        QVERIFY(f.clearStoredSettingsFlag); // the store's flag outlives the window
    }
};

// Supplies main() with the application object that widgets and their events need.
QTEST_MAIN(DebugWindowTest)
#include "debug_window_test.moc"
