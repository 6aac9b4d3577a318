// The route trace across routers in network namespaces: the test's namespace,
// a LAN router, a provider router whose echoes are answered late, and the
// destination 8.8.8.8 (over IPv6: 2001:4860:4860::8888, on a network without
// IPv4), all made by the test; names come from its own /etc/hosts.

#include "core/monitor.h"
#include "fakes.h"
#include "netns.h"
#include "platform/linux/linux_echo.h"
#include "platform/linux/linux_resolver.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quovex;
using testing::NetLab;

// Checks that a route trace makes the provider's router, not the home router, the ping target,
// once over IPv4 and once over IPv6. Each test links four namespaces in a chain, gives them
// addresses, routes in both directions and forwarding, and then calls traceAndExpect(), which runs
// the trace and checks the choice. Echo sockets and name lookups are real, while the clock and the
// workers are fakes, so the trace runs on the test's own thread. The network must be complete
// before that call.
class RouteTraceNetTest : public QObject {
    Q_OBJECT

    static void ipIn(const testing::Namespace &ns, const QString &arguments)
    {
        QCOMPARE(
            NetLab::instance().runIn(ns, QStringList{QStringLiteral("ip")} + arguments.split(u' ')),
            0);
    }

    /** Traces toward the default target of a machine with `routes`, the
     *  provider router `chosen` answering its own echoes 20 ms late; the trace
     *  must pick it with its name. */
    static void traceAndExpect(const testing::Namespace &provider, const QString &chosen,
                               const QString &name, platform::NetworkInfo::DefaultRoutes routes)
    {
        auto &lab = NetLab::instance();
        QTemporaryDir dir;
        const QString ready = dir.filePath(QStringLiteral("ready"));
        lab.spawnIn(provider,
                    {QCoreApplication::applicationDirPath() + QStringLiteral("/icmp_responder"),
                     QStringLiteral("--host"), chosen + QStringLiteral("=20"),
                     QStringLiteral("--ready"), ready});
        // The responder is a process of its own, so the trace waits for its ready file. The
        // directory is new for each call, so no earlier file can end the wait.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 5000);

        testing::FakeClock clock;
        platform::LinuxEchoService echo(1000);
        platform::LinuxResolver resolver;
        testing::FakeWorkers workers;
        core::Monitor monitor{core::Services{clock, echo, resolver, workers}};
        // The result of the host queries is handed in directly; {true, false} stands for a machine
        // with IPv4 only, {false, true} for one with IPv6 only.
        core::HostQueryResult found;
        found.defaultRoutes = routes;
        monitor.onHostQueriesFinished(found);
        monitor.startRouteTrace();
        // Also runs work queued by the hand-backs and returns only once the queue is empty, so no
        // event loop is needed before the checks.
        workers.runAll();
        // Comes before the checks because a failing QVERIFY or QCOMPARE returns at once and would
        // skip it.
        lab.stopAll();

        QVERIFY(!monitor.routeTrace().running());
        QVERIFY(monitor.target().targetFromRouteTrace());
        QCOMPARE(monitor.target().pingAddress(), chosen);
        QCOMPARE(monitor.target().pingHostName(), name);
    }

private slots:
    void chosenRouterBecomesThePingTarget()
    {
        auto &lab = NetLab::instance();
        lab.addHost(QStringLiteral("10.1.0.1"), QStringLiteral("fritz.box"));
        lab.addHost(QStringLiteral("62.2.0.2"), QStringLiteral("core1.isp.test"));
        const testing::Namespace here{};
        const testing::Namespace lan = lab.newNamespace();
        const testing::Namespace provider = lab.newNamespace();
        const testing::Namespace target = lab.newNamespace();
        lab.addVeth(here, QStringLiteral("tr0"), lan, QStringLiteral("tr1"));
        lab.addVeth(lan, QStringLiteral("tr2"), provider, QStringLiteral("tr3"));
        lab.addVeth(provider, QStringLiteral("tr4"), target, QStringLiteral("tr5"));
        ipIn(here, QStringLiteral("addr add 10.1.0.2/24 dev tr0"));
        ipIn(here, QStringLiteral("route add default via 10.1.0.1"));
        ipIn(lan, QStringLiteral("addr add 10.1.0.1/24 dev tr1"));
        ipIn(lan, QStringLiteral("addr add 62.2.0.1/24 dev tr2"));
        ipIn(lan, QStringLiteral("route add default via 62.2.0.2"));
        ipIn(provider, QStringLiteral("addr add 62.2.0.2/24 dev tr3"));
        ipIn(provider, QStringLiteral("addr add 8.8.8.1/24 dev tr4"));
        ipIn(provider, QStringLiteral("route add 10.1.0.0/24 via 62.2.0.1"));
        ipIn(target, QStringLiteral("addr add 8.8.8.8/24 dev tr5"));
        ipIn(target, QStringLiteral("route add default via 8.8.8.1"));
        // The two middle namespaces must forward. A probe with TTL 2 passes the LAN router with 1
        // left and expires at the provider, which reveals 62.2.0.2.
        QVERIFY(lab.setSysctlIn(lan, QStringLiteral("net.ipv4.ip_forward"), QStringLiteral("1")));
        QVERIFY(
            lab.setSysctlIn(provider, QStringLiteral("net.ipv4.ip_forward"), QStringLiteral("1")));

        traceAndExpect(provider, QStringLiteral("62.2.0.2"), QStringLiteral("core1.isp.test"),
                       platform::NetworkInfo::DefaultRoutes{true, false});
    }

    // The home router is the default route by its link-local address and
    // answers from the home's prefix; the provider's router shares the first
    // 16 bits with that prefix but not its site.
    void chosenRouterBecomesThePingTargetOverIpv6()
    {
        auto &lab = NetLab::instance();
        lab.addHost(QStringLiteral("2003:0:1::2"), QStringLiteral("core6.isp.test"));
        const testing::Namespace here{};
        const testing::Namespace lan = lab.newNamespace();
        const testing::Namespace provider = lab.newNamespace();
        const testing::Namespace target = lab.newNamespace();
        // Interfaces copy the "default" settings when they are created, so this must precede
        // addVeth(). Without duplicate address detection, automatic link-local addresses are
        // usable at once, as "nodad" does for those added below.
        for (const testing::Namespace &ns : {here, lan, provider, target})
            QVERIFY(lab.setSysctlIn(ns, QStringLiteral("net.ipv6.conf.default.accept_dad"),
                                    QStringLiteral("0")));
        lab.addVeth(here, QStringLiteral("ts0"), lan, QStringLiteral("ts1"));
        lab.addVeth(lan, QStringLiteral("ts2"), provider, QStringLiteral("ts3"));
        lab.addVeth(provider, QStringLiteral("ts4"), target, QStringLiteral("ts5"));
        ipIn(here, QStringLiteral("-6 addr add 2003:a:b:c00::2/64 dev ts0 nodad"));
        // A link-local gateway is only meaningful together with its interface, hence "dev ts0".
        ipIn(here, QStringLiteral("-6 route add default via fe80::1 dev ts0"));
        ipIn(lan, QStringLiteral("-6 addr add fe80::1/64 dev ts1 nodad"));
        ipIn(lan, QStringLiteral("-6 addr add 2003:a:b:c00::1/64 dev ts1 nodad"));
        ipIn(lan, QStringLiteral("-6 addr add 2003:0:1::1/64 dev ts2 nodad"));
        ipIn(lan, QStringLiteral("-6 route add default via 2003:0:1::2"));
        ipIn(provider, QStringLiteral("-6 addr add 2003:0:1::2/64 dev ts3 nodad"));
        ipIn(provider, QStringLiteral("-6 addr add 2001:4860:4860::1/64 dev ts4 nodad"));
        // The way back to the home: the /56 spans 2003:a:b:c00 to 2003:a:b:cff and so includes the
        // LAN's /64.
        ipIn(provider, QStringLiteral("-6 route add 2003:a:b:c00::/56 via 2003:0:1::1"));
        ipIn(target, QStringLiteral("-6 addr add 2001:4860:4860::8888/64 dev ts5 nodad"));
        ipIn(target, QStringLiteral("-6 route add default via 2001:4860:4860::1"));
        for (const testing::Namespace &ns : {lan, provider})
            QVERIFY(lab.setSysctlIn(ns, QStringLiteral("net.ipv6.conf.all.forwarding"),
                                    QStringLiteral("1")));

        traceAndExpect(provider, QStringLiteral("2003:0:1::2"), QStringLiteral("core6.isp.test"),
                       platform::NetworkInfo::DefaultRoutes{false, true});
    }
};

QUOVEX_NETNS_TEST_MAIN(RouteTraceNetTest)
#include "route_trace_itest.moc"
