// How often the public-address pages and the route trace are asked in an hour
// when they give nothing usable: a hand-set clock runs the cycle once a second.

#include "core/monitor.h"
#include "fakes.h"
#include "probe_fakes.h"

#include <QTest>

using namespace quovex;
using quovex::testing::ip4;

namespace {

constexpr int kStunde = 3600;

/** Online toward 8.8.8.8; routers on the way stay silent unless a test adds one. */
struct Stunde {
    testing::FakeClock clock;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    testing::FakeHttp http;
    core::Monitor m{core::Services{clock, echo, resolver, workers, &http}};

    Stunde()
    {
        clock.ms = 100000;
        const uint32_t ziel = ip4(8, 8, 8, 8);
        resolver.forward.insert(QStringLiteral("8.8.8.8"), {ziel});
        echo.replies[ziel] = {true, ziel, 0, 20};
        for (int ttl = 0; ttl <= 255; ++ttl)
            echo.byTtl[{ziel, ttl}] = platform::EchoReply{};
        m.zufall = [](int) { return 0; };
        m.FormCreate_init();
        m.pingZielNachLaden();
        m.FormCreate_start();
    }
    void sekunden(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock.advance(1000);
            m.Timer1Timer();
            workers.runAll();
        }
    }
    void offline(bool aus)
    {
        const uint32_t ziel = ip4(8, 8, 8, 8);
        if (aus)
            echo.replies.erase(ziel);
        else
            echo.replies[ziel] = {true, ziel, 0, 20};
    }
    /** Every trace begins with a probe at time-to-live 0. */
    int traces() const
    {
        return int(std::count_if(echo.requests.begin(), echo.requests.end(),
                                 [](const testing::FakeEcho::Request &r) { return r.ttl == 0; }));
    }
    QStringList urls() const
    {
        QStringList u;
        for (const auto &r : http.requests)
            u << r.url;
        return u;
    }
};

} // namespace

class RetryBackoffTest : public QObject {
    Q_OBJECT
private slots:
    void seitenInEinerStunde_data()
    {
        QTest::addColumn<int>("lebendeSeite"); // position of the one page that answers, or -1
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("abrufe");
        // Retry at once, then after 10, 20, 40 … 2560 s: ten fetches instead of one a second.
        QTest::newRow("every page dead") << -1 << true << 10;
        QTest::newRow("first page dead, the second answers") << 1 << true << 2;
        QTest::newRow("first page answers") << 0 << true << 1;
        QTest::newRow("offline: nothing is fetched") << -1 << false << 0;
    }
    void seitenInEinerStunde()
    {
        QFETCH(int, lebendeSeite);
        QFETCH(bool, online);
        QFETCH(int, abrufe);
        Stunde s;
        if (lebendeSeite >= 0)
            s.http.pages[s.m.seitenliste[lebendeSeite]] = testing::FakeHttp::page("Your IP: 203.0.113.7");
        s.offline(!online);
        s.sekunden(kStunde);
        QCOMPARE(s.http.requests.size(), abrufe);
        // Each retry asks the next page of the shuffled list.
        for (int i = 0; i < abrufe; ++i)
            QCOMPARE(s.urls()[i], s.m.seitenliste[i]);
        if (lebendeSeite >= 0)
            QCOMPARE(s.m.routerwanip, QStringLiteral("203.0.113.7"));
    }

    void gueltigesErgebnisSetztZurueck()
    {
        Stunde s;
        s.sekunden(600); // dead pages: the wait has grown to minutes
        QVERIFY(s.m.wanip_fehlversuche_i > 3);
        const int position = s.m.wanip_seite_i;
        s.http.pages[s.m.seitenliste[position]] = testing::FakeHttp::page("Your IP: 203.0.113.7");
        s.sekunden(kStunde);
        QCOMPARE(s.m.routerwanip, QStringLiteral("203.0.113.7"));
        QCOMPARE(s.m.wanip_fehlversuche_i, 0);
        QCOMPARE(s.m.wanip_seite_i, 0);
    }

    void tracesInEinerStunde()
    {
        Stunde s;
        s.sekunden(kStunde);
        // Waits of 1, 2, 4, 8, 16 and 32 minutes after each silent trace.
        QCOMPARE(s.traces(), 6);
        s.sekunden(kStunde);
        QCOMPARE(s.traces(), 7); // from now on one an hour
    }

    void offlineUndZurueckTracetSofort()
    {
        Stunde s;
        s.sekunden(600);
        const int vorher = s.traces();
        QCOMPARE(vorher, 4);
        s.offline(true);
        s.sekunden(10);
        QCOMPARE(s.m.online_i, 0);
        s.offline(false);
        s.sekunden(10);
        QCOMPARE(s.traces(), vorher + 1);
    }

    void gewaehlterHopBeendetDasTracen()
    {
        Stunde s;
        const uint32_t ziel = ip4(8, 8, 8, 8), hop = ip4(62, 2, 0, 2);
        s.echo.byTtl[{ziel, 1}] = {true, ip4(10, 0, 0, 1), platform::echo_status::TtlExpiredTransit, 1};
        s.echo.byTtl[{ziel, 2}] = {true, hop, platform::echo_status::TtlExpiredTransit, 1};
        s.echo.replies[hop] = {true, hop, 0, 9};
        s.resolver.reverse.insert(hop, QStringLiteral("core1.isp.test"));
        s.resolver.forward.insert(QStringLiteral("62.2.0.2"), {hop});
        s.resolver.forward.insert(QStringLiteral("10.0.0.1"), {ip4(10, 0, 0, 1)});
        s.sekunden(kStunde);
        QCOMPARE(s.traces(), 1);
        QCOMPARE(s.m.cs_tracert.lock()->ping_ip, QStringLiteral("62.2.0.2"));
    }
};

QTEST_GUILESS_MAIN(RetryBackoffTest)
#include "retry_backoff_test.moc"
