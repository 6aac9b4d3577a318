/*
 * Tests how the public address is found in web pages and how the result reaches the monitor. The
 * first tests feed plain values to the text scan, the range check, the block reader and the page
 * list; the next ones fetch through a FakeHttp that answers from its table of URLs and records the
 * requests. The last group goes through core::Monitor, where the order counts: start the
 * discovery, let workers.runAll() run the work and its hand-back, then call takePublicAddress().
 * The text "00" is the answer for a page without a usable address, which the monitor shows as
 * 0.0.0.0.
 */
#include "core/monitor.h"
#include "fakes.h"
#include "probe_fakes.h"
#include "probes/public_address.h"
#include "state_builder.h"
#include "trace_capture.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace quovex;
using testing::FakeHttp;

namespace {

// Separates addresses by more than the fifteen characters one candidate takes in.
const QString gap = QStringLiteral(" -------------------- ");

// Holds one private address, which the scan skips, and the same public address twice, once as text
// and once inside an attribute. The letters abc right behind the second copy are no digits and so
// must not change its last group, or the two copies would no longer agree.
const char *samplePage = "<html><head><title>Wie ist meine IP?</title></head><body>\n"
                         "<div class=\"box\"><h1>Ihre Verbindung</h1>\n"
                         "<p>Eigene IP: 192.168.178.20</p>\n"
                         "<p>Sie sind im Internet unterwegs mit der Adresse "
                         "<b>84.23.117.9</b> &ndash; so sehen Sie andere Seiten.</p>\n"
                         "<p class=\"klein\">Stand: heute</p>\n"
                         "<span id=\"ip\" data-x=\"84.23.117.9abc\">Kopieren</span>\n"
                         "</div></body></html>\n";

// One monitor with all its services faked. No work runs until a test calls workers.runAll(), so a
// test can look at the state between the start and the hand-back.
struct MonitorFixture {
    testing::FakeClock clock;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    FakeHttp http;
    // Must stay the last member: members are built in the order of declaration and destroyed in
    // reverse, so the fakes exist before the monitor receives them and outlive it.
    core::Monitor monitor{core::Services{clock, echo, resolver, workers, &http}};
};

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name with
// _data added. Column names and types there must match the QFETCH lines, which are checked only at
// run time.
class PublicAddressTest : public QObject {
    Q_OBJECT

private slots:
    void extraction_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("answer");
        QTest::newRow("address twice beats address once")
            << "a 10.0.0.1" + gap + "80.1.2.3" + gap + "80.1.2.3 end"
            << "80.1.2.3";
        QTest::newRow("the only address") << "Ihre IP: 93.184.216.34 fertig"
                                          << "93.184.216.34";
        // Several candidates need two that agree. Without agreement the scan does not prefer the
        // first one but answers "00".
        QTest::newRow("two different addresses give none") << "1.1.1.1" + gap + "2.2.2.2"
                                                           << "00";
        QTest::newRow("three different addresses give none")
            << "1.1.1.1" + gap + "2.2.2.2" + gap + "3.3.3.3"
            << "00";
        QTest::newRow("near addresses spoil each other but the last")
            << "a 1.1.1.1 b 2.2.2.2 c 3.3.3.3"
            << "3.3.3.3";
        QTest::newRow("a fifth candidate is not counted")
            << "1.1.1.1" + gap + "2.2.2.2" + gap + "3.3.3.3" + gap + "4.4.4.4" + gap + "2.2.2.2"
            << "00";
        QTest::newRow("agreement among the first four wins")
            << "1.1.1.1" + gap + "2.2.2.2" + gap + "3.3.3.3" + gap + "2.2.2.2" + gap + "1.1.1.1"
            << "2.2.2.2";
        // At most three digits are taken in front of the first dot, so 1234 becomes 234 and the
        // rest still forms a valid address.
        QTest::newRow("first group cut to its last three digits") << "1234.5.6.7"
                                                                  << "234.5.6.7";
        // The tag lies within the fifteen characters of the candidate. Its characters are left out
        // and the digits close up, so 4 and 2 become 42.
        QTest::newRow("digits after the address join its last group") << "1.2.3.4</b>2"
                                                                      << "1.2.3.42";
        // Fewer than three characters stand before the first dot here; the scan must not reach
        // back beyond the start of the text.
        QTest::newRow("address at the very start") << "1.2.3.4 ist Ihre Adresse"
                                                   << "1.2.3.4";
        QTest::newRow("page without a dot") << "keine Adresse hier"
                                            << "00";
        QTest::newRow("empty page") << ""
                                    << "00";
        QTest::newRow("loopback is never the public address") << "IP 127.0.0.1 ok"
                                                              << "00";
        // Naming an address twice is normally enough to win, so the private ranges have to be
        // sorted out before the candidates are compared.
        QTest::newRow("router page naming its LAN address twice gives none")
            << "Router 192.168.178.1" + gap + "Gateway 192.168.178.1"
            << "00";
        QTest::newRow("LAN address beside the public one does not spoil it")
            << "Ihr Rechner 169.254.3.4" + gap + "Ihre IP 93.184.216.34"
            << "93.184.216.34";
        QTest::newRow("skipped addresses take no slot")
            << "10.1.1.1" + gap + "172.16.0.1" + gap + "192.168.1.1" + gap + "100.64.0.1" + gap
                   + "0.1.2.3" + gap + "255.255.255.255" + gap + "80.1.2.3" + gap + "80.1.2.3"
            << "80.1.2.3";
        // 300 is above 255, so the text is not a valid address and nothing else on the page can
        // stand in for it.
        QTest::newRow("invalid octet is no candidate") << "IP 300.1.1.1 ok"
                                                       << "00";
        QTest::newRow("sample page answers the address given twice")
            << QString::fromLatin1(samplePage) << "84.23.117.9";
    }
    void extraction()
    {
        QFETCH(QString, page);
        QFETCH(QString, answer);
        QCOMPARE(probes::addressFromPage(page), answer);
    }

    void rangesThatAreNeverPublic_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("possible");
        // The rows with leading zeros tell decimal from octal: 010 is 10 in decimal and therefore
        // private, but would be 8 in octal and pass as public. Likewise 0172.016 has to be read as
        // 172.16.
        const QList<std::pair<const char *, bool>> rows = {
            {"0.0.0.0", false},
            {"0.255.255.255", false},
            {"1.0.0.0", true},
            {"9.255.255.255", true},
            {"10.0.0.0", false},
            {"10.255.255.255", false},
            {"11.0.0.0", true},
            {"100.63.255.255", true},
            {"100.64.0.0", false},
            {"100.127.255.255", false},
            {"100.128.0.0", true},
            {"126.255.255.255", true},
            {"127.0.0.1", false},
            {"128.0.0.0", true},
            {"169.253.255.255", true},
            {"169.254.0.0", false},
            {"169.254.255.255", false},
            {"169.255.0.0", true},
            {"172.15.255.255", true},
            {"172.16.0.0", false},
            {"172.31.255.255", false},
            {"172.32.0.0", true},
            {"192.167.255.255", true},
            {"192.168.0.0", false},
            {"192.168.255.255", false},
            {"192.169.0.0", true},
            {"255.255.255.254", true},
            {"255.255.255.255", false},
            // Groups are read as decimal, leading zeros and all, as the validity check reads them.
            {"010.1.2.3", false},
            {"0172.016.1.1", false},
            {"0011.1.2.3", true},
        };
        // Each row is named after its address, so a failure names the address at once.
        for (const auto &[address, possible] : rows)
            QTest::newRow(address) << QString::fromLatin1(address) << possible;
    }
    void rangesThatAreNeverPublic()
    {
        QFETCH(QString, address);
        QFETCH(bool, possible);
        QCOMPARE(probes::canBePublic(address), possible);
    }

    // The page is read in blocks of 1024 bytes. A zero byte cuts off the rest of its own block,
    // while the next block is read again from its start.
    void zeroByteEndsItsBlockOnly_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        // The length is given because a QByteArray made from a bare character pointer would itself
        // stop at the zero, and the function under test would never see it.
        QTest::newRow("zero inside a short page") << QByteArray("abc\0def", 7) << "abc";
        QTest::newRow("zero first") << QByteArray("\0abc", 4) << "";
        // The first block is filled exactly, so that "b\0c" begins a block of its own. The zero at
        // index 10 leaves ten letters a, the second block adds b, and the 1013 bytes behind the
        // first zero are lost.
        QByteArray twoBlocks = QByteArray(1024, 'a');
        twoBlocks[10] = '\0';
        twoBlocks += QByteArray("b\0c", 3);
        QTest::newRow("next block is read again") << twoBlocks << QString(10, u'a') + u'b';
        QTest::newRow("latin-1 bytes kept")
            << QByteArray("Gr\xfc\xdf 1.2.3.4") << QString::fromLatin1("Gr\xfc\xdf 1.2.3.4");
    }
    void zeroByteEndsItsBlockOnly()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QCOMPARE(probes::pageFromBlocks(body), text);
    }

    // One page stands in the list twice, at index 6 and 9, so 35 entries make 34 different ones.
    // The shuffle test on the monitor counts on 35 entries too, so a changed list needs changes
    // there as well.
    void pageList()
    {
        const QStringList list = probes::defaultAddressPages();
        QCOMPARE(list.size(), 35);
        QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), 34);
        QCOMPARE(list[6], list[9]);
        for (const QString &page : list)
            QVERIFY2(page.startsWith(QLatin1String("http://")), qPrintable(page));
    }

    // The shuffle goes through the positions from front to back and swaps each with a drawn one.
    // After the first two draws, 32 and 0, position 0 holds "1", position 1 holds "32" and
    // position 32 holds "0".
    void shuffleSwapsEachPositionWithTheDraw()
    {
        QStringList list;
        for (int i = 0; i < 35; ++i)
            list << QString::number(i);
        // Keeps the bound of each draw. The random source must return a value below it, and 32 is
        // the highest allowed for 33.
        QList<int> bounds;
        // Draws 32, 0, 32, 0, ...: position 0 <-> 32, 1 <-> 0, 2 <-> 32, ...
        int draw = 0;
        probes::shuffleAddressPages(list, [&](int bound) {
            bounds << bound;
            return (draw++ % 2 == 0) ? 32 : 0;
        });
        // Round brackets make a list of 35 entries that are all 33; braces would make a list of
        // the two numbers. The bound stays 33 although the list has 35 entries, so the last two
        // positions are never drawn.
        QCOMPARE(bounds, QList<int>(35, 33));
        QStringList expected;
        for (int i = 0; i < 35; ++i)
            expected << QString::number(i);
        // Starts the draws again from the beginning, so that the expected list is swapped in the
        // same sequence as the real one.
        draw = 0;
        for (int i = 0; i < 35; ++i)
            expected.swapItemsAt(i, (draw++ % 2 == 0) ? 32 : 0);
        QCOMPARE(list, expected);
        QCOMPARE(list.size(), 35);
    }

    // With each draw 0, one pass moves the last page to the front and shifts the others back by
    // one. A second pass would shift them again, so the comparison also shows that the list is
    // shuffled just once.
    void monitorShufflesOnceFromItsRandomSource()
    {
        MonitorFixture f;
        // Has to come before initialize(), which already draws from the random source while
        // filling the list.
        f.monitor.setRandomSource([](int) { return 0; });
        f.monitor.initialize(); // fills the page list
        QStringList expected = probes::defaultAddressPages();
        for (int i = 0; i < 35; ++i)
            expected.swapItemsAt(i, 0);
        QCOMPARE(f.monitor.discovery().pages(), expected);
    }

    void getHtmlAsksAsTheProgramAlwaysDid()
    {
        FakeHttp http;
        http.pages.insert(QStringLiteral("http://a.test/"), FakeHttp::page("IP 1.2.3.4"));
        // The time limit comes first and the byte limit second; two different numbers make a
        // mix-up visible in the request.
        QCOMPARE(probes::fetchPage(&http, QStringLiteral("http://a.test/"), {1234, 5678}),
                 QStringLiteral("IP 1.2.3.4"));
        QCOMPARE(http.requests.size(), 1);
        QCOMPARE(http.requests[0].userAgent, QByteArray("Mozilla 3.0 (compatible)"));
        QCOMPARE(http.requests[0].timeoutMs, 1234);
        QCOMPARE(http.requests[0].maxBytes, qint64(5678));
    }

    // Each kind of failure leaves its own line in the trace. CutShort stands for two of them, and
    // the capped flag decides whether the line speaks of a broken connection or of the size limit.
    void getHtmlFailuresGiveEmptyText_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("capped");
        QTest::addColumn<bool>("noClient");
        QTest::addColumn<QString>("line");
        // Without a client there is no response at all, so the outcome 0 in this row plays no
        // part.
        QTest::newRow("no client")
            << 0 << false << true
            << "GetHTML/hSession-Exception:Konnte keine Verbindung zum Internet herstellen.";
        QTest::newRow("page not reachable")
            << int(platform::HttpClient::Outcome::OpenFailed) << false << false
            << "GetHTML/hService-Exception:Verbindung zur Datei fehlgeschlagen.";
        QTest::newRow("too slow") << int(platform::HttpClient::Outcome::TimedOut) << false << false
                                  << "GetHTML/Zeitlimit: Seite nicht in 30000 ms geladen.";
        QTest::newRow("connection broke before the end of the page")
            << int(platform::HttpClient::Outcome::CutShort) << false << false
            << "GetHTML/Seite unvollständig: Verbindung vor dem Ende abgebrochen.";
        QTest::newRow("page longer than the limit")
            << int(platform::HttpClient::Outcome::CutShort) << true << false
            << "GetHTML/Seite nach 1048576 Bytes abgeschnitten.";
    }
    void getHtmlFailuresGiveEmptyText()
    {
        QFETCH(int, outcome);
        QFETCH(bool, capped);
        QFETCH(bool, noClient);
        QFETCH(QString, line);
        testing::TraceCapture trace;
        FakeHttp http;
        platform::HttpClient::Response r;
        r.outcome = platform::HttpClient::Outcome(outcome);
        r.capped = capped;
        r.body = "IP 1.2.3.4"; // never used on failure
        http.pages.insert(QStringLiteral("http://a.test/"), r);
        // No limits are passed, so the defaults apply: 30000 ms and 1048576 bytes, the numbers
        // that appear in the expected lines. The result must be empty even though the body holds
        // an address.
        QCOMPARE(probes::fetchPage(noClient ? nullptr : &http, QStringLiteral("http://a.test/")),
                 QString());
        // Compares the whole trace, so a second line for the same failure would fail the test too.
        QCOMPARE(trace.lines(), QStringList{line});
    }

    void discoveryAsksOnlyTheFirstPage_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("fetched");
        QTest::newRow("entry without scheme gets http://") << "a.test/ip"
                                                           << "http://a.test/ip";
        QTest::newRow("entry with http:// anywhere is kept") << "x.test/?u=http://a"
                                                             << "x.test/?u=http://a";
        QTest::newRow("scheme test ignores case") << "HTTP://A.test/"
                                                  << "HTTP://A.test/";
    }
    void discoveryAsksOnlyTheFirstPage()
    {
        QFETCH(QString, entry);
        QFETCH(QString, fetched);
        testing::TraceCapture trace;
        FakeHttp http;
        // Stored under the URL after the scheme was added; a request for any other spelling would
        // not find this page.
        http.pages.insert(fetched, FakeHttp::page("Adresse 5.6.7.8"));
        probes::PublicAddressJob request;
        request.addressPages = {entry, QStringLiteral("http://b.test/")};
        const probes::PublicAddressAnswer answer = probes::discoverPublicAddress(request, &http);
        QCOMPARE(answer.result, QStringLiteral("5.6.7.8"));
        QVERIFY(!answer.collectionWritten);
        QCOMPARE(http.requests.size(), 1);
        QCOMPARE(http.requests[0].url, fetched);
        QCOMPARE(trace.starting(QStringLiteral("1.Versuch-Result: ")),
                 QStringList{QStringLiteral("1.Versuch-Result: 5.6.7.8")});
    }

    // The stored page goes through the same scan as a fetched one, but the client is not asked,
    // although it is there and the list has an entry.
    void testModeScansTheStoredPage()
    {
        FakeHttp http;
        probes::PublicAddressJob request;
        request.addressPages = {QStringLiteral("http://a.test/")};
        request.pageTestMode = true;
        request.testPage = QString::fromLatin1(samplePage);
        QCOMPARE(probes::discoverPublicAddress(request, &http).result,
                 QStringLiteral("84.23.117.9"));
        QVERIFY(http.requests.isEmpty());
    }

    void collectionRunAsksAllButTheLastPage()
    {
        testing::TraceCapture trace;
        QTemporaryDir dir;
        FakeHttp http;
        probes::PublicAddressJob request;
        for (int i = 0; i < 35; ++i)
            request.addressPages << QStringLiteral("http://p%1.test/").arg(i);
        http.pages.insert(QStringLiteral("http://p0.test/"), FakeHttp::page("kaputt"));
        http.pages.insert(QStringLiteral("http://p1.test/"), FakeHttp::page("IP 9.9.9.9"));
        // The last page has an address to give, so its absence from the file shows that it was
        // really not asked.
        http.pages.insert(QStringLiteral("http://p34.test/"), FakeHttp::page("IP 7.7.7.7"));
        request.collectionRun = true;
        request.collectionFolder = dir.path();

        const probes::PublicAddressAnswer answer = probes::discoverPublicAddress(request, &http);

        QCOMPARE(http.requests.size(), 34);
        QCOMPARE(http.requests.last().url, QStringLiteral("http://p33.test/"));
        QCOMPARE(answer.result, QStringLiteral("00")); // the first page's answer
        QVERIFY(answer.collectionWritten);
        QFile file(dir.filePath(QStringLiteral("quovex_alleips.log")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        // Each page gets an empty line, its URL and a colon, followed by the address and a
        // semicolon if one was found. Pages without an address keep their entry.
        QVERIFY(content.startsWith(
            "\r\n\r\nhttp://p0.test/:\r\n\r\nhttp://p1.test/:9.9.9.9;\r\n\r\nhttp://p2.test/:"));
        QVERIFY(content.endsWith("\r\n\r\nhttp://p33.test/:"));
        // The number in this line is one higher than the 34 pages asked.
        QCOMPARE(trace.starting(QStringLiteral("35.Versuch-Result: ")),
                 QStringList{QStringLiteral("35.Versuch-Result: 00")});
    }

    // The failure leaves as an exception instead of an answer of "00", so a caller can tell it
    // from a page without an address. Through the monitor, failedCollectionRunKeepsItRequested()
    // shows what becomes of it.
    void collectionFileThatCannotBeWrittenFailsTheRun()
    {
        FakeHttp http;
        probes::PublicAddressJob request;
        request.addressPages = {QStringLiteral("http://a.test/")};
        request.collectionRun = true;
        request.collectionFolder = QStringLiteral("/nonexistent/quovex-test");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, probes::discoverPublicAddress(request, &http));
    }

    // The first folder is taken if it can be written to; otherwise the second is used and created
    // with its parents, here app and data. The first folder of the second call does not exist, so
    // the fallback is taken even when the test runs as root.
    void collectionFolderFallsBackWhenProgramFolderIsNotWritable()
    {
        QTemporaryDir fallback;
        const QString target = fallback.filePath(QStringLiteral("app/data"));
        QCOMPARE(probes::chooseCollectionFolder(fallback.path(), target), fallback.path());
        QCOMPARE(probes::chooseCollectionFolder(QStringLiteral("/nonexistent/bin"), target),
                 target);
        QVERIFY(QFileInfo(target).isDir());
    }

    // --- Through the monitor: worker, hand-back and take-over ---

    void takeOver_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("line");
        QTest::newRow("address") << QByteArray("IP 5.6.7.8") << "5.6.7.8" << true << "";
        QTest::newRow("page without address") << QByteArray("nichts") << "0.0.0.0" << false
                                              << ") = 00 - Fehler in der Routine selbst";
    }
    void takeOver()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        QFETCH(bool, ok);
        QFETCH(QString, line);
        MonitorFixture f;
        testing::StateBuilder::setAddressPages(f.monitor, {QStringLiteral("http://a.test/")});
        f.http.pages.insert(QStringLiteral("http://a.test/"), FakeHttp::page(body));
        // Set by hand so that the check after runAll() means something: the flag is seen to go
        // from true to false with the hand-back.
        testing::StateBuilder::setDiscoveryRunning(f.monitor, true);
        f.monitor.startPublicAddressDiscovery();
        f.workers.runAll();
        QVERIFY(!f.monitor.discovery().running());

        testing::TraceCapture trace;
        f.monitor.takePublicAddress();
        QCOMPARE(f.monitor.discovery().address(), shown);
        QCOMPARE(f.monitor.discovery().valid(), ok);
        const QStringList error = trace.starting(
            QStringLiteral("procedure TQuovexWan_main.routerwanip_aus_cs_holen; (alt:0.0.0.0"));
        QCOMPARE(error, line.isEmpty()
                            ? QStringList()
                            : QStringList{
                                "procedure TQuovexWan_main.routerwanip_aus_cs_holen; (alt:0.0.0.0"
                                + line});
        // The cell keeps its value: the next take-over shows the same.
        f.monitor.takePublicAddress();
        QCOMPARE(f.monitor.discovery().address(), shown);
    }

    void beforeAnyResultNothingIsKnown()
    {
        MonitorFixture f;
        testing::TraceCapture trace;
        f.monitor.takePublicAddress();
        QCOMPARE(f.monitor.discovery().address(), QStringLiteral("0.0.0.0"));
        QVERIFY(!f.monitor.discovery().valid());
        QCOMPARE(
            trace.starting(
                QStringLiteral("procedure TQuovexWan_main.routerwanip_aus_cs_holen; (alt:")),
            QStringList{
                "procedure TQuovexWan_main.routerwanip_aus_cs_holen; (alt:0.0.0.0) = _ - Exception"});
    }

    // With diagnostics open and the result forced, the address is made up without any request. The
    // last group is the drawn number: the bound is 254, the source returns 253, and the address
    // ends in .253.
    void forcedOnlineMakesUpAnAddress()
    {
        MonitorFixture f;
        testing::StateBuilder::setAddressPages(f.monitor, {QStringLiteral("http://a.test/")});
        f.monitor.setDiagnosticsOpen(true);
        f.monitor.setForcedResults(true, false);
        int bound = 0;
        f.monitor.setRandomSource([&bound](int b) {
            bound = b;
            return b - 1;
        });
        f.monitor.startPublicAddressDiscovery();
        f.workers.runAll();
        f.monitor.takePublicAddress();
        QCOMPARE(bound, 254);
        QCOMPARE(f.monitor.discovery().address(), QStringLiteral("222.123.123.253"));
        QVERIFY(f.monitor.discovery().valid());
        QVERIFY(f.http.requests.isEmpty());
    }

    void collectionRunEndsTheCollectionOnTheInterfaceThread()
    {
        MonitorFixture f;
        QTemporaryDir dir;
        // Two pages are needed because a collection run leaves out the last one; a.test is asked
        // and b.test is not.
        testing::StateBuilder::setAddressPages(
            f.monitor, {QStringLiteral("http://a.test/"), QStringLiteral("http://b.test/")});
        f.http.pages.insert(QStringLiteral("http://a.test/"), FakeHttp::page("IP 5.6.7.8"));
        f.monitor.setAddressCollection(true);
        f.monitor.setCollectionFolder(dir.path());
        f.monitor.setDiagnosticsOpen(true);
        int switchedOff = 0;
        // Connected before runAll(), since the signal comes with the hand-back and would otherwise
        // be missed.
        QObject::connect(&f.monitor.notifier(), &core::MonitorNotifier::addressCollectionEnded,
                         [&switchedOff] { ++switchedOff; });
        f.monitor.startPublicAddressDiscovery();
        QVERIFY(f.monitor.discovery().collectionRun()); // cleared only when the result is back
        f.workers.runAll();
        QVERIFY(!f.monitor.discovery().collectionRun());
        QCOMPARE(switchedOff, 1);
        f.monitor.takePublicAddress();
        QCOMPARE(f.monitor.discovery().address(), QStringLiteral("5.6.7.8"));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("quovex_alleips.log"))));
    }

    // The folder does not exist, so writing the file throws in the worker. The exception is caught
    // and traced there, and the request for a collection stays set, whereas a successful run
    // clears it.
    void failedCollectionRunKeepsItRequested()
    {
        MonitorFixture f;
        testing::TraceCapture trace;
        testing::StateBuilder::setAddressPages(f.monitor, {QStringLiteral("http://a.test/")});
        f.http.pages.insert(QStringLiteral("http://a.test/"), FakeHttp::page("IP 5.6.7.8"));
        f.monitor.setAddressCollection(true);
        f.monitor.setCollectionFolder(QStringLiteral("/nonexistent/quovex-test"));
        f.monitor.startPublicAddressDiscovery();
        f.workers.runAll();
        QVERIFY(f.monitor.discovery().collectionRun());
        QVERIFY(trace.lines().contains(QStringLiteral("+++++TWanIPThread.Execute exception")));
        // The run handed back a failure, not a page without an address.
        trace.clear();
        f.monitor.takePublicAddress();
        QVERIFY(!f.monitor.discovery().hasAddress());
        QCOMPARE(
            trace.starting(
                QStringLiteral("procedure TQuovexWan_main.routerwanip_aus_cs_holen; (alt:")),
            QStringList{
                "procedure TQuovexWan_main.routerwanip_aus_cs_holen; (alt:0.0.0.0) = _ - Exception"});
    }

    // The work is started before stop() and run after it, as with a page that answers late. Its
    // address must not reach a monitor that has been stopped.
    void resultAfterStopIsDropped()
    {
        MonitorFixture f;
        testing::StateBuilder::setAddressPages(f.monitor, {QStringLiteral("http://a.test/")});
        f.http.pages.insert(QStringLiteral("http://a.test/"), FakeHttp::page("IP 5.6.7.8"));
        f.monitor.startPublicAddressDiscovery();
        f.monitor.stop();
        f.workers.runAll();
        f.monitor.takePublicAddress();
        QVERIFY(!f.monitor.discovery().hasAddress());
    }
};

// Runs the tests with a QCoreApplication and without a GUI. The .moc include has to follow the
// class, because Q_OBJECT is used in a source file here and not in a header.
QTEST_GUILESS_MAIN(PublicAddressTest)
#include "public_address_test.moc"
