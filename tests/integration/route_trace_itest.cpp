// The route trace across routers in network namespaces: the test's namespace,
// a LAN router, a provider router whose echoes are answered late, and the
// destination 8.8.8.8, all made by the test; names come from its own /etc/hosts.

#include "core/monitor.h"
#include "fakes.h"
#include "netns.h"
#include "platform/linux/linux_echo.h"
#include "platform/linux/linux_resolver.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quovex;
using testing::NetLab;

// Builds a chain of four network namespaces, runs one route trace through the real echo service
// and resolver, and checks which router the monitor then pings. The clock and the workers are
// fakes, so the trace runs to its end on the test's own thread, inside runAll(). Addresses,
// routes, forwarding and the responder must all be in place before the trace starts.
class RouteTraceNetTest : public QObject {
    Q_OBJECT

    static void ipIn(const testing::Namespace &ns, const QString &arguments)
    {
        // Splits at each single space and knows no quoting, so an argument cannot itself contain a
        // space.
        QCOMPARE(
            NetLab::instance().runIn(ns, QStringList{QStringLiteral("ip")} + arguments.split(u' ')),
            0);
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
        // Without forwarding the routers would drop packets meant for others, and the trace would
        // not get past the first hop.
        QVERIFY(lab.setSysctlIn(lan, QStringLiteral("net.ipv4.ip_forward"), QStringLiteral("1")));
        QVERIFY(
            lab.setSysctlIn(provider, QStringLiteral("net.ipv4.ip_forward"), QStringLiteral("1")));

        // The provider router's own echoes are answered 20 ms late.
        QTemporaryDir dir;
        const QString ready = dir.filePath(QStringLiteral("ready"));
        lab.spawnIn(provider,
                    {QCoreApplication::applicationDirPath() + QStringLiteral("/icmp_responder"),
                     QStringLiteral("--host"), QStringLiteral("62.2.0.2=20"),
                     QStringLiteral("--ready"), ready});
        // The responder runs as a process of its own; the trace must not send before its ready
        // file exists.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 5000);

        testing::FakeClock clock;
        platform::LinuxEchoService echo(1000);
        platform::LinuxResolver resolver;
        testing::FakeWorkers workers;
        core::Monitor monitor{core::Services{clock, echo, resolver, workers}};
        monitor.startRouteTrace();
        // startRouteTrace() leaves its work in the queue. This runs it with its hand-back, and
        // whatever they queue in turn, until nothing is left.
        workers.runAll();
        // Before the checks, because a failing one returns at once and would skip it.
        lab.stopAll();

        QVERIFY(!monitor.routeTrace().running());
        QVERIFY(monitor.target().targetFromRouteTrace());
        QCOMPARE(monitor.target().pingAddress(), QStringLiteral("62.2.0.2"));
        QCOMPARE(monitor.target().pingHostName(), QStringLiteral("core1.isp.test"));
    }
};

QUOVEX_NETNS_TEST_MAIN(RouteTraceNetTest)
#include "route_trace_itest.moc"
