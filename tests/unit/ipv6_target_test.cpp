// Ping targets over IPv6: typed addresses in their forms, names of either or
// both families, and the default target on a network without IPv4.

#include "core/monitor.h"
#include "core/ping_target.h"
#include "fakes.h"
#include "probe_fakes.h"

#include <QTest>

using namespace quovex;
using quovex::testing::answer;
using quovex::testing::ip4;
using quovex::testing::ip6;
using Routes = platform::NetworkInfo::DefaultRoutes;

Q_DECLARE_METATYPE(std::optional<Routes>)

namespace {

const QHostAddress kBox4 = ip4(10, 0, 0, 5);
const QHostAddress kBox6 = ip6("2001:db8::5");

struct Rig {
    testing::FakeClock clock;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    testing::FakeNetworkInfo network;
    core::Monitor m{core::Services{clock, echo, resolver, workers, nullptr, &network}};

    Rig()
    {
        clock.ms = 100000;
        for (const QHostAddress &a :
             {ip4(8, 8, 8, 8), kBox4, kBox6, ip6("2001:4860:4860::8888"), ip6("fe80::1%eth0")})
            echo.replies[a] = answer(a, 20);
        resolver.forward.insert(QStringLiteral("8.8.8.8"), {ip4(8, 8, 8, 8)});
        resolver.forward.insert(QStringLiteral("10.0.0.5"), {kBox4});
        resolver.forward.insert(QStringLiteral("v6only.test"), {kBox6});
        resolver.forward.insert(QStringLiteral("dual.test"), {kBox4, kBox6});
        m.initialize();
        m.applyPersisted(m.persistedState());
        m.start();
        m.setOptionsOpen(true);
    }
    void cycle(uint32_t ms = 2500)
    {
        clock.advance(ms);
        m.tick();
        workers.runAll();
    }
    /** Tests `target` and runs cycles until its outcome is shown. */
    void apply(const QString &target)
    {
        m.testTarget(target);
        for (int i = 0; i < 4 && m.targetTest().state() != core::TargetTestState::ShowingResult;
             ++i)
            cycle(1500);
    }
    /** The routes the host queries found. */
    void routesAre(std::optional<Routes> routes)
    {
        core::HostQueryResult found;
        found.gateway = QStringLiteral("127.0.0.0");
        found.localAddress = QStringLiteral("127.0.0.1");
        found.defaultRoutes = routes;
        m.onHostQueriesFinished(found);
    }
    const testing::FakeEcho::Request &lastRequest() const { return echo.requests.back(); }
};

} // namespace

class Ipv6TargetTest : public QObject {
    Q_OBJECT
private slots:
    void defaultTargetRule_data();
    void defaultTargetRule();
    void defaultFollowsTheRoutes();
    void defaultTextsOfBothFamilies_data();
    void defaultTextsOfBothFamilies();
    void typedTargets_data();
    void typedTargets();
    void nameLosingItsFamilyMovesToTheOther();
};

void Ipv6TargetTest::defaultTargetRule_data()
{
    QTest::addColumn<std::optional<Routes>>("routes");
    QTest::addColumn<QString>("target");
    QTest::newRow("routes unknown") << std::optional<Routes>() << "8.8.8.8";
    QTest::newRow("IPv4 only") << std::optional(Routes{true, false}) << "8.8.8.8";
    QTest::newRow("dual stack stays IPv4") << std::optional(Routes{true, true}) << "8.8.8.8";
    QTest::newRow("IPv6 only") << std::optional(Routes{false, true}) << "2001:4860:4860::8888";
    QTest::newRow("no route at all") << std::optional(Routes{false, false}) << "8.8.8.8";
}

void Ipv6TargetTest::defaultTargetRule()
{
    QFETCH(std::optional<Routes>, routes);
    QFETCH(QString, target);
    QCOMPARE(core::defaultTargetFor(routes), target);
}

// With the default kept, an IPv6-only network pings the IPv6 default, shown
// and logged as the default; when IPv4 comes back, 8.8.8.8 again. A target the
// user chose stays whatever the routes do.
void Ipv6TargetTest::defaultFollowsTheRoutes()
{
    Rig rig;
    rig.cycle();
    QCOMPARE(rig.lastRequest().destination, ip4(8, 8, 8, 8));

    rig.routesAre(Routes{false, true});
    QCOMPARE(rig.m.target().defaultAddress(), QStringLiteral("2001:4860:4860::8888"));
    rig.cycle();
    QCOMPARE(rig.lastRequest().destination, ip6("2001:4860:4860::8888"));
    QCOMPARE(rig.lastRequest().family, platform::IpFamily::V6);
    QCOMPARE(rig.m.pings().history()[2000].ip, QStringLiteral("default"));
    QVERIFY(rig.m.pingTargetDisplay().isDefault);

    // A hop traced toward the IPv6 default is given up when IPv4 returns.
    rig.m.onRouteTraceFinished(core::RouteHop{QStringLiteral("2001:db8:1::1"), "hop.test"},
                               rig.m.target().changeCount());
    QVERIFY(rig.m.target().targetFromRouteTrace());
    rig.routesAre(Routes{true, true});
    QVERIFY(!rig.m.target().targetFromRouteTrace());
    rig.cycle();
    QCOMPARE(rig.lastRequest().destination, ip4(8, 8, 8, 8));

    rig.apply(QStringLiteral("10.0.0.5"));
    rig.routesAre(Routes{false, true});
    rig.cycle();
    QCOMPARE(rig.lastRequest().destination, kBox4);
}

void Ipv6TargetTest::defaultTextsOfBothFamilies_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isDefault");
    QTest::newRow("word") << "default" << true;
    QTest::newRow("IPv4") << "8.8.8.8" << true;
    QTest::newRow("IPv6 compressed") << "2001:4860:4860::8888" << true;
    QTest::newRow("IPv6 in brackets, full") << "[2001:4860:4860:0:0:0:0:8888]" << true;
    QTest::newRow("the other resolver") << "2001:4860:4860::8844" << false;
    QTest::newRow("a name") << "dns.google" << false;
}

// Whichever default is in use, both of its addresses name it: a stored
// "8.8.8.8" is still the default on an IPv6-only network.
void Ipv6TargetTest::defaultTextsOfBothFamilies()
{
    QFETCH(QString, text);
    QFETCH(bool, isDefault);
    for (const bool ipv6Only : {false, true}) {
        core::PingTarget target;
        target.setDefaultAddress(ipv6Only ? core::kDefaultIpv6Target : core::kDefaultIpv4Target);
        QCOMPARE(target.isDefaultText(text), isDefault);
        settings::TargetList list;
        target.applyLoaded(list, text);
        QCOMPARE(target.usingDefault(), isDefault);
    }
}

void Ipv6TargetTest::typedTargets_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pinged"); // the address shown and pinged
    QTest::addColumn<QHostAddress>("sentTo");
    QTest::addColumn<bool>("v4Routed");
    QTest::newRow("compressed") << "2001:db8::5" << "2001:db8::5" << kBox6 << true;
    QTest::newRow("full form in brackets")
        << "[2001:0DB8:0000:0000:0000:0000:0000:0005]" << "2001:db8::5" << kBox6 << true;
    QTest::newRow("link-local with zone")
        << "fe80::1%eth0" << "fe80::1%eth0" << ip6("fe80::1%eth0") << true;
    QTest::newRow("name with IPv6 only") << "v6only.test" << "2001:db8::5" << kBox6 << true;
    QTest::newRow("both families, IPv4 first") << "dual.test" << "10.0.0.5" << kBox4 << true;
    QTest::newRow("both families, IPv4 without route")
        << "dual.test" << "2001:db8::5" << kBox6 << false;
}

// The target test takes each form; the address it found is pinged from then
// on and shown compressed, while the target stays as typed.
void Ipv6TargetTest::typedTargets()
{
    QFETCH(QString, typed);
    QFETCH(QString, pinged);
    QFETCH(QHostAddress, sentTo);
    QFETCH(bool, v4Routed);
    Rig rig;
    if (!v4Routed)
        rig.echo.replies[kBox4] = testing::noRoute();
    rig.apply(typed);
    QCOMPARE(rig.m.targetTest().resultAddress(), pinged);
    QCOMPARE(rig.m.target().target(), typed);
    QCOMPARE(rig.m.target().pingAddress(), pinged);
    rig.cycle();
    rig.cycle();
    QCOMPARE(rig.lastRequest().destination, sentTo);
    QCOMPARE(rig.lastRequest().destination.scopeId(), sentTo.scopeId());
    QCOMPARE(rig.m.pings().history()[2000].rtt, 20);
    QCOMPARE(rig.m.pings().history()[2000].ip, pinged);
    QCOMPARE(rig.m.pingTargetDisplay().address, pinged);
}

// A name with both families, pinged at its IPv4 address, keeps answering when
// IPv4 loses its route: the name is looked up again and its IPv6 address used.
void Ipv6TargetTest::nameLosingItsFamilyMovesToTheOther()
{
    Rig rig;
    rig.apply(QStringLiteral("dual.test"));
    rig.cycle();
    QCOMPARE(rig.lastRequest().destination, kBox4);

    rig.echo.replies[kBox4] = testing::noRoute();
    rig.cycle();
    QCOMPARE(rig.m.target().pingAddress(), QStringLiteral("2001:db8::5"));
    const size_t sent = rig.echo.requests.size();
    rig.cycle(); // takes in that ping's result and sends the next one
    QCOMPARE(rig.m.pings().history()[2000].rtt, 20);
    QCOMPARE(rig.m.pings().history()[2000].ip, QStringLiteral("2001:db8::5"));
    QCOMPARE(rig.echo.requests.size(), sent + 1); // straight to IPv6 now
    QCOMPARE(rig.lastRequest().destination, kBox6);
    QVERIFY(rig.m.connection().isOnline());
}

QTEST_GUILESS_MAIN(Ipv6TargetTest)
#include "ipv6_target_test.moc"
