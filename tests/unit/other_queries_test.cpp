/*
 * Runs the monitor's host queries against fakes and compares the host facts it then reports:
 * gateway and local address, IPv6 router, user name, system data and CPU clock rate. A test fills
 * the fakes and sets the switches or counters first, then starts the queries and runs the queued
 * work, and reads hostInfo() last. The later tests need no monitor and call the Linux functions
 * for admin groups, kernel release and os-release text directly. One last test asks the real
 * system, so it checks only what holds on whatever machine runs it.
 */
#include "core/monitor.h"
#include "fakes.h"
#include "platform/linux/linux_host_facts.h"
#include "probe_fakes.h"
#include "state_builder.h"
#include "trace_capture.h"

#include <QtTest>
#include <unistd.h>

using namespace quovex;
using testing::ip4;

namespace {

// The monitor is built from the fakes, so it is declared after them: members are constructed in
// order of declaration and destroyed in reverse, which keeps the fakes alive for as long as the
// monitor exists.
struct Fixture {
    testing::FakeClock clock;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    testing::FakeNetworkInfo network;
    testing::FakeHostFacts facts;
    core::Monitor monitor{
        core::Services{clock, echo, resolver, workers, nullptr, &network, &facts}};

    /** One gateway, 192.168.178.1, answering or not; the computer's name
     *  resolving to 192.168.178.20 or not. */
    Fixture(bool gatewayAnswers, bool nameResolves)
    {
        network.gatewayTexts = {QStringLiteral("192.168.178.1")};
        const QHostAddress gw = ip4(192, 168, 178, 1);
        // Entered whatever the flags say, so a silent gateway differs from an answering one only
        // in the missing echo reply, not in a failed lookup.
        resolver.forward.insert(QStringLiteral("192.168.178.1"), {gw});
        if (gatewayAnswers)
            echo.replies[gw] = {true, gw, platform::echo_status::Success, 1};
        if (nameResolves)
            resolver.forward.insert(facts.computer, {ip4(192, 168, 178, 20)});
    }
    void run()
    {
        // Starting only hands the queries to the fake workers; runAll() then carries them out on
        // the test's own thread, so results can be compared right after run() without waiting.
        monitor.startHostQueries();
        workers.runAll();
    }
};

} // namespace

// Qt Test calls each private slot as a test and takes its rows from the slot of the same name
// ending in _data. Each row builds its own Fixture, so no monitor state passes from one row to the
// next.
class OtherQueriesTest : public QObject {
    Q_OBJECT

private slots:
    void addresses_data()
    {
        QTest::addColumn<bool>("gatewayAnswers");
        QTest::addColumn<bool>("nameResolves");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("local");
        QTest::newRow("gateway answers") << true << true << "192.168.178.1"
                                         << "192.168.178.20";
        QTest::newRow("no gateway answers") << false << true << "127.0.0.0"
                                            << "127.0.0.1";
        QTest::newRow("own name does not resolve") << true << false << "192.168.178.1"
                                                   << "0";
    }
    void addresses()
    {
        QFETCH(bool, gatewayAnswers);
        QFETCH(bool, nameResolves);
        QFETCH(QString, gateway);
        QFETCH(QString, local);
        Fixture f(gatewayAnswers, nameResolves);
        // Set before the run, because the due time below is counted from the clock's value at the
        // start.
        f.clock.ms = 4242;
        testing::TraceCapture trace;
        f.run();
        QCOMPARE(f.monitor.hostInfo().gatewayAddress(), gateway);
        QCOMPARE(f.monitor.hostInfo().localAddress(), local);
        // The run's start counts: the next one is due a query interval after it.
        const int interval = f.monitor.hostInfo().queryInterval();
        // The limit itself is not yet due: exactly one interval after 4242 gives false, one more
        // gives true.
        QVERIFY(!f.monitor.hostInfo().due(4242 + interval, 4242 + interval, 0, 0));
        QVERIFY(f.monitor.hostInfo().due(4242 + interval + 1, 4242 + interval + 1, 0, 0));
        // Only the first two lines are fixed, in this order; what the run traces after them is
        // left open.
        QCOMPARE(trace.lines().mid(0, 2), (QStringList{"procedure TQuovex_main.sonstige_Abfragen;",
                                                       "Sonstige Abfragen Thread"}));
    }

    // The IPv6 router the queries found answering, whether or not an IPv4
    // gateway answers; the placeholder while none does.
    void ipv6Router_data()
    {
        QTest::addColumn<bool>("gatewayAnswers");
        QTest::addColumn<QStringList>("answering");
        QTest::addColumn<bool>("forcedOnline");
        QTest::addColumn<QString>("router");
        const QStringList both{"fe80::1%eth0", "2001:db8::1"};
        QTest::newRow("both families") << true << both << false << "fe80::1%eth0";
        QTest::newRow("first router silent, second answers")
            << true << QStringList{"2001:db8::1"} << false << "2001:db8::1";
        QTest::newRow("IPv6 only: no IPv4 gateway answers")
            << false << both << false << "fe80::1%eth0";
        QTest::newRow("no router answers") << true << QStringList{} << false << "ff01::1";
        // Both routers would answer in this row, so the placeholder shows that forcing the online
        // result overrides the IPv6 outcome too.
        QTest::newRow("the forced results know no router") << true << both << true << "ff01::1";
    }
    void ipv6Router()
    {
        QFETCH(bool, gatewayAnswers);
        QFETCH(QStringList, answering);
        QFETCH(bool, forcedOnline);
        Fixture f(gatewayAnswers, true);
        // The placeholder is already there before the first run.
        QCOMPARE(f.monitor.hostInfo().gatewayAddressV6(), QStringLiteral("ff01::1"));
        // The order counts: with both answering, the first in the list is expected, and the second
        // only when the first is silent.
        f.network.v6Gateways = {QHostAddress(QStringLiteral("fe80::1%eth0")),
                                QHostAddress(QStringLiteral("2001:db8::1"))};
        for (const QString &a : answering)
            f.echo.replies[QHostAddress(a)] = {true, QHostAddress(a), 0, 1};
        // The forced results count only while the diagnostics window is open, so both are set from
        // the same flag.
        f.monitor.setDiagnosticsOpen(forcedOnline);
        f.monitor.setForcedResults(forcedOnline, false);
        f.run();
        QTEST(f.monitor.hostInfo().gatewayAddressV6(), "router");
        // The IPv4 results do not depend on the router.
        QCOMPARE(f.monitor.hostInfo().gatewayAddress(),
                 forcedOnline     ? QStringLiteral("700.700.000.700")
                 : gatewayAnswers ? QStringLiteral("192.168.178.1")
                                  : QStringLiteral("127.0.0.0"));
        // The next run that finds none puts the placeholder back.
        f.echo.replies.clear();
        // Clearing the replies silences the IPv4 gateway as well, so this run finds neither
        // family.
        f.run();
        QCOMPARE(f.monitor.hostInfo().gatewayAddressV6(), QStringLiteral("ff01::1"));
    }

    void userNameReadAfterAChangeOfState_data()
    {
        QTest::addColumn<int>("online");
        QTest::addColumn<int>("offline");
        QTest::addColumn<bool>("read");
        // The rows pin the read to a count of exactly 1 or 3 on either side. A count of 2 between
        // them reads nothing, so a test for "at most 3" would fail here.
        QTest::newRow("first cycle online") << 1 << 0 << true;
        QTest::newRow("third cycle online") << 3 << 0 << true;
        QTest::newRow("first cycle offline") << 0 << 1 << true;
        QTest::newRow("third cycle offline") << 0 << 3 << true;
        QTest::newRow("second cycle online") << 2 << 0 << false;
        QTest::newRow("long online") << 40 << 0 << false;
        QTest::newRow("long offline") << 0 << 12 << false;
    }
    void userNameReadAfterAChangeOfState()
    {
        QFETCH(int, online);
        QFETCH(int, offline);
        QFETCH(bool, read);
        Fixture f(true, true);
        // A name the fake does not supply, so a skipped read is seen to keep the old value rather
        // than clear it.
        testing::StateBuilder::setUserName(f.monitor, QStringLiteral("vorher"));
        testing::StateBuilder::setOnlineCount(f.monitor, online);
        testing::StateBuilder::setOfflineCount(f.monitor, offline);
        f.run();
        QCOMPARE(f.facts.userNameCalls, read ? 1 : 0);
        QCOMPARE(f.monitor.hostInfo().userName(),
                 read ? QStringLiteral("anna") : QStringLiteral("vorher"));
    }

    void testSwitchesOverrideTheLookups_data()
    {
        QTest::addColumn<bool>("windowOpen");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("local");
        QTest::newRow("forced online") << true << true << false << "700.700.000.700"
                                       << "2.12.196.2";
        QTest::newRow("forced offline") << true << false << true << "127.0.0.0"
                                        << "127.0.0.1";
        // With both switches on, the result is the same as for forced offline alone.
        QTest::newRow("offline overrides online") << true << true << true << "127.0.0.0"
                                                  << "127.0.0.1";
        QTest::newRow("switches count only while the window exists")
            << false << true << false << "192.168.178.1"
            << "192.168.178.20";
    }
    void testSwitchesOverrideTheLookups()
    {
        QFETCH(bool, windowOpen);
        QFETCH(bool, online);
        QFETCH(bool, offline);
        QFETCH(QString, gateway);
        QFETCH(QString, local);
        // Gateway and name both work, so an address outside 192.168.178.x can only come from the
        // switches.
        Fixture f(true, true);
        f.monitor.setDiagnosticsOpen(windowOpen);
        f.monitor.setForcedResults(online, offline);
        f.run();
        QCOMPARE(f.monitor.hostInfo().gatewayAddress(), gateway);
        QCOMPARE(f.monitor.hostInfo().localAddress(), local);
    }

    void factsReadAtStart()
    {
        Fixture f(true, true);
        f.facts.language = QStringLiteral("Nederlands");
        f.facts.version = {6, 12};
        f.monitor.initialize(); // reads the facts
        QCOMPARE(f.monitor.hostInfo().machineName(), QStringLiteral("rechner"));
        QCOMPARE(f.monitor.hostInfo().systemVersionMajor(), 6);
        QCOMPARE(f.monitor.hostInfo().systemVersionMinor(), 12);
        QCOMPARE(f.monitor.hostInfo().distribution(),
                 QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
        // The language name is cut to seven characters: "Nederlands" becomes "Nederla".
        QCOMPARE(f.monitor.hostInfo().systemLanguage(), QStringLiteral("Nederla"));
        // Only the form is checked, four numbers separated by dots, so a new program version does
        // not break the test.
        QVERIFY(QRegularExpression(QStringLiteral("^Version: \\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(f.monitor.hostInfo().programVersion())
                    .hasMatch());
    }

    void cpuSpeedRoundsHalvesToEven_data()
    {
        QTest::addColumn<double>("mhz");
        QTest::addColumn<QString>("text");
        QTest::newRow("down") << 2400.4 << "2400";
        // 2400.5 lies exactly between two integers and goes to the even 2400, where rounding
        // halves up would give 2401. The next row goes up to 2402, which rules out simply dropping
        // the fraction.
        QTest::newRow("half to even below") << 2400.5 << "2400";
        QTest::newRow("half to even above") << 2401.5 << "2402";
        QTest::newRow("up") << 2999.7 << "3000";
    }
    void cpuSpeedRoundsHalvesToEven()
    {
        QFETCH(double, mhz);
        QFETCH(QString, text);
        Fixture f(true, true);
        f.clock.mhz = mhz;
        QCOMPARE(f.monitor.cpuClockRate(), text);
    }

    void adminGroups_data()
    {
        QTest::addColumn<uint>("uid");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<bool>("admin");
        // User id 0 is enough on its own, even with no groups.
        QTest::newRow("root") << 0u << QStringList{} << true;
        QTest::newRow("sudo") << 1000u << QStringList{"users", "sudo"} << true;
        QTest::newRow("wheel") << 1000u << QStringList{"wheel"} << true;
        QTest::newRow("admin") << 1000u << QStringList{"admin"} << true;
        // Group names must match as a whole: "sudoers" begins with "sudo" but does not count.
        QTest::newRow("ordinary user")
            << 1000u << QStringList{"users", "audio", "sudoers"} << false;
    }
    void adminGroups()
    {
        QFETCH(uint, uid);
        QFETCH(QStringList, groups);
        QFETCH(bool, admin);
        QCOMPARE(platform::adminByGroups(uid, groups), admin);
    }

    void kernelVersion_data()
    {
        QTest::addColumn<QString>("release");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::newRow("distribution kernel") << "6.1.0-13-amd64" << 6 << 1;
        QTest::newRow("two digits") << "5.15.90.1-microsoft-standard-WSL2" << 5 << 15;
        QTest::newRow("unreadable") << "weird" << 0 << 0;
        // Both numbers or none: the readable 6 is dropped as well when no minor number follows it.
        QTest::newRow("no minor number") << "6.x-custom" << 0 << 0;
    }
    void kernelVersion()
    {
        QFETCH(QString, release);
        QFETCH(int, major);
        QFETCH(int, minor);
        const platform::HostFacts::Version v = platform::versionFromRelease(release);
        QCOMPARE(v.major, major);
        QCOMPARE(v.minor, minor);
    }

    void distributionName_data()
    {
        QTest::addColumn<QByteArray>("osRelease");
        QTest::addColumn<QString>("name");
        QTest::newRow("Debian") << QByteArray(
            "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n")
                                << "Debian GNU/Linux 12 (bookworm)";
        QTest::newRow("NAME when PRETTY_NAME is missing")
            << QByteArray("ID=arch\nNAME=Arch\n") << "Arch";
        // Leading blanks are skipped and single quotes removed like double ones.
        QTest::newRow("single quotes, indented")
            << QByteArray("  PRETTY_NAME='Alpine Linux v3.19'\n") << "Alpine Linux v3.19";
        // The file text is "My \"Linux\" \$1"; the backslashes before the quotes and the dollar
        // sign go, the characters behind them stay.
        QTest::newRow("escapes inside double quotes")
            << QByteArray("PRETTY_NAME=\"My \\\"Linux\\\" \\$1\"\n") << "My \"Linux\" $1";
        QTest::newRow("a key that only begins alike")
            << QByteArray("PRETTY_NAMES=x\nNAME=y\n") << "y";
        QTest::newRow("empty PRETTY_NAME falls back")
            << QByteArray("PRETTY_NAME=\"\"\nNAME=Gentoo\n") << "Gentoo";
        // A commented-out NAME does not count, and with no usable key the result is empty.
        QTest::newRow("nothing named") << QByteArray("ID=x\n# NAME=comment\n") << "";
        // The bytes c3 a4 must come out as one character. The text also has no closing line break,
        // so an unterminated last line has to be read too.
        QTest::newRow("UTF-8") << QByteArray("PRETTY_NAME=\"Ubuntu 24.04 LTS \xc3\xa4\"")
                               << "Ubuntu 24.04 LTS \u00e4";
    }
    void distributionName()
    {
        QFETCH(QByteArray, osRelease);
        QFETCH(QString, name);
        QCOMPARE(platform::distributionFromOsRelease(osRelease), name);
    }

    void linuxFactsAnswer()
    {
        // The language comes from the function passed in, so this value is fixed while the other
        // facts come from the machine.
        platform::LinuxHostFacts facts([] { return QStringLiteral("Deutsch"); });
        QVERIFY(!facts.machineName().isEmpty());
        QCOMPARE(facts.languageName(), QStringLiteral("Deutsch"));
        QVERIFY(facts.systemVersion().major > 0);
        if (QFile::exists(QStringLiteral("/etc/os-release"))
            || QFile::exists(QStringLiteral("/usr/lib/os-release")))
            QVERIFY(!facts.distribution().isEmpty());
        // Only root has a known answer; for another user it depends on the groups of the account,
        // so nothing is checked.
        if (geteuid() == 0)
            QVERIFY(facts.isAdmin());
        // Without a function passed in, the name depends on the system, so only the limit of seven
        // characters is checked.
        QCOMPARE(platform::LinuxHostFacts().languageName().size() <= 7, true);
    }
};

// Creates a QCoreApplication only, so the tests run without a display. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(OtherQueriesTest)
#include "other_queries_test.moc"
