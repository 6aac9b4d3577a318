/*
 * Runs the monitor's route trace over scripted routes and checks which router, if any, becomes the
 * ping target. A Route turns hop strings into fake echo and resolver answers, its trace() queues
 * the trace and then runs the queue, and the tests read the outcome from the monitor's target and
 * the captured log. Answers therefore have to be changed before trace() is called. The tests on
 * lifetime take the two halves of trace() apart, so that the monitor is destroyed or detached
 * while the trace is still outstanding; one of them uses real threads and an echo that blocks.
 */
#include "core/monitor.h"
#include "fakes.h"
#include "platform/linux/thread_workers.h"
#include "probes/route_trace.h"
#include "state_builder.h"
#include "trace_capture.h"

#include <QtTest>
#include <condition_variable>

using namespace quovex;
using testing::ip4;

namespace {

QHostAddress parse(const QString &text)
{
    return QHostAddress(text);
}

const QString kDefault6 = QStringLiteral("2001:4860:4860::8888");

/** A route toward the default target (8.8.8.8, or its IPv6 address on a
 *  network with IPv6 only) written as "ttl=address,name,direct echo ms"
 *  entries (direct echo -1: it fails). Time-to-lives not listed stay silent. */
struct Route {
    testing::FakeClock clock;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    // Held by pointer so that a test can destroy the monitor while the fakes and the queued work
    // live on. The fakes are declared first because the monitor uses them for as long as it
    // exists.
    std::unique_ptr<core::Monitor> monitor
        = std::make_unique<core::Monitor>(core::Services{clock, echo, resolver, workers});

    explicit Route(const QStringList &hops, const QString &destination = QStringLiteral("8.8.8.8"))
    {
        const QHostAddress target = parse(destination);
        resolver.forward.insert(destination, {target});
        // A colon occurs only in the IPv6 destination; the monitor then has to learn that there is
        // no IPv4 default route before it traces.
        if (destination.contains(u':')) {
            core::HostQueryResult ipv6Only;
            ipv6Only.defaultRoutes = platform::NetworkInfo::DefaultRoutes{false, true};
            monitor->onHostQueriesFinished(ipv6Only);
        }
        // The silent default goes in first for each time-to-live; the listed hops then overwrite
        // their own entries.
        for (int ttl = 0; ttl <= 255; ++ttl)
            echo.byTtl[{target, ttl}] = platform::EchoReply{};
        for (const QString &hop : hops) {
            const int ttl = hop.section(u'=', 0, 0).toInt();
            const QStringList f = hop.section(u'=', 1).split(u',');
            const QHostAddress a = parse(f[0]);
            const int rtt = f[2].toInt();
            // The probe by time-to-live always reports 1 ms; the entry's own figure applies to the
            // direct echo alone. The destination's entry gets the same "expired" status, so only
            // its address tells it from a router.
            echo.byTtl[{target, ttl}] = {true, a, platform::echo_status::TtlExpiredTransit, 1};
            if (rtt >= 0)
                echo.replies[a] = {true, a, platform::echo_status::Success, rtt};
            resolver.forward.insert(f[0], {a});
            if (!f[1].isEmpty())
                resolver.reverse.insert(a, f[1]);
        }
        // The name "default" marks the target as untouched, which checkSelection relies on when no
        // hop is chosen.
        testing::StateBuilder::setPinged(*monitor, destination, QStringLiteral("default"));
    }
    // Starting only queues the work, so the trace counts as running until runAll() has carried it
    // out. A failed check here leaves this helper, not the calling test.
    void trace()
    {
        monitor->startRouteTrace();
        QVERIFY(monitor->routeTrace().running());
        workers.runAll();
    }
};

/** An echo whose every request waits until the test opens the gate; then
 *  nothing answers. Safe across threads. */
class GateEcho : public platform::EchoService {
public:
    // The flag changes under the lock, so a sender about to wait cannot miss the wake-up. The gate
    // stays open, and later requests pass straight through.
    void open_gate()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    // Opening does not block, only sending does. The handle keeps a reference, so this object must
    // outlive every handle.
    std::unique_ptr<platform::EchoHandle> open(platform::IpFamily) override
    {
        return std::make_unique<Handle>(*this);
    }

private:
    class Handle : public platform::EchoHandle {
    public:
        explicit Handle(GateEcho &owner) : owner_(owner) {}
        platform::EchoReply send(const QHostAddress &, int, int) override
        {
            std::unique_lock lock(owner_.mutex_);
            // The condition covers spurious wake-ups as well as a gate opened before this request
            // arrived.
            owner_.cv_.wait(lock, [this] { return owner_.open_; });
            return {};
        }

    private:
        GateEcho &owner_;
    };
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

} // namespace

class RouteTraceTest : public QObject {
    Q_OBJECT

private:
    // Traces the route and compares the resulting target. An empty `ip` means that no hop may be
    // chosen: address, name and origin of the target must then be as before, and the exit line
    // must be logged exactly once.
    static void checkSelection(const QStringList &hops, const QString &ip, const QString &ws,
                        const QString &destination)
    {
        testing::TraceCapture trace;
        Route route(hops, destination);
        route.trace();
        core::Monitor &m = *route.monitor;
        QVERIFY(!m.routeTrace().running());
        QCOMPARE(route.echo.requests.front().ttl, 0);
        // Covers the direct echoes to the hops too, not just the probes by time-to-live.
        for (const auto &r : route.echo.requests)
            QCOMPARE(r.family, platform::familyOf(parse(destination)));
        if (ip.isEmpty()) {
            QCOMPARE(m.target().pingAddress(), destination);
            QCOMPARE(m.target().pingHostName(), QStringLiteral("default"));
            QVERIFY(!m.target().targetFromRouteTrace());
            QCOMPARE(trace.starting(QStringLiteral("Tracert - Exit")),
                     QStringList{QStringLiteral(
                         "Tracert - Exit nach (_res_tracert_ip/res_tracert_ws_):_/")});
        } else {
            QCOMPARE(m.target().pingAddress(), ip);
            QCOMPARE(m.target().pingHostName(), ws);
            QVERIFY(m.target().targetFromRouteTrace());
        }
    }

private slots:
    void selection_data()
    {
        QTest::addColumn<QStringList>("hops");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("ws");
        const QString lan = QStringLiteral("1=192.168.1.1,,1");
        const QString ixp = QString::fromLatin1(probes::kIxpName);
        // A direct echo of 2 ms is too fast to be chosen and one of 12 ms is slow enough; a later
        // row shows that 5 ms suffices as well.
        QTest::newRow("LAN router, fast provider router, slow provider router")
            << QStringList{lan, "2=10.0.0.1,r1.isp.test,2", "3=62.1.1.1,r2.isp.test,12"}
            << "62.1.1.1"
            << "r2.isp.test";
        QTest::newRow("hops with the first hop's octet are never chosen")
            << QStringList{lan, "2=192.168.2.1,gw.lan.test,20", "3=62.1.1.1,r.isp.test,12"}
            << "62.1.1.1"
            << "r.isp.test";
        QTest::newRow("router whose direct echo fails is passed over")
            << QStringList{lan, "2=62.1.1.1,r.isp.test,-1", "3=63.1.1.1,s.isp.test,5"} << "63.1.1.1"
            << "s.isp.test";
        QTest::newRow("silent hops are passed over")
            << QStringList{lan, "4=62.1.1.1,r.isp.test,12"} << "62.1.1.1"
            << "r.isp.test";
        QTest::newRow("nameless route: slow destination chosen as exchange point")
            << QStringList{lan, "2=62.1.1.1,,12", "3=8.8.8.8,,20"} << "8.8.8.8" << ixp;
        // At 2 ms the destination is too fast to be taken, so the second pass accepts the 12 ms
        // hop that was skipped for want of a name.
        QTest::newRow("nameless route, fast destination: restart at ttl 2 takes a nameless hop")
            << QStringList{lan, "2=62.1.1.1,,12", "3=8.8.8.8,,2"} << "62.1.1.1" << ixp;
        QTest::newRow("destination reached twice without a choice aborts")
            << QStringList{lan, "2=62.1.1.1,,2", "3=8.8.8.8,,2"} << ""
            << "";
        // Time-to-live 2 is not listed, so a restart there meets silence instead of a router.
        QTest::newRow("silent probe right after the destination counts as reaching it again")
            << QStringList{lan, "3=8.8.8.8,,2"} << ""
            << "";
        QTest::newRow("nothing answers: gives up beyond ttl 255") << QStringList{} << ""
                                                                  << "";
    }
    void selection()
    {
        QFETCH(QStringList, hops);
        QFETCH(QString, ip);
        QFETCH(QString, ws);
        checkSelection(hops, ip, ws, QStringLiteral("8.8.8.8"));
    }

    // The same rules over IPv6: the first hop is often the home router's
    // link-local address, and the provider's routers share the first 16 bits
    // with its customers' sites.
    void selectionIpv6_data()
    {
        QTest::addColumn<QStringList>("hops");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("ws");
        const QString lan = QStringLiteral("1=fe80::1%eth0,,1");
        QTest::newRow("link-local home router, fast then slow provider router")
            << QStringList{lan, "2=2003:0:1300::1,r1.isp.test,2", "3=2003:0:1301::1,r2.isp.test,12"}
            << "2003:0:1301::1"
            << "r2.isp.test";
        // The second hop shares 2003:a:b with the first and is passed over despite its 20 ms. The
        // third shares only 2003 and is chosen, so comparing the first 16 bits alone would wrongly
        // exclude it.
        QTest::newRow("home router's global address: routers of its site are local")
            << QStringList{"1=2003:a:b:c00::1,,1", "2=2003:a:b:c01::1,gw.home.test,20",
                           "3=2003:0:1300::1,r.isp.test,12"}
            << "2003:0:1300::1"
            << "r.isp.test";
        QTest::newRow("nameless route: slow destination chosen as exchange point")
            << QStringList{lan, "2=2003:0:1300::1,,12", "3=" + kDefault6 + ",,20"} << kDefault6
            << QString::fromLatin1(probes::kIxpName);
        QTest::newRow("destination reached twice without a choice aborts")
            << QStringList{lan, "2=2003:0:1300::1,,2", "3=" + kDefault6 + ",,2"} << ""
            << "";
    }
    void selectionIpv6()
    {
        QFETCH(QStringList, hops);
        QFETCH(QString, ip);
        QFETCH(QString, ws);
        checkSelection(hops, ip, ws, kDefault6);
    }

    // Time-to-lives 0 to 255 make 256 probes. Requests with a negative value are not counted, and
    // the last request must be the one at 255.
    void probesEndAtTtl255()
    {
        Route route({});
        route.trace();
        int probes = 0;
        for (const auto &r : route.echo.requests)
            if (r.ttl >= 0)
                ++probes;
        QCOMPARE(probes, 256);
        QCOMPARE(route.echo.requests.back().ttl, 255);
    }

    void cannotStart_data()
    {
        QTest::addColumn<bool>("unresolvable");
        QTest::addColumn<QString>("line");
        QTest::newRow("destination not resolvable") << true << "TTraceThread.Execute";
        QTest::newRow("no echo socket") << false << "TTraceThread.Execute:INVALID_HANDLE_VALUE";
    }
    // Both failures appear only once the worker runs, since trace() still expects a running trace
    // after the start. The second hop would otherwise be chosen, so an unchanged target shows that
    // nothing was traced; no exit line is logged either.
    void cannotStart()
    {
        QFETCH(bool, unresolvable);
        QFETCH(QString, line);
        testing::TraceCapture trace;
        Route route(
            {QStringLiteral("1=192.168.1.1,,1"), QStringLiteral("2=62.1.1.1,r.isp.test,12")});
        if (unresolvable)
            route.resolver.forward.remove(QStringLiteral("8.8.8.8"));
        else
            route.echo.openFails = true;
        route.trace();
        QVERIFY(!route.monitor->routeTrace().running());
        QVERIFY(!route.monitor->target().targetFromRouteTrace());
        QCOMPARE(route.monitor->target().pingAddress(), QStringLiteral("8.8.8.8"));
        QVERIFY(trace.lines().contains(line));
        QVERIFY(trace.starting(QStringLiteral("Tracert - Exit")).isEmpty());
    }

    void testSwitches_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("ws");
        QTest::newRow("forced online") << true << false << "7.7.7.7"
                                       << "Test-Ping-Server";
        QTest::newRow("forced offline") << false << true << "0.0.0.0"
                                        << "Ping-Server";
        QTest::newRow("offline overrides online") << true << true << "0.0.0.0"
                                                  << "Ping-Server";
    }
    void testSwitches()
    {
        QFETCH(bool, online);
        QFETCH(bool, offline);
        QFETCH(QString, ip);
        QFETCH(QString, ws);
        Route route(
            {QStringLiteral("1=192.168.1.1,,1"), QStringLiteral("2=62.1.1.1,r.isp.test,12")});
        route.monitor->setDiagnosticsOpen(true);
        route.monitor->setForcedResults(online, offline);
        route.trace();
        QCOMPARE(route.monitor->target().pingAddress(), ip);
        QCOMPARE(route.monitor->target().pingHostName(), ws);
    }

    // The monitor dies between queuing and running; the empty queue at the end shows that the work
    // did run.
    void traceOutlivingItsMonitorTouchesNothing()
    {
        Route route(
            {QStringLiteral("1=192.168.1.1,,1"), QStringLiteral("2=62.1.1.1,r.isp.test,12")});
        route.monitor->startRouteTrace();
        route.monitor.reset();
        route.workers.runAll(); // the address sanitizer reports any touch of the monitor
        QVERIFY(route.workers.queue.empty());
    }

    // No probe can return before the gate opens, so the trace cannot finish while the monitor
    // exists. The fakes sit outside the inner scope because the worker still uses them afterwards,
    // and the final wait keeps them alive until it is done.
    void traceOnAThreadOutlivingItsMonitor()
    {
        testing::FakeClock clock;
        GateEcho echo;
        testing::FakeResolver resolver;
        resolver.forward.insert(QStringLiteral("8.8.8.8"), {ip4(8, 8, 8, 8)});
        platform::ThreadWorkers workers;
        {
            core::Monitor monitor{core::Services{clock, echo, resolver, workers}};
            monitor.startRouteTrace();
        }
        echo.open_gate(); // the trace runs on and ends after the monitor is gone
        QTRY_COMPARE_WITH_TIMEOUT(workers.outstanding(), 0, 10000);
    }

    void traceAfterStopHandsNothingBack()
    {
        Route route(
            {QStringLiteral("1=192.168.1.1,,1"), QStringLiteral("2=62.1.1.1,r.isp.test,12")});
        route.monitor->startRouteTrace();
        route.monitor->detachRouteTraces();
        route.workers.runAll();
        QCOMPARE(route.monitor->target().pingAddress(), QStringLiteral("8.8.8.8"));
    }
};

QTEST_GUILESS_MAIN(RouteTraceTest)
#include "route_trace_test.moc"
