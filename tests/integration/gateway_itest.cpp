// The gateway search and the other queries against real gateways: network
// namespaces linked to the test's own namespace by veth pairs, some of them
// ignoring echo requests.

#include "core/monitor.h"
#include "fakes.h"
#include "namespace_peers.h"
#include "platform/linux/linux_echo.h"
#include "platform/linux/linux_network_info.h"
#include "platform/linux/linux_resolver.h"
#include "probe_fakes.h"
#include "probes/local_addresses.h"

#include <QtTest>
#include <memory>
#include <vector>

using namespace quovex;

namespace {
const QByteArray kHosts = "127.0.0.1 localhost\n10.1.0.2 quovex-gw-host\n";
}

class GatewayTest : public QObject {
    Q_OBJECT

private slots:
    void otherQueries_data()
    {
        QTest::addColumn<QList<int>>("gateways"); // per link: 1 answers, 0 silent, -1 no default route
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("local");
        QTest::newRow("one gateway that answers") << QList<int>{1} << "10.1.0.1" << "10.1.0.2";
        QTest::newRow("first gateway silent, second answers") << QList<int>{0, 1} << "10.2.0.1" << "10.1.0.2";
        QTest::newRow("only gateway silent") << QList<int>{0} << "127.0.0.0" << "127.0.0.1";
        QTest::newRow("no gateway") << QList<int>{-1} << "127.0.0.0" << "127.0.0.1";
    }
    void otherQueries()
    {
        QFETCH(QList<int>, gateways);
        QFETCH(QString, gateway);
        QFETCH(QString, local);
        static int row = 0;
        ++row;
        std::vector<std::unique_ptr<testing::Peer>> peers;
        for (int i = 0; i < gateways.size(); ++i) {
            auto &peer = peers.emplace_back(std::make_unique<testing::Peer>());
            const QString net = QStringLiteral("10.%1.0").arg(i + 1);
            QVERIFY(peer->link(QStringLiteral("gw%1a%2").arg(row).arg(i), net + QStringLiteral(".2/24"),
                               QStringLiteral("gw%1b%2").arg(row).arg(i), net + QStringLiteral(".1/24")));
            if (gateways[i] == 0)
                QVERIFY(peer->run(QStringLiteral("sysctl -qw net.ipv4.icmp_echo_ignore_all=1")));
            if (gateways[i] >= 0)
                QVERIFY(testing::sh(QStringLiteral("ip route add default via %1.1 metric %2").arg(net).arg(10 * (i + 1))));
        }

        testing::FakeClock clock;
        platform::LinuxEchoService echo(700);
        platform::LinuxResolver resolver;
        platform::LinuxNetworkInfo network;
        testing::FakeHostFacts facts;
        facts.computer = QStringLiteral("quovex-gw-host");
        testing::FakeWorkers workers;
        core::Monitor monitor{core::Services{clock, echo, resolver, workers, nullptr, &network, &facts}};
        monitor.sonstige_Abfragen();
        workers.runAll();
        QCOMPARE(monitor.routeriplanv4, gateway);
        QCOMPARE(monitor.ipadressev4, local);

        for (int i = 0; i < gateways.size(); ++i)
            if (gateways[i] >= 0)
                testing::sh(QStringLiteral("ip route del default via 10.%1.0.1").arg(i + 1));
    }

    void gatewayListFollowsInterfaceOrder()
    {
        testing::Peer a;
        testing::Peer b;
        QVERIFY(a.link(QStringLiteral("ordera"), QStringLiteral("10.5.0.2/24"), QStringLiteral("orderpa"),
                       QStringLiteral("10.5.0.1/24")));
        QVERIFY(b.link(QStringLiteral("orderb"), QStringLiteral("10.6.0.2/24"), QStringLiteral("orderpb"),
                       QStringLiteral("10.6.0.1/24")));
        // The later interface's route has the lower metric; interfaces still come first.
        QVERIFY(testing::sh(QStringLiteral("ip route add default via 10.6.0.1 metric 5")));
        QVERIFY(testing::sh(QStringLiteral("ip route add default via 10.5.0.1 metric 50")));
        platform::LinuxNetworkInfo network;
        const QStringList list = network.gateways();
        QCOMPARE(list.filter(QStringLiteral("10.")), (QStringList{"10.5.0.1", "10.6.0.1"}));
        testing::sh(QStringLiteral("ip route del default via 10.6.0.1"));
        testing::sh(QStringLiteral("ip route del default via 10.5.0.1"));
    }

    void ownIpv6Address()
    {
        testing::Peer peer;
        QVERIFY(peer.link(QStringLiteral("v6a"), QStringLiteral("10.7.0.2/24"), QStringLiteral("v6b"),
                          QStringLiteral("10.7.0.1/24")));
        QVERIFY(testing::sh(QStringLiteral("ip -6 addr add fd00:7::2/64 dev v6a nodad")));
        platform::LinuxNetworkInfo network;
        QCOMPARE(probes::GetIpv6AddressByName(&network, QStringLiteral("quovex-gw-host")),
                 QStringLiteral("fd00:7::2"));
        QVERIFY(testing::sh(QStringLiteral("ip -6 addr add 2001:db8:7::2/64 dev v6a nodad")));
        QCOMPARE(probes::GetIpv6AddressByName(&network, QStringLiteral("quovex-gw-host")),
                 QStringLiteral("2001:db8:7::2"));
    }
};

int main(int argc, char **argv)
{
    if (!testing::isolateTest(kHosts)) {
        qInfo("gateway_itest needs root for its network namespaces; skipped");
        return 77;
    }
    QCoreApplication app(argc, argv);
    GatewayTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "gateway_itest.moc"
