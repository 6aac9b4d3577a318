#include "fakes.h"
#include "platform/linux/linux_network_info.h"
#include "probe_fakes.h"
#include "probes/local_addresses.h"
#include "trace_capture.h"

#include <QtTest>

using namespace quovex;

class LocalAddressesTest : public QObject {
    Q_OBJECT

private slots:
    void gatewaySearch_data()
    {
        QTest::addColumn<QStringList>("gateways");
        QTest::addColumn<QStringList>("answering"); // "address=status"
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("echoes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("the only gateway answers")
            << QStringList{"192.168.178.1"} << QStringList{"192.168.178.1=0"} << "192.168.178.1"
            << 1 << QStringList{"iiv:0 : 192.168.178.1"};
        QTest::newRow("first gateway silent, second answers")
            << QStringList{"10.1.0.1", "10.2.0.1", "10.3.0.1"}
            << QStringList{"10.2.0.1=0", "10.3.0.1=0"} << "10.2.0.1" << 2
            << QStringList{"iiv:0 : 10.1.0.1", "iiv:1 : 10.2.0.1"};
        QTest::newRow("no interface has a gateway")
            << QStringList{"0.0.0.0", "0.0.0.0"} << QStringList{} << "127.0.0.0" << 0
            << QStringList{"iiv:0 : 0.0.0.0", "iiv:1 : 0.0.0.0", "result:127.0.0.0"};
        QTest::newRow("answer with an error status does not count")
            << QStringList{"10.1.0.1"} << QStringList{"10.1.0.1=11003"} << "127.0.0.0" << 1
            << QStringList{"iiv:0 : 10.1.0.1", "result:127.0.0.0"};
        QTest::newRow("text of sixteen characters is never tried")
            << QStringList{"192.168.178.1000", "10.2.0.1"} << QStringList{"10.2.0.1=0"}
            << "10.2.0.1" << 1 << QStringList{"iiv:0 : 192.168.178.1000", "iiv:1 : 10.2.0.1"};
        QTest::newRow("empty table") << QStringList{} << QStringList{} << "127.0.0.0" << 0
                                     << QStringList{"result:127.0.0.0"};
    }
    void gatewaySearch()
    {
        QFETCH(QStringList, gateways);
        QFETCH(QStringList, answering);
        QFETCH(QString, result);
        QFETCH(int, echoes);
        QFETCH(QStringList, lines);
        testing::FakeEcho echo;
        testing::FakeResolver resolver;
        testing::FakeNetworkInfo network;
        network.gatewayTexts = gateways;
        quint32 next = 1;
        for (const QString &g : gateways)
            resolver.forward.insert(g, {QHostAddress(next++)});
        for (const QString &a : answering) {
            const QHostAddress address = resolver.forward.value(a.section(u'=', 0, 0)).front();
            echo.replies[address] = {true, address, a.section(u'=', 1).toInt(), 0};
        }
        testing::TraceCapture trace;
        const probes::Icmp icmp(echo, resolver);
        QCOMPARE(probes::findGatewayAddress(icmp, &network), result);
        QCOMPARE(int(echo.requests.size()), echoes);
        QCOMPARE(trace.lines(), lines);
    }

    void noNetworkServiceMeansNoGateway()
    {
        testing::FakeEcho echo;
        testing::FakeResolver resolver;
        QCOMPARE(probes::findGatewayAddress(probes::Icmp(echo, resolver), nullptr),
                 QStringLiteral("127.0.0.0"));
    }

    void routerSearch_data()
    {
        QTest::addColumn<QStringList>("routers");
        QTest::addColumn<QStringList>("answering"); // "address=status"
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("echoes");
        QTest::newRow("the only router answers; its zone stays")
            << QStringList{"fe80::1%eth0"} << QStringList{"fe80::1%eth0=0"} << "fe80::1%eth0" << 1;
        QTest::newRow("first router silent, second answers, third never asked")
            << QStringList{"fe80::1%eth0", "2001:db8:0:0::1", "fe80::3%wlan0"}
            << QStringList{"2001:db8::1=0", "fe80::3%wlan0=0"} << "2001:db8::1" << 2;
        QTest::newRow("answer with an error status does not count")
            << QStringList{"fe80::1%eth0"} << QStringList{"fe80::1%eth0=11003"} << "" << 1;
        QTest::newRow("no router") << QStringList{} << QStringList{} << "" << 0;
    }
    void routerSearch()
    {
        QFETCH(QStringList, routers);
        QFETCH(QStringList, answering);
        QFETCH(int, echoes);
        testing::FakeEcho echo;
        testing::FakeResolver resolver; // literals need no lookup
        testing::FakeNetworkInfo network;
        for (const QString &r : routers)
            network.v6Gateways.emplace_back(r);
        for (const QString &a : answering) {
            const QHostAddress address(a.section(u'=', 0, 0));
            echo.replies[address] = {true, address, a.section(u'=', 1).toInt(), 0};
        }
        const probes::Icmp icmp(echo, resolver);
        QTEST(probes::findGatewayAddressV6(icmp, &network), "result");
        QCOMPARE(int(echo.requests.size()), echoes);
        for (const auto &request : echo.requests)
            QCOMPARE(request.family, platform::IpFamily::V6);
        QCOMPARE(probes::findGatewayAddressV6(icmp, nullptr), QString());
    }

    void routeTable_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QStringList>("gateways");
        const QByteArray head
            = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
        QTest::newRow("one default route")
            << head
                   + "eth0\t00000000\t01B2A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                     "eth0\t00B2A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
            << QStringList{"192.168.178.1", "0.0.0.0"};
        QTest::newRow("interfaces in index order, routes by metric")
            << head
                   + "wlan0\t00000000\t0101000A\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                     "eth0\t00000000\t0102000A\t0003\t0\t0\t200\t00000000\t0\t0\t0\n"
                     "eth0\t00000000\t0202000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
            << QStringList{"10.0.2.2", "10.0.2.1", "10.0.1.1"};
        QTest::newRow("routes that are down, or without gateway, do not count")
            << head
                   + "eth0\t00000000\t0101000A\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
                     "wlan0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
            << QStringList{"0.0.0.0", "0.0.0.0"};
        QTest::newRow("unreadable lines are skipped")
            << head + "eth0 garbage\n\nwlan0\t00000000\tZZ\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
            << QStringList{"0.0.0.0", "0.0.0.0"};
        QTest::newRow("route on an unlisted interface comes last")
            << head + "tun0\t00000000\t0101000A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
            << QStringList{"0.0.0.0", "0.0.0.0", "10.0.1.1"};
    }
    void routeTable()
    {
        QFETCH(QByteArray, table);
        QFETCH(QStringList, gateways);
        // wlan0 listed first but has the higher index.
        const std::vector<platform::Interface> interfaces{{QStringLiteral("wlan0"), 3},
                                                          {QStringLiteral("eth0"), 2}};
        QStringList expected = gateways;
        QCOMPARE(platform::gatewaysFromRouteTable(table, interfaces), expected);
    }

    void ipv6Choice_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("global before unique-local and link-local")
            << QStringList{"fe80::1%eth0", "fd00::5", "2001:db8:0:0:0:0:0:7", "::1"}
            << "2001:db8::7";
        QTest::newRow("unique-local before link-local")
            << QStringList{"fe80::1%eth0", "fd12:3456::9"} << "fd12:3456::9";
        QTest::newRow("link-local without its zone")
            << QStringList{"::1", "fe80::abcd%eth0"} << "fe80::abcd";
        QTest::newRow("loopback only") << QStringList{"::1"} << "";
        QTest::newRow("none") << QStringList{} << "";
    }
    void ipv6Choice()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QString, chosen);
        testing::FakeNetworkInfo network;
        for (const QString &a : addresses)
            network.v6.push_back(QHostAddress(a));
        QCOMPARE(probes::localIpv6Address(&network, QStringLiteral("rechner")), chosen);
    }

    void localIpv4_data()
    {
        QTest::addColumn<QString>("byName");
        QTest::addColumn<QStringList>("interfaces"); // "address/prefix"
        QTest::addColumn<QString>("chosen");
        const QStringList two{"192.168.7.20/24", "10.1.0.5/16"};
        QTest::newRow("name lookup gives a real address")
            << "192.168.7.20" << two << "192.168.7.20";
        QTest::newRow("Debian's 127.0.1.1 gives the gateway's network")
            << "127.0.1.1" << two << "10.1.0.5";
        QTest::newRow("unknown name gives the gateway's network") << "0" << two << "10.1.0.5";
        QTest::newRow("gateway in no network: first interface")
            << "0" << QStringList{"172.16.0.2/30", "10.9.9.9/32"} << "172.16.0.2";
        QTest::newRow("no interface addresses: the lookup stays")
            << "127.0.1.1" << QStringList{} << "127.0.1.1";
    }
    void localIpv4()
    {
        QFETCH(QString, byName);
        QFETCH(QStringList, interfaces);
        std::vector<std::pair<QHostAddress, int>> addresses;
        for (const QString &entry : interfaces)
            addresses.emplace_back(QHostAddress(entry.section(u'/', 0, 0)),
                                   entry.section(u'/', 1).toInt());
        QTEST(probes::localIpv4(byName, QStringLiteral("10.1.0.1"), addresses), "chosen");
    }
};

QTEST_GUILESS_MAIN(LocalAddressesTest)
#include "local_addresses_test.moc"
