// The public IPv6 address: the page scan's IPv6 candidates, the discovery over
// IPv6 and how the monitor carries its result next to the IPv4 one.

#include "core/monitor.h"
#include "monitor_fakes.h"
#include "probes/public_address.h"
#include "state_builder.h"
#include "trace_capture.h"

#include <QtTest>

using namespace quovex;
using platform::IpFamily;
using testing::FakeHttp;

namespace {

// Separates addresses by more than one candidate's run.
const QString gap = QStringLiteral(" -------------------- ");

// The placeholder addressV6() shows while no IPv6 address is held. The checks and the expected
// columns take it from the core constant, so rewording the placeholder breaks no test.
const QString unknown = QString::fromLatin1(core::kUnknownAddressV6);

// A monitor on fakes with three address pages. Their order matters: the position checks below
// count a.test as 0, b.test as 1 and c.test as 2, and after c.test the position wraps to 0.
struct MonitorFixture : testing::MonitorWithFakes {
    MonitorFixture()
    {
        testing::StateBuilder::setAddressPages(m, {QStringLiteral("http://a.test/"),
                                                   QStringLiteral("http://b.test/"),
                                                   QStringLiteral("http://c.test/")});
    }
    /** One discovery, handed back and taken over by the cycle. */
    void discover()
    {
        // The three calls depend on their order: the start hands the job to the fake workers,
        // runAll() carries it out on the spot, and the result shows in discovery() once the
        // monitor has taken it.
        m.startPublicAddressDiscovery();
        workers.runAll();
        m.takePublicAddress();
    }
    // Keeps the order of the requests, so comparing the list checks which family went first as
    // well as how often each was asked. A request made without a family would appear as an empty
    // optional and fail the comparison.
    QList<std::optional<IpFamily>> families() const
    {
        QList<std::optional<IpFamily>> f;
        for (const auto &r : http.requests)
            f << r.family;
        return f;
    }
};

// Returns the URLs in the order they were asked, so a comparison also covers where a walk started
// and where it ended.
QStringList urlsAskedOver(const FakeHttp &http, IpFamily family)
{
    QStringList urls;
    for (const auto &r : http.requests)
        if (r.family == family)
            urls << r.url;
    return urls;
}

} // namespace

// The tests go from the inside out: first the page scan and the range check as plain functions,
// then one discovery job against a fake HTTP client, then the result's way through the monitor. Qt
// Test runs a slot ending in _data first and then the slot of the same name once per row.
class PublicAddressV6Test : public QObject {
    Q_OBJECT

private slots:
    // Each row is a page text and the answer of the scan, where "00" means that no address was
    // found or agreed on.
    void extraction_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("answer");
        QTest::newRow("plain text page") << "2001:db8::7\n"
                                         << "2001:db8::7";
        QTest::newRow("in HTML, shown compressed")
            << "<html><body><p>Your IP address is <b>2001:DB8:0:0:0:0:0:7</b></p></body></html>"
            << "2001:db8::7";
        // The first and third candidates differ as text but are the same address. Comparing the
        // raw text would see three different candidates and find no agreement.
        QTest::newRow("long and short forms of one address agree")
            << "2001:0db8:0000:0000:0000:0000:0000:0007" + gap + "2001:db8::1" + gap + "2001:db8::7"
            << "2001:db8::7";
        QTest::newRow("two different addresses give none") << "2001:db8::1" + gap + "2001:db8::2"
                                                           << "00";
        // The four slots hold ::1, ::2, ::3 and ::2, so ::2 is the one that repeats. The fifth
        // candidate would give ::1 a pair as well, but it comes too late to count.
        QTest::newRow("agreement among the first four wins")
            << "2001:db8::1" + gap + "2001:db8::2" + gap + "2001:db8::3" + gap + "2001:db8::2" + gap
                   + "2001:db8::1"
            << "2001:db8::2";
        // The slots are full with four different addresses before ::2 appears again, so its
        // repetition changes nothing.
        QTest::newRow("a fifth candidate is not counted")
            << "2001:db8::1" + gap + "2001:db8::2" + gap + "2001:db8::3" + gap + "2001:db8::4" + gap
                   + "2001:db8::2"
            << "00";
        // The 6 and the colon are valid address characters too: "6:2001:db8::7" parses as an
        // address of its own, so being well-formed is not enough to accept the whole run.
        QTest::newRow("label ending in a digit glued on") << "IPv6:2001:db8::7"
                                                          << "2001:db8::7";
        // The p is no hex digit, so the run starts with a single colon, which no valid address
        // does. That colon must be dropped, not the candidate.
        QTest::newRow("label glued on by its colon alone") << "ip:2001:db8::7"
                                                           << "2001:db8::7";
        // The same trap with a letter: after the last s the run reads "e:2001:db8::7", again a
        // well-formed address.
        QTest::newRow("label ending in a hex letter glued on") << "Adresse:2001:db8::7"
                                                               << "2001:db8::7";
        QTest::newRow("colon after the address") << "Ihre IP 2001:db8::7: notiert"
                                                 << "2001:db8::7";
        // The full stop must not be taken for the start of a dotted IPv4 tail, which would rule
        // the address out as in the row with a dotted tail below.
        QTest::newRow("end of a sentence") << "Your address is 2001:db8::7."
                                           << "2001:db8::7";
        QTest::newRow("in brackets with a port") << "http://[2001:db8::7]:8080/"
                                                 << "2001:db8::7";
        QTest::newRow("JSON") << R"({"ip":"2001:db8::7","v":6})"
                              << "2001:db8::7";
        // Nine addresses that cannot be public stand before the two good ones. If they took slots,
        // all four would be gone before 2001:db8::7 was reached.
        QTest::newRow("skipped addresses take no slot")
            << "fe80::1%eth0" + gap + "fd12:3456::1" + gap + "::1" + gap + "ff02::1" + gap
                   + "::" + gap + "::ffff:c000:207" + gap + "64:ff9b::c000:207" + gap + "fec0::1"
                   + gap + "2001:20::1" + gap + "2001:db8::7" + gap + "2001:db8::7"
            << "2001:db8::7";
        QTest::newRow("IPv4-mapped in dotted form") << "::ffff:203.0.113.7"
                                                    << "00";
        // Cutting at the first dot would leave 2001:db8::203, well-formed and in an accepted
        // range, yet not what the page printed.
        QTest::newRow("address with a dotted tail") << "2001:db8::203.0.113.7"
                                                    << "00";
        QTest::newRow("page without a colon") << "Ihre IP: unbekannt. 203.0.113.7"
                                              << "00";
        QTest::newRow("only colons") << "::::::"
                                     << "00";
        QTest::newRow("three colons") << "a:::b"
                                      << "00";
        QTest::newRow("two double colons") << "2001::db8::7"
                                           << "00";
        // Stopping after eight groups would yield 2001:db8:1:2:3:4:5:6, an address the page does
        // not contain.
        QTest::newRow("nine groups") << "2001:db8:1:2:3:4:5:6:7"
                                     << "00";
        // The whole run is refused. Taking four digits of the last group would invent
        // 2001:db8::1234.
        QTest::newRow("group of five digits") << "2001:db8::12345"
                                              << "00";
        QTest::newRow("address inside a long colon run")
            << QString(5000, u':') + "2001:db8::7" + QString(5000, u':') << "00";
        // The first group is "aaa...a2001". Looking back just four digits from the colon would
        // wrongly find 2001:db8::7.
        QTest::newRow("address glued to a long hex word") << QString(5000, u'a') + "2001:db8::7"
                                                          << "00";
        // Some of these do parse: the EUI has eight groups of hex digits, "a::after" begins with
        // a::af, and dead:beef::1 is complete. It is their range outside 2000::/3 that rules them
        // out.
        QTest::newRow("times, hardware addresses and style sheets")
            << "Stand 12:30:45, MAC 00:1a:2b:3c:4d:5e, EUI 00:1a:2b:ff:fe:3c:4d:5e, "
               "a::after, li:hover, dead:beef::1, http://x.test/"
            << "00";
    }
    void extraction()
    {
        QFETCH(QString, page);
        QFETCH(QString, answer);
        QCOMPARE(probes::addressFromPage(page, IpFamily::V6), answer);
    }

    // The same page is scanned once per family, and the two answers must not influence each other.
    void eachFamilyFromItsOwnSlots_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("v4");
        QTest::addColumn<QString>("v6");
        QTest::newRow("a page printing both families")
            << "<p>IPv4: 203.0.113.7</p>" + gap + "<p>IPv6: 2001:db8::7</p>"
            << "203.0.113.7"
            << "2001:db8::7";
        QTest::newRow("an IPv6 address spoils no IPv4 agreement")
            << "203.0.113.7" + gap + "2001:db8::1" + gap + "2001:db8::2" + gap + "203.0.113.7"
            << "203.0.113.7"
            << "00";
        // The dotted part is still read as an IPv4 address, while the IPv6 scan refuses the mapped
        // form as a whole.
        QTest::newRow("IPv4-mapped counts for IPv4 only") << "::ffff:203.0.113.7"
                                                          << "203.0.113.7"
                                                          << "00";
    }
    void eachFamilyFromItsOwnSlots()
    {
        QFETCH(QString, page);
        QFETCH(QString, v4);
        QFETCH(QString, v6);
        // Without a family argument the scan looks for IPv4.
        QCOMPARE(probes::addressFromPage(page), v4);
        QCOMPARE(probes::addressFromPage(page, IpFamily::V6), v6);
    }

    void rangesThatAreNeverPublic_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("possible");
        // The rows sit on the edges of the accepted ranges. 1fff:... and 4000:: lie just outside
        // 2000::/3, while 2000:: and 3fff:... are its ends. Inside it, 2001:10:: to 2001:2f:... is
        // a hole, with 2001:f:... and 2001:30:: as its accepted neighbours. The documentation
        // range passes, which the addresses in the other tests rely on.
        const QList<std::pair<const char *, bool>> rows = {
            {"::", false}, // unspecified
            {"::1", false}, // loopback
            {"::c000:207", false}, // IPv4-compatible
            {"::ffff:c000:207", false}, // IPv4-mapped
            {"64:ff9b::c000:207", false}, // IPv4 host behind a translator
            {"64:ff9b:1::1", false},
            {"100::1", false}, // discard-only
            {"1fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", false},
            {"2000::", true},
            {"2001::1", true}, // Teredo
            {"2001:db8::", true}, // documentation
            {"2001:db8:ffff:ffff:ffff:ffff:ffff:ffff", true},
            {"2001:f:ffff:ffff:ffff:ffff:ffff:ffff", true},
            {"2001:10::1", false}, // ORCHID
            {"2001:20::1", false}, // ORCHIDv2
            {"2001:2f:ffff:ffff:ffff:ffff:ffff:ffff", false},
            {"2001:30::", true},
            {"2002:cb00:7107::1", true}, // 6to4
            {"2a00:1450:4001:80b::200e", true},
            {"3fff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", true},
            {"4000::1", false}, // not assigned
            {"fc00::1", false}, // unique local
            {"fd12:3456::1", false},
            {"fe80::1", false}, // link-local
            {"fec0::1", false}, // site-local
            {"ff02::1", false}, // multicast
            {"203.0.113.7", false}, // IPv4
        };
        for (const auto &[address, possible] : rows)
            QTest::newRow(address) << QString::fromLatin1(address) << possible;
    }
    void rangesThatAreNeverPublic()
    {
        QFETCH(QString, address);
        QFETCH(bool, possible);
        QCOMPARE(probes::canBePublicV6(QHostAddress(address)), possible);
    }

    // --- The discovery over IPv6 ---

    void walkOverThePages_data()
    {
        QTest::addColumn<QStringList>("v6Pages"); // per page: "" no IPv6 host, "-" fails, else body
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QStringList>("asked"); // pages by letter
        // Empty when the walk brought no address, unlike the "00" of the page scan.
        QTest::addColumn<QString>("address");
        // The page asked last, whether it answered, failed or had no IPv6 host.
        QTest::addColumn<int>("pageIndex");
        QTest::newRow("pages without IPv6 are passed over")
            << QStringList{"", "", "IP 2001:db8::7", "IP 2001:db8::9"} << 0 << 30000
            << QStringList{"a", "b", "c"} << "2001:db8::7" << 2;
        // Page c would have an address, but b was reached over IPv6 and failed, so the walk ends
        // there with position 1.
        QTest::newRow("the first page reached ends the walk, address or not")
            << QStringList{"", "-", "IP 2001:db8::7", ""} << 0 << 30000 << QStringList{"a", "b"}
            << "" << 1;
        QTest::newRow("a page without an address ends it too")
            << QStringList{"kaputt", "IP 2001:db8::7", "", ""} << 0 << 30000 << QStringList{"a"}
            << "" << 0;
        // From position 2 the walk asks c and d, then wraps to a at position 0, which answers.
        // Page b is not asked although it has an address too.
        QTest::newRow("starts at its position and wraps round")
            << QStringList{"IP 2001:db8::7", "IP 2001:db8::8", "", ""} << 2 << 30000
            << QStringList{"c", "d", "a"} << "2001:db8::7" << 0;
        QTest::newRow("no page has IPv6: each is asked once")
            << QStringList{"", "", "", ""} << 1 << 30000 << QStringList{"b", "c", "d", "a"} << ""
            << 0;
        // With a time-out of 0 the time for the whole walk is used up after page a, so c is not
        // reached.
        QTest::newRow("the walk stops after one page's time-out")
            << QStringList{"", "", "IP 2001:db8::7", ""} << 0 << 0 << QStringList{"a"} << "" << 0;
        // Position 9 falls back to 0. Wrapping it by the four pages would give 1 and start at b.
        QTest::newRow("a position off the list starts at the top")
            << QStringList{"IP 2001:db8::7", "", "", ""} << 9 << 30000 << QStringList{"a"}
            << "2001:db8::7" << 0;
    }
    void walkOverThePages()
    {
        QFETCH(QStringList, v6Pages);
        QFETCH(int, start);
        QFETCH(int, timeoutMs);
        QFETCH(QStringList, asked);
        QFETCH(QString, address);
        QFETCH(int, pageIndex);
        FakeHttp http;
        probes::PublicAddressJob job;
        // A page gets one of three states: no entry in pagesV6 for a host without IPv6, an empty
        // response for a failed fetch, or a body.
        for (int i = 0; i < v6Pages.size(); ++i) {
            const QString url = QStringLiteral("http://%1.test/").arg(QChar(u'a' + i));
            job.addressPages << url;
            // Over IPv4 every page would answer: the walk must not ask it so.
            http.pages.insert(url, FakeHttp::page("IP 203.0.113.7"));
            if (v6Pages[i] == u'-')
                http.pagesV6.insert(url, platform::HttpClient::Response{});
            else if (!v6Pages[i].isEmpty())
                http.pagesV6.insert(url, FakeHttp::page(v6Pages[i].toLatin1()));
        }
        job.pageIndexV6 = start;
        job.fetchOptions.timeoutMs = timeoutMs;

        testing::TraceCapture trace;
        const probes::PublicAddressV6Answer answer = probes::discoverPublicAddressV6(job, &http);

        QStringList expected;
        for (const QString &letter : asked)
            expected << QStringLiteral("http://%1.test/").arg(letter);
        QCOMPARE(urlsAskedOver(http, IpFamily::V6), expected);
        // The check before this one sees just the IPv6 requests. Equal totals prove that no
        // request went out over IPv4 or without a family.
        QCOMPARE(http.requests.size(), expected.size());
        QCOMPARE(answer.address, address);
        QCOMPARE(answer.pageIndex, pageIndex);
        // A page passed over is no failure to reach one.
        const qsizetype failed = std::count_if(asked.begin(), asked.end(), [&](const QString &l) {
            return v6Pages[l[0].unicode() - u'a'] == u'-';
        });
        QCOMPARE(trace.starting(QStringLiteral("GetHTML/hService-Exception")).size(), failed);
    }

    // --- Through the monitor ---

    void askedOverIpv6OnlyWithItsDefaultRoute_data()
    {
        // False leaves the fake's routes as the fixture made them, which stands for tables that
        // could not be read.
        QTest::addColumn<bool>("tablesRead");
        QTest::addColumn<bool>("ipv4Route");
        QTest::addColumn<bool>("ipv6Route");
        QTest::addColumn<QList<std::optional<IpFamily>>>("families");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("addressV6");
        const QList<std::optional<IpFamily>> v4Only{IpFamily::V4};
        const QList<std::optional<IpFamily>> both{IpFamily::V4, IpFamily::V6};
        QTest::newRow("routing tables not read")
            << false << false << false << v4Only << "203.0.113.7" << unknown;
        QTest::newRow("IPv4 only") << true << true << false << v4Only << "203.0.113.7" << unknown;
        QTest::newRow("both families") << true << true << true << both << "203.0.113.7"
                                       << "2001:db8::7";
        // The IPv4 fetch is still made and fails, as it does offline.
        QTest::newRow("IPv6 only") << true << false << true << both << "0.0.0.0"
                                   << "2001:db8::7";
    }
    void askedOverIpv6OnlyWithItsDefaultRoute()
    {
        QFETCH(bool, tablesRead);
        QFETCH(bool, ipv4Route);
        QFETCH(bool, ipv6Route);
        QFETCH(QList<std::optional<IpFamily>>, families);
        QFETCH(QString, address);
        QFETCH(QString, addressV6);
        MonitorFixture f;
        if (tablesRead)
            f.network.routes = platform::NetworkInfo::DefaultRoutes{ipv4Route, ipv6Route};
        // Without the tables nothing says IPv4 has no route.
        if (ipv4Route || !tablesRead)
            f.http.pages.insert(QStringLiteral("http://a.test/"), FakeHttp::page("IP 203.0.113.7"));
        // Present in all rows, so a missing IPv6 address in the result comes from not asking, not
        // from a page that had nothing to give.
        f.http.pagesV6.insert(QStringLiteral("http://a.test/"), FakeHttp::page("IP 2001:db8::7"));
        f.discover();
        QCOMPARE(f.families(), families);
        QCOMPARE(f.m.discovery().address(), address);
        QCOMPARE(f.m.discovery().addressV6(), addressV6);
        QCOMPARE(f.m.discovery().hasAddressV6(), addressV6 != unknown);
        // The IPv4 side goes on as without IPv6: after a failure the next page.
        QCOMPARE(f.m.discovery().pageIndex(), address == QLatin1String("0.0.0.0") ? 1 : 0);
    }

    // Three discoveries in a row: a failure moves the position past the failing page, a success
    // leaves it there. The next discovery then starts at the page that last worked.
    void ipv6PositionStaysOnTheAnsweringPage()
    {
        MonitorFixture f;
        f.network.routes = platform::NetworkInfo::DefaultRoutes{true, true};
        f.http.pagesV6.insert(QStringLiteral("http://b.test/"), platform::HttpClient::Response{});
        f.discover(); // a.test has no IPv6 address, b.test fails
        QCOMPARE(urlsAskedOver(f.http, IpFamily::V6),
                 (QStringList{"http://a.test/", "http://b.test/"}));
        QCOMPARE(f.m.discovery().addressV6(), unknown);
        // The walk ended at b.test, position 1, so the next one starts at c.test.
        QCOMPARE(f.m.discovery().pageIndexV6(), 2);

        // Cleared so that the next check sees the second discovery alone.
        f.http.requests.clear();
        f.http.pagesV6.insert(QStringLiteral("http://c.test/"), FakeHttp::page("IP 2001:db8::7"));
        f.discover();
        QCOMPARE(urlsAskedOver(f.http, IpFamily::V6), QStringList{"http://c.test/"});
        QCOMPARE(f.m.discovery().addressV6(), QStringLiteral("2001:db8::7"));
        QCOMPARE(f.m.discovery().pageIndexV6(), 2);

        // A later failure shows the placeholder again and moves on.
        f.http.pagesV6.insert(QStringLiteral("http://c.test/"), FakeHttp::page("nichts"));
        f.discover();
        QCOMPARE(f.m.discovery().addressV6(), unknown);
        // c.test was reached but named no address, so the position moves from 2 past the end of
        // the three pages to 0.
        QCOMPARE(f.m.discovery().pageIndexV6(), 0);
    }

    // Drives the discovery object directly, without monitor or workers, to check each step between
    // a finished result and a forgotten one.
    void lossAndReturnForgetTheIpv6Address()
    {
        core::PublicAddressDiscovery d;
        d.fillPages([](int) { return 0; });
        core::DiscoveryResult r = core::DiscoveryResult::fromText(QStringLiteral("203.0.113.7"));
        r.addressV6 = QStringLiteral("2001:db8::7");
        r.pageIndexV6 = 0;
        d.finished(r, 1000);
        QCOMPARE(d.addressV6(), unknown); // not before the cycle takes it
        d.takeResult();
        QCOMPARE(d.addressV6(), QStringLiteral("2001:db8::7"));
        d.connectionLost();
        QCOMPARE(d.addressV6(), unknown);
        QCOMPARE(d.address(), QStringLiteral("0.0.0.0"));
        d.connectionBack();
        // Nothing new has finished since the loss, so taking a result here must not bring the old
        // address back.
        d.takeResult();
        QCOMPARE(d.addressV6(), unknown);
        // The same result is delivered again so that reset() has an address to forget.
        d.finished(r, 2000);
        d.takeResult();
        d.reset();
        QCOMPARE(d.addressV6(), unknown);
    }

    void forcedOnlineAsksNothing()
    {
        MonitorFixture f;
        // Both routes are there, so the forced result alone explains why nothing is asked.
        f.network.routes = platform::NetworkInfo::DefaultRoutes{true, true};
        f.m.setDiagnosticsOpen(true);
        f.m.setForcedResults(true, false);
        f.discover();
        QVERIFY(f.http.requests.isEmpty());
        QCOMPARE(f.m.discovery().addressV6(), unknown);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(PublicAddressV6Test)
#include "public_address_v6_test.moc"
