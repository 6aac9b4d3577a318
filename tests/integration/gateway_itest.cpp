// The gateway search and the other queries against real gateways: network
// namespaces linked to the test's own namespace by veth pairs, some of them
// ignoring echo requests.

#include "core/monitor.h"
#include "fakes.h"
#include "netns.h"
#include "platform/linux/linux_echo.h"
#include "platform/linux/linux_network_info.h"
#include "platform/linux/linux_resolver.h"
#include "probe_fakes.h"
#include "probes/local_addresses.h"

#include <QtTest>

using namespace quovex;
using testing::NetLab;

class GatewayTest : public QObject {
    Q_OBJECT

    QStringList links_; // our ends of the veth pairs made by the current test

    /** A namespace linked to ours: `ours` gets `ourAddress`, its end `theirAddress`. */
    testing::Namespace linked(const QString &ours, const QString &ourAddress,
                              const QString &theirAddress)
    {
        auto &lab = NetLab::instance();
        const testing::Namespace peer = lab.newNamespace();
        const QString theirs = ours + QStringLiteral("p");
        lab.addVeth(testing::Namespace{}, ours, peer, theirs);
        links_ << ours;
        if (lab.run({QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("add"),
                     ourAddress, QStringLiteral("dev"), ours})
                != 0
            || lab.runIn(peer, {QStringLiteral("ip"), QStringLiteral("addr"), QStringLiteral("add"),
                                theirAddress, QStringLiteral("dev"), theirs})
                   != 0)
            qFatal("cannot address the veth pair %s", qPrintable(ours));
        return peer;
    }
    static bool ip(const QString &arguments)
    {
        return NetLab::instance().run(QStringList{QStringLiteral("ip")} + arguments.split(u' '))
               == 0;
    }

private slots:
    void initTestCase()
    {
        NetLab::instance().addHost(QStringLiteral("10.1.0.2"), QStringLiteral("quovex-gw-host"));
    }
    void cleanup()
    {
        // Deleting our end removes the pair (and its routes) at once.
        for (const QString &link : std::as_const(links_))
            ip(QStringLiteral("link del ") + link);
        links_.clear();
        NetLab::instance().stopAll();
    }

    void otherQueries_data()
    {
        QTest::addColumn<QList<int>>(
            "gateways"); // per link: 1 answers, 0 silent, -1 no default route
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("local");
        QTest::newRow("one gateway that answers") << QList<int>{1} << "10.1.0.1"
                                                  << "10.1.0.2";
        QTest::newRow("first gateway silent, second answers") << QList<int>{0, 1} << "10.2.0.1"
                                                              << "10.1.0.2";
        QTest::newRow("only gateway silent") << QList<int>{0} << "127.0.0.0"
                                             << "127.0.0.1";
        QTest::newRow("no gateway") << QList<int>{-1} << "127.0.0.0"
                                    << "127.0.0.1";
    }
    void otherQueries()
    {
        QFETCH(QList<int>, gateways);
        QFETCH(QString, gateway);
        QFETCH(QString, local);
        for (int i = 0; i < gateways.size(); ++i) {
            const QString net = QStringLiteral("10.%1.0").arg(i + 1);
            const testing::Namespace peer
                = linked(QStringLiteral("gw%1").arg(i), net + QStringLiteral(".2/24"),
                         net + QStringLiteral(".1/24"));
            if (gateways[i] == 0)
                QVERIFY(NetLab::instance().setSysctlIn(
                    peer, QStringLiteral("net.ipv4.icmp_echo_ignore_all"), QStringLiteral("1")));
            if (gateways[i] >= 0)
                QVERIFY(ip(QStringLiteral("route add default via %1.1 metric %2")
                               .arg(net)
                               .arg(10 * (i + 1))));
        }

        testing::FakeClock clock;
        platform::LinuxEchoService echo(700);
        platform::LinuxResolver resolver;
        platform::LinuxNetworkInfo network;
        testing::FakeHostFacts facts;
        facts.computer = QStringLiteral("quovex-gw-host");
        testing::FakeWorkers workers;
        core::Monitor monitor{
            core::Services{clock, echo, resolver, workers, nullptr, &network, &facts}};
        monitor.startHostQueries();
        workers.runAll();
        QCOMPARE(monitor.hostInfo().gatewayAddress(), gateway);
        QCOMPARE(monitor.hostInfo().localAddress(), local);
    }

    void gatewayListFollowsInterfaceOrder()
    {
        linked(QStringLiteral("ordera"), QStringLiteral("10.5.0.2/24"),
               QStringLiteral("10.5.0.1/24"));
        linked(QStringLiteral("orderb"), QStringLiteral("10.6.0.2/24"),
               QStringLiteral("10.6.0.1/24"));
        // The later interface's route has the lower metric; interfaces still come first.
        QVERIFY(ip(QStringLiteral("route add default via 10.6.0.1 metric 5")));
        QVERIFY(ip(QStringLiteral("route add default via 10.5.0.1 metric 50")));
        platform::LinuxNetworkInfo network;
        QCOMPARE(network.gateways().filter(QStringLiteral("10.")),
                 (QStringList{"10.5.0.1", "10.6.0.1"}));
    }

    // Readings are kept between changes; the next call after any change of
    // links, addresses or routes reads again.
    void readingsFollowChanges()
    {
        platform::LinuxNetworkInfo network;
        const auto hat4 = [&network](const char *address) {
            const auto list = network.ipv4Addresses();
            return std::any_of(list.begin(), list.end(), [&](const auto &a) {
                return a.first == QHostAddress(QString::fromLatin1(address));
            });
        };
        const auto hat6 = [&network](const char *address) {
            const auto list = network.ipv6Addresses();
            return std::find(list.begin(), list.end(), QHostAddress(QString::fromLatin1(address)))
                   != list.end();
        };
        QVERIFY(!hat4("10.9.0.2"));
        QVERIFY(!network.gateways().contains(QStringLiteral("10.9.0.1")));

        linked(QStringLiteral("follow"), QStringLiteral("10.9.0.2/24"),
               QStringLiteral("10.9.0.1/24"));
        QVERIFY(hat4("10.9.0.2"));
        QVERIFY(ip(QStringLiteral("route add default via 10.9.0.1 metric 7")));
        QVERIFY(network.gateways().contains(QStringLiteral("10.9.0.1")));
        QVERIFY(ip(QStringLiteral("-6 addr add fd00:9::2/64 dev follow nodad")));
        QVERIFY(hat6("fd00:9::2"));
        QVERIFY(ip(QStringLiteral("route del default via 10.9.0.1 metric 7")));
        QVERIFY(!network.gateways().contains(QStringLiteral("10.9.0.1")));
        QVERIFY(ip(QStringLiteral("addr del 10.9.0.2/24 dev follow")));
        QVERIFY(!hat4("10.9.0.2"));
    }

    void ownIpv6Address()
    {
        linked(QStringLiteral("v6a"), QStringLiteral("10.7.0.2/24"), QStringLiteral("10.7.0.1/24"));
        platform::LinuxNetworkInfo network;
        QVERIFY(ip(QStringLiteral("-6 addr add fd00:7::2/64 dev v6a nodad")));
        QCOMPARE(probes::localIpv6Address(&network, QStringLiteral("quovex-gw-host")),
                 QStringLiteral("fd00:7::2"));
        QVERIFY(ip(QStringLiteral("-6 addr add 2001:db8:7::2/64 dev v6a nodad")));
        QCOMPARE(probes::localIpv6Address(&network, QStringLiteral("quovex-gw-host")),
                 QStringLiteral("2001:db8:7::2"));
    }
};

QUOVEX_NETNS_TEST_MAIN(GatewayTest)
#include "gateway_itest.moc"
