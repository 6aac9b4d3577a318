/*
 * Checks the ICMP probe, its address parsing and its formatting against fake echo and resolver
 * objects, so no row depends on a real network. Qt Test runs init() before and cleanup() after
 * each data row, and every slot pairs with a _data function whose columns it fetches by name. A
 * row loads the fakes, builds a fresh probe over them, and then compares return values, recorded
 * echo requests, trace lines and user messages. Probes must be built after init(), because that is
 * where the shared fakes are reset.
 */
#include "diagnostics/trace.h"
#include "fakes.h"
#include "probes/icmp.h"

#include <QtTest>

using namespace quovex;
using platform::EchoReply;
namespace status = platform::echo_status;
using testing::ip4;

// Lets an EchoReply travel through a QVariant, which the test table columns and QFETCH rely on.
// The macro has to stand at global scope and before the first use.
Q_DECLARE_METATYPE(EchoReply)

namespace {

// A reply that did arrive, whatever its status: a router's error report counts as replied just as
// a success does.
EchoReply answered(uint32_t from, int statusCode, int rtt)
{
    EchoReply reply;
    reply.replied = true;
    reply.address = from;
    reply.status = statusCode;
    reply.rtt = rtt;
    return reply;
}

// A reply that never came: only the status is set, so address and rtt keep their defaults, which
// the expected trace text shows as 0.
EchoReply silent(int statusCode = status::ReqTimedOut)
{
    EchoReply reply;
    reply.status = statusCode;
    return reply;
}

} // namespace

class IcmpTest : public QObject {
    Q_OBJECT

    testing::FakeEcho echo;
    // The probe works on these very objects, which is why a test can set replies before a call and
    // read the call counters and recorded requests after it.
    testing::FakeResolver resolver;
    QStringList lines;
    QStringList messages;

    // Builds a probe whose user messages land in the messages list. The callback captures this, so
    // it must not be called once the fixture is gone.
    probes::Icmp makeIcmp()
    {
        probes::Icmp icmp(echo, resolver);
        icmp.message = [this](const QString &text) { messages << text; };
        return icmp;
    }

private slots:
    void init()
    {
        echo = {};
        resolver = {};
        // Two addresses in a fixed order, so that a test can tell whether the first one is taken.
        resolver.forward.insert("target.example", {ip4(10, 1, 2, 3), ip4(10, 9, 9, 9)});
        resolver.forward.insert("10.1.2.3", {ip4(10, 1, 2, 3)});
        // A known name with an empty answer differs from a name missing here: resolveIpv4() sends
        // a message for the first and stays silent for the second.
        resolver.forward.insert("v6only.example", {});
        lines.clear();
        messages.clear();
        // The router is one instance for the whole process, so the sink and both switches are set
        // again for each row to make the trace lines predictable.
        auto &router = diagnostics::TraceRouter::instance();
        router.attach([this](const QString &line) { lines << line; });
        for (diagnostics::Channel channel :
             {diagnostics::Channel::CyclePing, diagnostics::Channel::RouteTraceDetail})
            router.setSwitch(channel, true);
    }
    // The sink writes into this fixture's list, so it is removed before the router could outlive
    // the object it captured.
    void cleanup() { diagnostics::TraceRouter::instance().detach(); }

    void isipok_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("leading zeros are decimal and allowed") << "192.168.001.010" << true;
        QTest::newRow("all zeros") << "0.0.0.0" << true;
        QTest::newRow("broadcast is well-formed") << "255.255.255.255" << true;
        // The limit is on the value and not on the digit count: 22 digits that amount to 1 are
        // accepted.
        QTest::newRow("long run of zeros before a small value")
            << "0000000000000000000001.2.3.4" << true;
        QTest::newRow("group above 255") << "256.1.1.1" << false;
        QTest::newRow("last group above 255") << "1.1.1.256" << false;
        // Twenty digits exceed even a 64-bit integer, so this row catches a conversion that wraps
        // or ignores overflow.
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
        // An Arabic-Indic digit one is a digit to Unicode-aware checks, yet only 0 to 9 may pass.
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
        QTest::newRow("first octet in the lowest byte") << ip4(192, 168, 1, 1) << "192.168.1.1";
        QTest::newRow("no padding") << ip4(10, 0, 0, 7) << "10.0.0.7";
        QTest::newRow("all ones") << 0xffffffffu << "255.255.255.255";
        QTest::newRow("zero") << 0u << "0.0.0.0";
    }
    void formatIp4()
    {
        QFETCH(uint32_t, address);
        QFETCH(QString, text);
        QCOMPARE(probes::formatIpv4(address), text);
    }

    void getNameByIpAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("name");
        QTest::newRow("known address") << "10.1.2.3" << true << "router.example";
        QTest::newRow("leading zero groups read as octal")
            << "192.168.001.010" << true << "octal.example";
        // Octal 377 is 255, so this text is the broadcast address in another spelling and must be
        // turned down like it, before the resolver is asked.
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
        // The counter separates a text rejected beforehand (0 calls) from a lookup that found
        // nothing (1 call); both return an empty name.
        QCOMPARE(resolver.reverseCalls, asked ? 1 : 0);
    }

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
        QTest::newRow("answer without IPv4 address") << "v6only.example"
                                                     << "0";
    }
    void getIpAddressByName()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QCOMPARE(makeIcmp().addressByName(name), address);
        QVERIFY(messages.isEmpty());
    }

    void translateStringToTInAddr_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<uint32_t>("address");
        QTest::addColumn<bool>("message");
        QTest::newRow("first address of the answer")
            << "target.example" << ip4(10, 1, 2, 3) << false;
        QTest::newRow("unknown name is 0.0.0.0 without message")
            << "nowhere.example" << 0u << false;
        QTest::newRow("answer without addresses tells the user") << "v6only.example" << 0u << true;
    }
    void translateStringToTInAddr()
    {
        QFETCH(QString, host);
        QFETCH(uint32_t, address);
        QFETCH(bool, message);
        QCOMPARE(makeIcmp().resolveIpv4(host), address);
        // The message is compared character for character, including the double blank after
        // "Fehler" and the blank at the end.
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

        const uint32_t target = ip4(10, 1, 2, 3);
        // A round trip of 0 ms must stay distinct from failure, which ping() reports as -1.
        QTest::newRow("answer under 1 ms is a success")
            << "10.1.2.3" << false << answered(target, 0, 0) << 0 << 0 << true << 1
            << "Status:0 Antwortadresse:50462986 RTT:0";
        QTest::newRow("answer by name after 23 ms")
            << "target.example" << false << answered(target, 0, 23) << 23 << 0 << true << 1
            << "Status:0 Antwortadresse:50462986 RTT:23";
        // An answer with an error status splits the two calls: ping() returns -1, while
        // pingStatusRtt() returns true because something replied. The address is printed unsigned
        // here: 10 + 254*16777216 = 4261412874.
        QTest::newRow("router reports host unreachable")
            << "10.1.2.3" << false << answered(ip4(10, 0, 0, 254), status::DestHostUnreachable, 2)
            << -1 << status::DestHostUnreachable << true << 1
            << "Status:11003 Antwortadresse:4261412874 RTT:2";
        QTest::newRow("no answer in time")
            << "10.1.2.3" << false << silent() << -1 << status::ReqTimedOut << false << 1
            << "Status:11010 Antwortadresse:0 RTT:0";
        // The prepared reply would count as a success of 1 ms, so the expected -1 and zero sends
        // show that the echo service was never reached.
        QTest::newRow("unresolved name is not sent")
            << "nowhere.example" << false << answered(0, 0, 1) << -1 << status::BadDestination
            << false << 0 << "Status:11018 Antwortadresse:0 RTT:0";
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

        // Neither -500 nor the -7 below is a result any row expects from a finished echo, so
        // finding one afterwards proves that the output was left untouched.
        int pingStatus = -500;
        QCOMPARE(icmp.ping(host, pingStatus), pingResult);
        QCOMPARE(pingStatus, status);
        QCOMPARE(lines, QStringList{line});
        QCOMPARE(int(echo.requests.size()), sends);
        // An ordinary ping sets no hop limit, which the request records as -1.
        for (const auto &request : echo.requests)
            QCOMPARE(request.ttl, -1);

        lines.clear();
        int rttOut = -7;
        int statusOut = -500;
        QCOMPARE(icmp.pingStatusRtt(host, statusOut, rttOut), replied);
        QCOMPARE(statusOut, status);
        // The rtt is checked where it is untouched or comes from a sent echo; the unresolved row
        // makes no claim about it.
        if (openFails)
            QCOMPARE(rttOut, -7);
        else if (sends)
            QCOMPARE(rttOut, reply.rtt);
        // Unlike ping(), pingStatusRtt() traces nothing about the echo itself, only the failure to
        // open a handle.
        QCOMPARE(lines, openFails ? QStringList{line} : QStringList{});
        QVERIFY(messages.isEmpty());

        // Sent without waiting, the same echo gives the same result, once its
        // answer is in; a name is left to Ping() on a worker.
        lines.clear();
        echo.requests.clear();
        echo.noWait = true;
        // Holding the answer back makes the first poll() find nothing, which shows that it returns
        // instead of waiting.
        echo.holdBack = true;
        auto pending = icmp.sendPing(host);
        QCOMPARE(pending.has_value(), host.front().isDigit());
        if (!pending)
            return;
        QCOMPARE(int(echo.requests.size()), sends);
        int pendingStatus = -500;
        // With no handle there is no answer to wait for, so that row expects nothing of an early
        // poll.
        if (!openFails)
            QVERIFY(!pending->poll(pendingStatus));
        echo.holdBack = false;
        const std::optional<int> result = pending->poll(pendingStatus);
        QVERIFY(result);
        QCOMPARE(*result, pingResult);
        QCOMPARE(pendingStatus, status);
        // The lines were cleared before sendPing(), so sending and polling together must trace
        // exactly one line, the same as ping() does.
        QCOMPARE(lines, QStringList{line});
    }

    // Dotted numbers go out as the resolver reads them, a leading zero octal;
    // whatever it might look up is left to a worker, and so is an echo
    // service that can only wait.
    void sendPingOnlyWithoutLookup_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("noWait");
        QTest::addColumn<uint32_t>("sentTo"); // 0: not sent without a worker
        QTest::newRow("plain address") << "10.1.2.3" << true << ip4(10, 1, 2, 3);
        // Octal 010 is 8 and 030 is 24, so the echo goes to 8.1.2.24.
        QTest::newRow("leading zero is octal") << "010.1.2.030" << true << ip4(8, 1, 2, 24);
        QTest::newRow("8 after a leading zero is a name") << "08.1.2.3" << true << 0u;
        QTest::newRow("three groups is a name") << "10.1.2" << true << 0u;
        QTest::newRow("host name") << "target.example" << true << 0u;
        QTest::newRow("broadcast") << "255.255.255.255" << true << 0u;
        QTest::newRow("0.0.0.0 is no address") << "0.0.0.0" << true << 0u;
        QTest::newRow("service that only waits") << "10.1.2.3" << false << 0u;
    }
    void sendPingOnlyWithoutLookup()
    {
        QFETCH(QString, host);
        QFETCH(bool, noWait);
        QFETCH(uint32_t, sentTo);
        echo.noWait = noWait;
        const auto pending = makeIcmp().sendPing(host);
        QCOMPARE(pending.has_value(), sentTo != 0);
        QCOMPARE(int(echo.requests.size()), sentTo != 0 ? 1 : 0);
        // The comparison above leaves the function on failure, so front() is reached only with one
        // recorded request.
        if (sentTo)
            QCOMPARE(echo.requests.front().destination, sentTo);
        // Holds for host names too: they are declined without a lookup, since that could block the
        // caller.
        QCOMPARE(resolver.forwardCalls, 0);
    }

    void traceEcho_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("ttl");
        QTest::addColumn<EchoReply>("reply");
        // 64 bits keep the -1 for silence apart from every unsigned 32-bit address.
        QTest::addColumn<qint64>("result");
        QTest::addColumn<QString>("line");
        QTest::newRow("router reporting expiry is the answer")
            << "target.example" << 1 << answered(ip4(10, 0, 0, 1), status::TtlExpiredTransit, 1)
            << qint64(ip4(10, 0, 0, 1)) << "Tracert:ECHO.Source16777226";
        // The trace prints the address as signed 32-bit: 10 + 200*16777216 = 3355443210, less
        // 4294967296, is -939524086. The returned value stays positive.
        QTest::newRow("last octet from 128 traces as negative")
            << "10.1.2.3" << 2 << answered(ip4(10, 0, 0, 200), status::TtlExpiredTransit, 1)
            << qint64(ip4(10, 0, 0, 200)) << "Tracert:ECHO.Source-939524086";
        QTest::newRow("unreachable status is ignored too")
            << "10.1.2.3" << 3 << answered(ip4(10, 0, 0, 9), status::DestNetUnreachable, 1)
            << qint64(ip4(10, 0, 0, 9)) << "Tracert:ECHO.Source150994954";
        QTest::newRow("silence is -1")
            << "10.1.2.3" << 0 << silent() << qint64(-1) << "Tracert:ECHO.Source-1";
    }
    void traceEcho()
    {
        QFETCH(QString, host);
        QFETCH(int, ttl);
        QFETCH(EchoReply, reply);
        QFETCH(qint64, result);
        QFETCH(QString, line);
        echo.fallback = reply;
        const probes::Icmp icmp = makeIcmp();
        // The caller opens the handle and passes it in, so one handle can serve several hops.
        auto handle = echo.open();
        QCOMPARE(icmp.traceEcho(*handle, host, ttl), result);
        QCOMPARE(lines, QStringList{line});
        QCOMPARE(int(echo.requests.size()), 1);
        QCOMPARE(echo.requests[0].destination, ip4(10, 1, 2, 3));
        // The hop limit must arrive unchanged, even the 0 of the last row.
        QCOMPARE(echo.requests[0].ttl, ttl);
    }
};

// Supplies main() with an application object that needs no display. The moc output is included
// below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(IcmpTest)
#include "icmp_test.moc"
