/*
 * Runs the ICMP probe code against a fake echo service and a fake resolver, so no packet or lookup
 * leaves the process. Test rows fill the fakes, a probe built on them is called, and the tests
 * compare its results with the requests the fake recorded, the trace lines and the user messages.
 * The fixture object lives through the whole run, so its fakes and lists are reset before every
 * row. Several expected strings hold an IPv4 address as one number with the first octet in the
 * lowest byte, signed in some traces and unsigned in others.
 */
#include "diagnostics/trace.h"
#include "fakes.h"
#include "probes/icmp.h"

#include <QtTest>

using namespace quovex;
using platform::EchoReply;
namespace status = platform::echo_status;
using testing::ip4;

// QtTest can store and fetch a custom column type only once it is known to the meta-type system,
// and the macro must stand at global scope, hence before the anonymous namespace.
Q_DECLARE_METATYPE(EchoReply)
Q_DECLARE_METATYPE(quovex::platform::IpFamily)

namespace {

// Counts as replied whatever the status is, so a router's error report is built here as well as a
// success. Whether the ping succeeded is then decided by the status alone.
EchoReply answered(const QHostAddress &from, int statusCode, int rtt)
{
    EchoReply reply;
    reply.replied = true;
    reply.address = from;
    reply.status = statusCode;
    reply.rtt = rtt;
    return reply;
}

// Leaves replied, address and rtt at the defaults of EchoReply. The timeout rows rely on that:
// they expect replied to be false, and address and RTT to be traced as 0.
EchoReply silent(int statusCode = status::ReqTimedOut)
{
    EchoReply reply;
    reply.status = statusCode;
    return reply;
}

} // namespace

// QtTest pairs a slot X with X_data by name and runs X once per row, so renaming one of the two
// breaks the link. Columns are fetched by name too, and the type given to QFETCH must match the
// one given to addColumn.
class IcmpTest : public QObject {
    Q_OBJECT

    testing::FakeEcho echo;
    // Shared with the probes made by makeIcmp(): a test may change the fakes after building the
    // probe, as echoes() does, and may read their counters and requests afterwards.
    testing::FakeResolver resolver;
    // Trace output, collected through the sink that init() attaches. Many tests compare the whole
    // list, so one extra line fails them as surely as a missing one.
    QStringList lines;
    // Texts meant for the user, kept apart from the trace lines because most failures must stay
    // silent here.
    QStringList messages;

    // The message callback captures the fixture and not the local probe, so it stays valid when
    // the probe is returned by value.
    probes::Icmp makeIcmp()
    {
        probes::Icmp icmp(echo, resolver);
        icmp.message = [this](const QString &text) { messages << text; };
        return icmp;
    }

private slots:
    // QtTest calls this before each test function and, for data-driven ones, before each row.
    // Without the fresh fakes, requests, call counts and prepared replies of one row would leak
    // into the next.
    void init()
    {
        echo = {};
        resolver = {};
        // Two addresses, so that a test can tell taking the first answer from taking another one.
        resolver.forward.insert("target.example", {ip4(10, 1, 2, 3), ip4(10, 9, 9, 9)});
        // Dotted text has an entry of its own, so looking it up yields the same address.
        resolver.forward.insert("10.1.2.3", {ip4(10, 1, 2, 3)});
        // A name that is found but has no address. It differs from a name missing in the table:
        // resolve() reports the first to the user and stays silent on the second.
        resolver.forward.insert("empty.example", {});
        resolver.forward.insert("dual.example", {testing::ip6("2001:db8::7"), ip4(10, 1, 2, 7)});
        lines.clear();
        messages.clear();
        auto &router = diagnostics::TraceRouter::instance();
        // The router is a process-wide singleton and its sink captures this fixture, so cleanup()
        // has to detach it before the fixture goes away. The switches set below let the ping and
        // trace lines through to the list.
        router.attach([this](const QString &line) { lines << line; });
        for (diagnostics::Channel channel :
             {diagnostics::Channel::CyclePing, diagnostics::Channel::RouteTraceDetail})
            router.setSwitch(channel, true);
    }
    void cleanup() { diagnostics::TraceRouter::instance().detach(); }

    // The check concerns form and range only: four decimal groups of 0 to 255, with nothing around
    // them. Leading zeros do not make a group octal here, unlike in the lookups by address further
    // down.
    void isipok_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("leading zeros are decimal and allowed") << "192.168.001.010" << true;
        QTest::newRow("all zeros") << "0.0.0.0" << true;
        QTest::newRow("broadcast is well-formed") << "255.255.255.255" << true;
        // The limit applies to the value and not to the digit count: 22 digits that amount to 1
        // pass, while the 20 nines below exceed any usable range and must be refused rather than
        // wrap around.
        QTest::newRow("long run of zeros before a small value")
            << "0000000000000000000001.2.3.4" << true;
        QTest::newRow("group above 255") << "256.1.1.1" << false;
        QTest::newRow("last group above 255") << "1.1.1.256" << false;
        QTest::newRow("number too long to read") << "1.2.3.99999999999999999999" << false;
        QTest::newRow("three groups") << "1.2.3" << false;
        QTest::newRow("trailing dot") << "1.2.3.4." << false;
        QTest::newRow("five groups") << "1.2.3.4.5" << false;
        QTest::newRow("empty group") << "1..2.3" << false;
        QTest::newRow("leading blank") << " 1.2.3.4" << false;
        QTest::newRow("trailing blank") << "1.2.3.4 " << false;
        QTest::newRow("sign") << "1.2.3.-4" << false;
        QTest::newRow("plus sign") << "+1.2.3.4" << false;
        QTest::newRow("empty text") << "" << false;
        QTest::newRow("host name") << "a.b.c.d" << false;
        QTest::newRow("hex group") << "0x1.2.3.4" << false;
        // U+0661 is a decimal digit in Unicode, so a test such as QChar::isDigit would accept it.
        // The row pins the check to ASCII 0 to 9.
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0661.2.3.4") << false;
    }
    void isipok()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(probes::isDottedIpv4(text), ok);
    }

    void formatIp4_data()
    {
        QTest::addColumn<uint32_t>("address");
        QTest::addColumn<QString>("text");
        // Read from the lowest byte up, 0x0101a8c0 is c0, a8, 01, 01, which gives 192, 168, 1, 1.
        // An implementation that takes the highest byte first would print 1.1.168.192.
        QTest::newRow("first octet in the lowest byte") << 0x0101a8c0u << "192.168.1.1";
        QTest::newRow("no padding") << 0x0700000au << "10.0.0.7";
        QTest::newRow("all ones") << 0xffffffffu << "255.255.255.255";
        QTest::newRow("zero") << 0u << "0.0.0.0";
    }
    void formatIp4()
    {
        QFETCH(uint32_t, address);
        QFETCH(QString, text);
        QCOMPARE(probes::formatIpv4(address), text);
    }

    // The asked column separates two kinds of empty result: text refused before any query, and a
    // query that found no name.
    void getNameByIpAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("name");
        QTest::newRow("known address") << "10.1.2.3" << true << "router.example";
        QTest::newRow("leading zero groups read as octal")
            << "192.168.001.010" << true << "octal.example";
        // 0377 is octal for 255, so this text means the same address as the next row and is
        // refused in the same way, without a query.
        QTest::newRow("octal 377 groups are the broadcast") << "0377.0377.0377.0377" << false << "";
        QTest::newRow("broadcast has no address") << "255.255.255.255" << false << "";
        QTest::newRow("8 after a leading zero is no octal") << "10.1.2.08" << false << "";
        QTest::newRow("no address text") << "router.example" << false << "";
        QTest::newRow("resolver knows no name") << "10.9.9.9" << true << "";
    }
    void getNameByIpAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, asked);
        QFETCH(QString, name);
        resolver.reverse.insert(ip4(10, 1, 2, 3), "router.example");
        resolver.reverse.insert(ip4(192, 168, 1, 8), "octal.example");
        resolver.reverse.insert(ip4(192, 168, 1, 10), "decimal.example");
        QCOMPARE(makeIcmp().nameByAddress(text), name);
        QCOMPARE(resolver.reverseCalls, asked ? 1 : 0);
    }

    // Failure comes back as the text "0" and not as an empty string, both for an unknown name and
    // for an answer without addresses.
    void getIpAddressByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::newRow("first of several addresses") << "target.example"
                                                    << "10.1.2.3";
        QTest::newRow("dotted text comes back the same") << "10.1.2.3"
                                                         << "10.1.2.3";
        QTest::newRow("unknown name") << "nowhere.example"
                                      << "0";
        QTest::newRow("answer without address") << "empty.example"
                                                << "0";
        QTest::newRow("IPv6 first when the system prefers it") << "dual.example"
                                                               << "2001:db8::7";
    }
    void getIpAddressByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QCOMPARE(makeIcmp().addressByName(name), address);
        // Holds for empty.example too: this method stays silent where resolve() tells the user.
        QVERIFY(messages.isEmpty());
    }

    void translateStringToTInAddr_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("message");
        QTest::newRow("first address of the answer") << "target.example" << "10.1.2.3" << false;
        QTest::newRow("IPv6 first, as the system orders them")
            << "dual.example" << "2001:db8::7" << false;
        // This text has no entry in the fake resolver, so the address can only come from parsing
        // the literal itself. The result is also normalised: brackets dropped, lower case, zero
        // groups compressed.
        QTest::newRow("IPv6 literal needs no lookup") << "[2001:DB8:0::7]" << "2001:db8::7" << false;
        QTest::newRow("unknown name is nothing without message") << "nowhere.example" << "" << false;
        QTest::newRow("answer without addresses tells the user") << "empty.example" << "" << true;
    }
    void translateStringToTInAddr()
    {
        QFETCH(QString, host);
        QFETCH(QString, address);
        QFETCH(bool, message);
        const std::vector<QHostAddress> resolved = makeIcmp().resolve(host);
        // An empty list is mapped to an empty string first, since front() on an empty vector is
        // undefined.
        QCOMPARE(resolved.empty() ? QString() : probes::formatAddress(resolved.front()), address);
        // The text is compared in full, so the double blank after the first word and the blank at
        // the end belong to the expected value.
        const QStringList expected
            = message
                  ? QStringList{"Fehler  Ping/TranslateStringToTInAddr(AIP: string; var AInAddr); "
                                "Error getting IP from HostName "}
                  : QStringList{};
        QCOMPARE(messages, expected);
    }

    // One table for Ping and pingStatusRtt: both send the same single echo.
    void echoes_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("openFails");
        QTest::addColumn<EchoReply>("reply");
        QTest::addColumn<int>("pingResult");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("replied");
        QTest::addColumn<int>("sends");
        QTest::addColumn<QString>("line");

        const QHostAddress target = ip4(10, 1, 2, 3);
        // An RTT of 0 is a valid success, so callers must test for -1 and not for zero. The traced
        // address is 10 + 1*256 + 2*65536 + 3*16777216 = 50462986 for 10.1.2.3.
        QTest::newRow("answer under 1 ms is a success")
            << "10.1.2.3" << false << answered(target, 0, 0) << 0 << 0 << true << 1
            << "Status:0 Antwortadresse:50462986 RTT:0";
        QTest::newRow("answer by name after 23 ms")
            << "target.example" << false << answered(target, 0, 23) << 23 << 0 << true << 1
            << "Status:0 Antwortadresse:50462986 RTT:23";
        // Somebody answered, so replied is true, yet ping() returns -1 because the status is not
        // 0. The traced address is the router's: 254*16777216 + 10 = 4261412874, printed unsigned
        // although it exceeds the signed 32-bit range.
        QTest::newRow("router reports host unreachable")
            << "10.1.2.3" << false << answered(ip4(10, 0, 0, 254), status::DestHostUnreachable, 2)
            << -1 << status::DestHostUnreachable << true << 1
            << "Status:11003 Antwortadresse:4261412874 RTT:2";
        QTest::newRow("no answer in time")
            << "10.1.2.3" << false << silent() << -1 << status::ReqTimedOut << false << 1
            << "Status:11010 Antwortadresse:0 RTT:0";
        // The prepared reply would be a success, so the -1 together with 0 sends shows that the
        // failure is decided before the echo service is used.
        QTest::newRow("unresolved name is not sent")
            << "nowhere.example" << false << answered(QHostAddress(), 0, 1) << -1 << status::BadDestination
            << false << 0 << "Status:11018 Antwortadresse:0 RTT:0";
        // The expected -500 is the value the test itself puts into the status variable: without a
        // socket, the probe must not write to it.
        QTest::newRow("no echo socket leaves the status as preset")
            << "10.1.2.3" << true << answered(target, 0, 1) << -1 << -500 << false << 0
            << "Fkt Ping:INVALID_HANDLE_VALUE";
    }
    void echoes()
    {
        QFETCH(QString, host);
        QFETCH(bool, openFails);
        QFETCH(EchoReply, reply);
        QFETCH(int, pingResult);
        QFETCH(int, status);
        QFETCH(bool, replied);
        QFETCH(int, sends);
        QFETCH(QString, line);
        echo.openFails = openFails;
        echo.fallback = reply;
        const probes::Icmp icmp = makeIcmp();

        // A preset that no reply in the table carries, so an untouched output can be told from a
        // written one.
        int pingStatus = -500;
        QCOMPARE(icmp.ping(host, pingStatus), pingResult);
        QCOMPARE(pingStatus, status);
        QCOMPARE(lines, QStringList{line});
        QCOMPARE(int(echo.requests.size()), sends);
        // A ping carries ttl -1, in contrast to traceEcho(), which passes on the ttl of its
        // caller.
        for (const auto &request : echo.requests)
            QCOMPARE(request.ttl, -1);

        lines.clear();
        // Again a preset that no reply uses. It must survive when the socket cannot be opened,
        // while a sent echo overwrites it, even on a timeout, where the reply's RTT is 0. For an
        // unresolved name the value is left unchecked.
        int rttOut = -7;
        int statusOut = -500;
        QCOMPARE(icmp.pingStatusRtt(host, statusOut, rttOut), replied);
        QCOMPARE(statusOut, status);
        if (openFails)
            QCOMPARE(rttOut, -7);
        else if (sends)
            QCOMPARE(rttOut, reply.rtt);
        // Unlike ping(), this method traces nothing in normal use; only the failed socket leaves
        // its line.
        QCOMPARE(lines, openFails ? QStringList{line} : QStringList{});
        QVERIFY(messages.isEmpty());

        // Sent without waiting, the same echo gives the same result, once its
        // answer is in; a name is left to Ping() on a worker.
        lines.clear();
        // The two calls above have already recorded requests, which would spoil the count of those
        // sent by sendPing().
        echo.requests.clear();
        echo.noWait = true;
        // Holds the answer in the fake, so the first poll has to come back empty and the one after
        // the release has to deliver.
        echo.holdBack = true;
        auto pending = icmp.sendPing(host);
        // In this table the hosts starting with a digit are exactly the dotted addresses, so the
        // first character tells whether a lookup would be needed.
        QCOMPARE(pending.has_value(), host.front().isDigit());
        if (!pending)
            return;
        QCOMPARE(int(echo.requests.size()), sends);
        int pendingStatus = -500;
        // With no socket there is no answer to wait for, so that row skips the empty poll and
        // expects the failure from the next one at once.
        if (!openFails)
            QVERIFY(!pending->poll(pendingStatus));
        echo.holdBack = false;
        const std::optional<int> result = pending->poll(pendingStatus);
        // QVERIFY leaves the function on failure, which guards the dereference that follows.
        QVERIFY(result);
        QCOMPARE(*result, pingResult);
        QCOMPARE(pendingStatus, status);
        QCOMPARE(lines, QStringList{line});
    }

    // Dotted numbers go out as the resolver reads them, a leading zero octal;
    // whatever it might look up is left to a worker, and so is an echo
    // service that can only wait.
    void sendPingOnlyWithoutLookup_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("noWait");
        QTest::addColumn<QHostAddress>("sentTo"); // null: not sent without a worker
        QTest::addColumn<platform::IpFamily>("family");
        const auto v4 = platform::IpFamily::V4;
        QTest::newRow("plain address") << "10.1.2.3" << true << ip4(10, 1, 2, 3) << v4;
        // 010 is octal 8 and 030 is octal 24, so the echo goes to 8.1.2.24.
        QTest::newRow("leading zero is octal") << "010.1.2.030" << true << ip4(8, 1, 2, 24) << v4;
        // 8 is not an octal digit, so the text does not count as an address and would need a
        // lookup. isDottedIpv4() reads its groups as decimal and is no substitute for this
        // decision.
        QTest::newRow("8 after a leading zero is a name") << "08.1.2.3" << true << QHostAddress() << v4;
        QTest::newRow("three groups is a name") << "10.1.2" << true << QHostAddress() << v4;
        QTest::newRow("host name") << "target.example" << true << QHostAddress() << v4;
        QTest::newRow("broadcast") << "255.255.255.255" << true << QHostAddress() << v4;
        QTest::newRow("0.0.0.0 is no address") << "0.0.0.0" << true << QHostAddress() << v4;
        QTest::newRow("service that only waits") << "10.1.2.3" << false << QHostAddress() << v4;
        QTest::newRow("IPv6 literal over ICMPv6")
            << "2001:db8::1" << true << testing::ip6("2001:db8::1") << platform::IpFamily::V6;
        QTest::newRow("link-local with zone")
            << "[fe80::1%eth0]" << true << testing::ip6("fe80::1%eth0") << platform::IpFamily::V6;
        // The destination keeps its IPv6 notation, but the request must name the IPv4 family,
        // because the host behind it is reached with IPv4 echoes.
        QTest::newRow("IPv4-mapped goes out as IPv4")
            << "::ffff:10.1.2.3" << true << testing::ip6("::ffff:10.1.2.3") << v4;
    }
    void sendPingOnlyWithoutLookup()
    {
        QFETCH(QString, host);
        QFETCH(bool, noWait);
        QFETCH(QHostAddress, sentTo);
        QFETCH(platform::IpFamily, family);
        echo.noWait = noWait;
        // The temporary probe is gone after this statement, so the test checks only what was sent
        // and does not poll the result.
        const auto pending = makeIcmp().sendPing(host);
        QCOMPARE(pending.has_value(), !sentTo.isNull());
        QCOMPARE(int(echo.requests.size()), !sentTo.isNull() ? 1 : 0);
        if (!sentTo.isNull()) {
            QCOMPARE(echo.requests.front().destination, sentTo);
            // Compared separately, so that a link-local destination that lost its zone fails here:
            // without the interface such an address is ambiguous.
            QCOMPARE(echo.requests.front().destination.scopeId(), sentTo.scopeId());
            QCOMPARE(echo.requests.front().family, family);
        }
        // Applies to the refused hosts as well: sendPing() has to turn them down without asking
        // the resolver first.
        QCOMPARE(resolver.forwardCalls, 0);
    }

    void traceEcho_data()
    {
        QTest::addColumn<QHostAddress>("destination");
        QTest::addColumn<int>("ttl");
        QTest::addColumn<EchoReply>("reply");
        QTest::addColumn<QString>("result"); // empty: no answer
        QTest::addColumn<QString>("line");
        const QHostAddress v4 = ip4(10, 1, 2, 3), v6 = testing::ip6("2001:db8::9");
        // In a trace, the router where the ttl ran out is the wanted result, so a status other
        // than 0 is no failure here. The number is 1*16777216 + 10 = 16777226 for 10.0.0.1.
        QTest::newRow("router reporting expiry is the answer")
            << v4 << 1 << answered(ip4(10, 0, 0, 1), status::TtlExpiredTransit, 1) << "10.0.0.1"
            << "Tracert:ECHO.Source16777226";
        // 200*16777216 + 10 = 3355443210 is above the signed 32-bit maximum, and less 4294967296
        // it becomes -939524086. This trace line is signed, while the one written by ping() is
        // unsigned.
        QTest::newRow("last octet from 128 traces as negative")
            << v4 << 2 << answered(ip4(10, 0, 0, 200), status::TtlExpiredTransit, 1)
            << "10.0.0.200"
            << "Tracert:ECHO.Source-939524086";
        QTest::newRow("unreachable status is ignored too")
            << v4 << 3 << answered(ip4(10, 0, 0, 9), status::DestNetUnreachable, 1) << "10.0.0.9"
            << "Tracert:ECHO.Source150994954";
        QTest::newRow("silence is -1") << v4 << 0 << silent() << "" << "Tracert:ECHO.Source-1";
        QTest::newRow("IPv6 router by its text")
            << v6 << 1 << answered(testing::ip6("fe80::1%eth0"), status::TtlExpiredTransit, 1)
            << "fe80::1%eth0"
            << "Tracert:ECHO.Sourcefe80::1%eth0";
    }
    void traceEcho()
    {
        QFETCH(QHostAddress, destination);
        QFETCH(int, ttl);
        QFETCH(EchoReply, reply);
        QFETCH(QString, result);
        QFETCH(QString, line);
        echo.fallback = reply;
        const probes::Icmp icmp = makeIcmp();
        // The caller opens the handle for the family of the destination and keeps it; traceEcho()
        // only sends through it.
        auto handle = echo.open(platform::familyOf(destination));
        const auto answer = icmp.traceEcho(*handle, destination, ttl);
        QCOMPARE(answer ? probes::formatAddress(*answer) : QString(), result);
        QCOMPARE(lines, QStringList{line});
        // Checked before the indexing below, which would otherwise read past an empty list.
        QCOMPARE(int(echo.requests.size()), 1);
        QCOMPARE(echo.requests[0].destination, destination);
        QCOMPARE(echo.requests[0].ttl, ttl);
    }

    void ipv6Literals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown"); // empty: no IPv6 literal
        QTest::newRow("compressed stays") << "2001:4860:4860::8888" << "2001:4860:4860::8888";
        QTest::newRow("full form is compressed")
            << "2001:0db8:0000:0000:0000:0000:0000:0001" << "2001:db8::1";
        QTest::newRow("upper case") << "2001:DB8::A" << "2001:db8::a";
        QTest::newRow("brackets") << "[2001:db8::1]" << "2001:db8::1";
        QTest::newRow("link-local with zone") << "fe80::1%eth0" << "fe80::1%eth0";
        QTest::newRow("zone inside brackets") << "[fe80::1%wlp2s0]" << "fe80::1%wlp2s0";
        QTest::newRow("loopback") << "::1" << "::1";
        // Parsed as an IPv6 literal but shown as plain IPv4, so the shown text of a literal need
        // not contain a colon.
        QTest::newRow("IPv4-mapped shows as IPv4") << "::ffff:192.0.2.1" << "192.0.2.1";
        QTest::newRow("dotted IPv4 is none") << "192.0.2.1" << "";
        QTest::newRow("name is none") << "dns.google" << "";
        QTest::newRow("empty zone") << "fe80::1%" << "";
        QTest::newRow("one bracket") << "[2001:db8::1" << "";
        QTest::newRow("two double colons") << "2001::db8::1" << "";
        QTest::newRow("group too long") << "2001:db8::12345" << "";
        QTest::newRow("port after brackets") << "[2001:db8::1]:80" << "";
        QTest::newRow("empty") << "" << "";
    }
    void ipv6Literals()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const auto literal = probes::ipv6Literal(text);
        QCOMPARE(literal ? probes::formatAddress(*literal) : QString(), shown);
        QCOMPARE(probes::isAddressLiteral(text), !shown.isEmpty() || probes::isDottedIpv4(text));
        // Text that is no IPv6 literal comes back unchanged, malformed input included, so the
        // result is no proof of a valid address.
        QCOMPARE(probes::canonicalAddress(text), shown.isEmpty() ? text : shown);
    }

    // A name with both families is echoed at the first address; when nothing
    // could go out there for want of a route, at the other family's first.
    void familyFallback_data()
    {
        QTest::addColumn<QStringList>("resolved");
        QTest::addColumn<QStringList>("noRoute");
        QTest::addColumn<bool>("v6SocketFails");
        QTest::addColumn<QStringList>("sentTo");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("used");
        const QStringList dual{"2001:db8::7", "2001:db8::8", "10.1.2.3", "10.1.2.4"};
        QTest::newRow("first family answers")
            << dual << QStringList{} << false << QStringList{"2001:db8::7"} << 5 << "2001:db8::7";
        // The second try skips 2001:db8::8 and goes to the first address of the other family, so
        // at most two echoes are sent however long the list is.
        QTest::newRow("no IPv6 route: IPv4 is tried")
            << dual << QStringList{"2001:db8::7"} << false
            << QStringList{"2001:db8::7", "10.1.2.3"} << 5 << "10.1.2.3";
        QTest::newRow("no IPv4 route: IPv6 is tried")
            << QStringList{"10.1.2.3", "2001:db8::7"} << QStringList{"10.1.2.3"} << false
            << QStringList{"10.1.2.3", "2001:db8::7"} << 5 << "2001:db8::7";
        // Nothing is recorded for IPv6 because the open fails before a send, so the list of
        // requests starts with the IPv4 address.
        QTest::newRow("no ICMPv6 socket: IPv4 is tried")
            << dual << QStringList{} << true << QStringList{"10.1.2.3"} << 5 << "10.1.2.3";
        QTest::newRow("no route either way fails at the last")
            << dual << QStringList{"2001:db8::7", "10.1.2.3"} << false
            << QStringList{"2001:db8::7", "10.1.2.3"} << -1 << "10.1.2.3";
        QTest::newRow("one family only: no second try")
            << QStringList{"2001:db8::7", "2001:db8::8"} << QStringList{"2001:db8::7"} << false
            << QStringList{"2001:db8::7"} << -1 << "2001:db8::7";
    }
    void familyFallback()
    {
        QFETCH(QStringList, resolved);
        QFETCH(QStringList, noRoute);
        QFETCH(bool, v6SocketFails);
        QFETCH(QStringList, sentTo);
        QFETCH(int, result);
        QFETCH(QString, used);
        std::vector<QHostAddress> addresses;
        for (const QString &a : resolved)
            addresses.emplace_back(a);
        resolver.forward.insert("both.example", addresses);
        echo.fallback = answered(ip4(1, 1, 1, 1), 0, 5);
        for (const QString &a : noRoute)
            echo.replies[QHostAddress(a)] = testing::noRoute();
        if (v6SocketFails)
            echo.familiesFailing = {platform::IpFamily::V6};
        const probes::Icmp icmp = makeIcmp();
        int pingStatus = -500;
        QString address;
        QCOMPARE(icmp.ping("both.example", pingStatus, nullptr, &address), result);
        QCOMPARE(address, used);
        QStringList sent;
        for (const auto &request : echo.requests)
            sent << probes::formatAddress(request.destination);
        QCOMPARE(sent, sentTo);

        echo.requests.clear();
        int status = -500, rtt = -1;
        QString tested;
        icmp.pingStatusRtt("both.example", status, rtt, &tested);
        QCOMPARE(tested, used);
        // Checks that the fallback of pingStatusRtt() takes the same number of echoes as ping(),
        // with the earlier requests cleared before the call.
        QCOMPARE(int(echo.requests.size()), int(sentTo.size()));
    }
};

// Supplies a main() with a QCoreApplication, so the test runs without a display. The moc output is
// included after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(IcmpTest)
#include "icmp_test.moc"
