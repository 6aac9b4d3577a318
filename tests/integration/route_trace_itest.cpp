// The route trace across routers in network namespaces: the test's namespace,
// a LAN router, a provider router whose echoes are answered late, and the
// destination 8.8.8.8, all made by the test; names come from its own /etc/hosts.

#include "core/monitor.h"
#include "fakes.h"
#include "namespace_peers.h"
#include "platform/linux/linux_echo.h"
#include "platform/linux/linux_resolver.h"

#include <QProcess>
#include <QtTest>

using namespace quovex;

namespace {
const QByteArray kHosts = "127.0.0.1 localhost\n"
                          "10.1.0.1 fritz.box\n"
                          "62.2.0.2 core1.isp.test\n";
}

class RouteTraceNetTest : public QObject {
    Q_OBJECT

private slots:
    void chosenRouterBecomesThePingTarget()
    {
        testing::Peer lan;
        testing::Peer provider;
        testing::Peer ziel;
        QVERIFY(lan.link(QStringLiteral("tr0"), QStringLiteral("10.1.0.2/24"), QStringLiteral("tr1"),
                         QStringLiteral("10.1.0.1/24")));
        QVERIFY(provider.link(QStringLiteral("tr2"), QStringLiteral("62.2.0.1/24"), QStringLiteral("tr3"),
                              QStringLiteral("62.2.0.2/24"), &lan));
        QVERIFY(ziel.link(QStringLiteral("tr4"), QStringLiteral("8.8.8.1/24"), QStringLiteral("tr5"),
                          QStringLiteral("8.8.8.8/24"), &provider));
        QVERIFY(testing::sh(QStringLiteral("ip route add default via 10.1.0.1")));
        QVERIFY(lan.run(QStringLiteral("sysctl -qw net.ipv4.ip_forward=1")));
        QVERIFY(lan.run(QStringLiteral("ip route add default via 62.2.0.2")));
        QVERIFY(provider.run(QStringLiteral("sysctl -qw net.ipv4.ip_forward=1")));
        QVERIFY(provider.run(QStringLiteral("ip route add 10.1.0.0/24 via 62.2.0.1")));
        QVERIFY(ziel.run(QStringLiteral("ip route add default via 8.8.8.1")));

        // The provider router answers echoes itself, 20 ms late.
        QVERIFY(provider.run(QStringLiteral("sysctl -qw net.ipv4.icmp_echo_ignore_all=1")));
        QProcess responder;
        responder.start(QStringLiteral("nsenter"),
                        {QStringLiteral("-t"), QString::number(provider.pid()), QStringLiteral("-n"),
                         QCoreApplication::applicationDirPath() + QStringLiteral("/echo_responder"),
                         QStringLiteral("20")});
        QVERIFY(responder.waitForReadyRead(5000));

        testing::FakeClock clock;
        platform::LinuxEchoService echo(1000);
        platform::LinuxResolver resolver;
        testing::FakeWorkers workers;
        core::Monitor monitor{core::Services{clock, echo, resolver, workers}};
        monitor.Tracert_Thread();
        workers.runAll();
        responder.kill();
        responder.waitForFinished();

        QVERIFY(!monitor.tracert_laeuft_b);
        QVERIFY(monitor.tracert_ziel_b);
        QCOMPARE(monitor.ping_ip, QStringLiteral("62.2.0.2"));
        QCOMPARE(monitor.ping_ws, QStringLiteral("core1.isp.test"));
    }
};

int main(int argc, char **argv)
{
    if (!testing::isolateTest(kHosts)) {
        qInfo("route_trace_itest needs root for its network namespaces; skipped");
        return 77;
    }
    QCoreApplication app(argc, argv);
    RouteTraceNetTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "route_trace_itest.moc"
