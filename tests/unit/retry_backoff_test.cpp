// How often the public-address pages and the route trace are asked in an hour
// when they give nothing usable: a hand-set clock runs the cycle once a second.

#include "core/monitor.h"
#include "fakes.h"
#include "probe_fakes.h"

#include <QTest>

using namespace quovex;
using quovex::testing::ip4;

namespace {

constexpr int kHour = 3600;

/** Online toward 8.8.8.8; routers on the way stay silent unless a test adds one. */
struct Hour {
    testing::FakeClock clock;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    testing::FakeHttp http;
    core::Monitor m{core::Services{clock, echo, resolver, workers, &http}};

    Hour()
    {
        clock.ms = 100000;
        const QHostAddress target = ip4(8, 8, 8, 8);
        resolver.forward.insert(QStringLiteral("8.8.8.8"), {target});
        echo.replies[target] = {true, target, 0, 20};
        for (int ttl = 0; ttl <= 255; ++ttl)
            echo.byTtl[{target, ttl}] = platform::EchoReply{};
        m.setRandomSource([](int) { return 0; });
        m.initialize();
        m.applyPersisted(m.persistedState());
        m.start();
    }
    void seconds(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock.advance(1000);
            m.tick();
            workers.runAll();
        }
    }
    void offline(bool off)
    {
        const QHostAddress target = ip4(8, 8, 8, 8);
        if (off)
            echo.replies.remove(target);
        else
            echo.replies[target] = {true, target, 0, 20};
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
    void pagesInAnHour_data()
    {
        QTest::addColumn<int>("livePage"); // position of the one page that answers, or -1
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("fetches");
        // Retry at once, then after 10, 20, 40 … 2560 s: ten fetches instead of one a second.
        QTest::newRow("every page dead") << -1 << true << 10;
        QTest::newRow("first page dead, the second answers") << 1 << true << 2;
        QTest::newRow("first page answers") << 0 << true << 1;
        QTest::newRow("offline: nothing is fetched") << -1 << false << 0;
    }
    void pagesInAnHour()
    {
        QFETCH(int, livePage);
        QFETCH(bool, online);
        QFETCH(int, fetches);
        Hour s;
        if (livePage >= 0)
            s.http.pages[s.m.discovery().pages()[livePage]]
                = testing::FakeHttp::page("Your IP: 203.0.113.7");
        s.offline(!online);
        s.seconds(kHour);
        QCOMPARE(s.http.requests.size(), fetches);
        // Each retry asks the next page of the shuffled list.
        for (int i = 0; i < fetches; ++i)
            QCOMPARE(s.urls()[i], s.m.discovery().pages()[i]);
        if (livePage >= 0)
            QCOMPARE(s.m.discovery().address(), QStringLiteral("203.0.113.7"));
    }

    void validResultResets()
    {
        Hour s;
        s.seconds(600); // dead pages: the wait has grown to minutes
        QVERIFY(s.m.discovery().failedDiscoveries() > 3);
        const int position = s.m.discovery().pageIndex();
        s.http.pages[s.m.discovery().pages()[position]]
            = testing::FakeHttp::page("Your IP: 203.0.113.7");
        s.seconds(kHour);
        QCOMPARE(s.m.discovery().address(), QStringLiteral("203.0.113.7"));
        QCOMPARE(s.m.discovery().failedDiscoveries(), 0);
        QCOMPARE(s.m.discovery().pageIndex(), 0);
    }

    void tracesInAnHour()
    {
        Hour s;
        s.seconds(kHour);
        // Waits of 1, 2, 4, 8, 16 and 32 minutes after each silent trace.
        QCOMPARE(s.traces(), 6);
        s.seconds(kHour);
        QCOMPARE(s.traces(), 7); // from now on one an hour
    }

    void offlineAndBackTracesAtOnce()
    {
        Hour s;
        s.seconds(600);
        const int before = s.traces();
        QCOMPARE(before, 4);
        s.offline(true);
        s.seconds(10);
        QCOMPARE(s.m.connection().onlineCount(), 0);
        s.offline(false);
        s.seconds(10);
        QCOMPARE(s.traces(), before + 1);
    }

    void chosenHopEndsTheTrace()
    {
        Hour s;
        const QHostAddress target = ip4(8, 8, 8, 8), hop = ip4(62, 2, 0, 2);
        s.echo.byTtl[{target, 1}]
            = {true, ip4(10, 0, 0, 1), platform::echo_status::TtlExpiredTransit, 1};
        s.echo.byTtl[{target, 2}] = {true, hop, platform::echo_status::TtlExpiredTransit, 1};
        s.echo.replies[hop] = {true, hop, 0, 9};
        s.resolver.reverse.insert(hop, QStringLiteral("core1.isp.test"));
        s.resolver.forward.insert(QStringLiteral("62.2.0.2"), {hop});
        s.resolver.forward.insert(QStringLiteral("10.0.0.1"), {ip4(10, 0, 0, 1)});
        s.seconds(kHour);
        QCOMPARE(s.traces(), 1);
        QCOMPARE(s.m.target().pingAddress(), QStringLiteral("62.2.0.2"));
    }
};

QTEST_GUILESS_MAIN(RetryBackoffTest)
#include "retry_backoff_test.moc"
