/*
 * Builds ICMP and ICMPv6 packets and socket error records byte by byte, then checks what the echo
 * readers make of them. Small helpers produce headers, quotes and control records, and the data
 * tables join, cut or corrupt these. Each test pairs a _data() slot, which fills the rows, with a
 * slot of the same name that runs once per row. The request being looked for is the fixed kKey or
 * kKey6, and an expected status of -1 stands for an empty result. No socket is opened, so lengths
 * and contents can contradict each other in ways a kernel would not produce.
 */
#include "platform/linux/linux_echo.h"

#include <QtTest>

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

using namespace quovex::platform;
namespace status = echo_status;

// Which status an ICMP error becomes, and how the readers take apart what a socket
// hands back. The socket paths are covered over real sockets in echo_itest; the
// malformed input that no kernel delivers is covered here.

namespace {

using Bytes = std::vector<uint8_t>;
// The bytes lie in memory as 0a 00 00 09 on a little-endian machine, which is network order.
// put32() and memcpy can therefore place the value in a packet without conversion.
constexpr uint32_t kTarget = 0x0900000a; // 10.0.0.9, first octet lowest
constexpr uint32_t kRouter = 0x0100000a; // 10.0.0.1
// Identifier and sequence are held in network order, as they stand in the packet. Anything
// compared with them, such as the sequence htons(8), has to be converted the same way.
const EchoRequestKey kKey{htons(0x1234), htons(7), kTarget};

// Copies the value as it lies in memory, so the caller passes network order. The buffer must
// already reach at least 4 bytes past `at`; nothing is grown or checked here.
void put32(Bytes &b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}
void put16(Bytes &b, size_t at, uint16_t v)
{
    std::memcpy(b.data() + at, &v, 2);
}

// Code and checksum stay zero. datagram() fills in the sum for the IPv4 cases; the ICMPv6 cases
// pass the zero on and still expect an answer, so the ICMPv6 reader must not insist on a checksum.
Bytes echoHeader(uint8_t type, uint16_t id, uint16_t seq)
{
    Bytes h(8, 0);
    h[0] = type;
    put16(h, 4, id);
    put16(h, 6, seq);
    return h;
}

// 0x45 means version 4 and a header of 5 words of 4 bytes, the 20 bytes allocated. Total length,
// TTL and header checksum stay zero, so a reader that began to check them would need them filled
// in here.
Bytes ipHeader(uint32_t source, uint32_t destination)
{
    Bytes ip(20, 0);
    ip[0] = 0x45;
    ip[9] = IPPROTO_ICMP;
    put32(ip, 12, source);
    put32(ip, 16, destination);
    return ip;
}

/* An IPv4 datagram with the ICMP part's checksum filled in. */
Bytes datagram(uint32_t source, Bytes icmp)
{
    // The sum is taken while its own field is still zero and before the IP header goes in front,
    // because it covers the ICMP part alone. The message needs at least 4 bytes to hold the field
    // at offset 2.
    const uint16_t sum = htons(internetChecksum(icmp.data(), icmp.size()));
    put16(icmp, 2, sum);
    const Bytes ip = ipHeader(source, 0x0100007f);
    icmp.insert(icmp.begin(), ip.begin(), ip.end());
    return icmp;
}

/* One extended-error record (level and type as IP_RECVERR or IPV6_RECVERR) of
 * `length` bytes (cmsg_len) naming `offender`, as the kernel would lay it out. */
Bytes errorRecord(int level, int cmsgType, uint8_t type, uint8_t code, uint8_t origin,
                  size_t length, const Bytes &offender)
{
    // The buffer is sized by what is really stored, while cmsg_len takes whatever `length` says,
    // so a record can claim more or less than it has. CMSG_SPACE also counts the padding after the
    // data, which lets two records be joined with + and leaves the second one aligned.
    Bytes c(CMSG_SPACE(sizeof(sock_extended_err) + offender.size()), 0);
    cmsghdr h{};
    h.cmsg_len = length;
    h.cmsg_level = level;
    h.cmsg_type = cmsgType;
    // The structures are built as locals and copied in, because a byte vector is not an object of
    // these types to write through.
    std::memcpy(c.data(), &h, sizeof h);
    sock_extended_err err{};
    err.ee_origin = origin;
    err.ee_type = type;
    err.ee_code = code;
    std::memcpy(c.data() + CMSG_LEN(0), &err, sizeof err);
    // The offender's address follows directly after the extended error, where SO_EE_OFFENDER looks
    // for it. With the 16-byte header of a 64-bit system and 16 bytes of error, that is offset 32.
    std::memcpy(c.data() + CMSG_LEN(sizeof err), offender.data(), offender.size());
    return c;
}

/* One IP_RECVERR record of `length` bytes (cmsg_len) from kRouter. */
Bytes errRecord(uint8_t type, uint8_t code, uint8_t origin, size_t length)
{
    // The port stays zero, as an ICMP sender has none. The address is copied raw because kRouter
    // is already in network order.
    sockaddr_in offender{};
    offender.sin_family = AF_INET;
    std::memcpy(&offender.sin_addr, &kRouter, 4);
    Bytes bytes(sizeof offender);
    std::memcpy(bytes.data(), &offender, sizeof offender);
    return errorRecord(IPPROTO_IP, IP_RECVERR, type, code, origin, length, bytes);
}

// The honest cmsg_len for an IPv4 record: header, error and offender without trailing padding, on
// a 64-bit system 16 + 16 + 16 = 48. Rows that pass another length are testing the length checks.
constexpr size_t kFullRecord = CMSG_LEN(sizeof(sock_extended_err) + sizeof(sockaddr_in));

// The left side is taken by value, so appending leaves the caller's bytes as they were and a
// shared record can be used in many rows. + binds tighter than <<, so a row may write `a + b <<
// -1` and the joined bytes become one column.
Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The same for ICMPv6: sockets hand over the ICMPv6 message without the IPv6
// header, and name its sender as a socket address.

in6_addr ipv6(const char *text)
{
    // The text has to be a valid IPv6 literal without a zone, since the result of inet_pton is not
    // looked at. Zones are given separately, as the scope of socketAddress6().
    in6_addr a{};
    inet_pton(AF_INET6, text, &a);
    return a;
}

// The same address in the form the request key and the answers use: 16 plain bytes in network
// order.
Ipv6Bytes bytes6(const char *text)
{
    const in6_addr a = ipv6(text);
    Ipv6Bytes b;
    std::memcpy(b.data(), &a, 16);
    return b;
}

// Spelled the way inet_ntop writes them, compressed and in lower case, because the tests compare
// these strings with the text made from an answer.
const char *const kTarget6 = "2001:db8::9";
const char *const kRouter6 = "2001:db8::1";
const Echo6RequestKey kKey6{htons(0x1234), htons(7), bytes6(kTarget6)};

// The whole 28-byte sockaddr_in6 as raw bytes, so that a row can cut it short or change its
// family. A scope of 0 means no zone.
Bytes socketAddress6(const char *address, uint32_t scope = 0)
{
    sockaddr_in6 s{};
    s.sin6_family = AF_INET6;
    s.sin6_addr = ipv6(address);
    s.sin6_scope_id = scope;
    Bytes b(sizeof s);
    std::memcpy(b.data(), &s, sizeof s);
    return b;
}

// The low byte of the payload length is 8, the size of the echo header that follows in a quote.
// Source and destination stand at offsets 8 and 24. The next header can be changed to make a quote
// of some other protocol.
Bytes ipv6Header(const char *destination, uint8_t nextHeader = IPPROTO_ICMPV6)
{
    Bytes ip(40, 0);
    ip[0] = 0x60;
    ip[5] = 8;
    ip[6] = nextHeader;
    ip[7] = 1;
    const in6_addr source = ipv6("2001:db8::100"), target = ipv6(destination);
    std::memcpy(ip.data() + 8, &source, 16);
    std::memcpy(ip.data() + 24, &target, 16);
    return ip;
}

/* Our request as an ICMPv6 error quotes it: IPv6 header, then the echo header. */
Bytes quotedRequest6(const char *destination = kTarget6, uint16_t seq = kKey6.seq)
{
    // 128 is the ICMPv6 echo request; an error quotes what was sent, not a reply. With the
    // defaults the quote matches kKey6, and each argument spoils one part of the match.
    return ipv6Header(destination) + echoHeader(128, kKey6.id, seq);
}

Bytes error6(uint8_t type, uint8_t code, const Bytes &quoted)
{
    // Type, code, two checksum bytes and four more that are left zero make up the 8-byte error
    // header; the quoted packet starts right behind it, at offset 8.
    return Bytes{type, code, 0, 0, 0, 0, 0, 0} + quoted;
}

/* One IPV6_RECVERR record (or another kind) of `length` bytes naming `offender`. */
Bytes errRecord6(uint8_t type, uint8_t code, uint8_t origin, size_t length,
                 const Bytes &offender = socketAddress6(kRouter6), int level = IPPROTO_IPV6,
                 int cmsgType = IPV6_RECVERR)
{
    // The defaults describe a genuine record from kRouter6. A row overrides offender, level or
    // type to make a record that differs from it in that one respect.
    return errorRecord(level, cmsgType, type, code, origin, length, offender);
}

// On a 64-bit system 16 + 16 + 28 = 60, while the buffer is 64 bytes long. The 4 bytes of padding
// are not part of cmsg_len but are needed before a record that follows.
constexpr size_t kFullRecord6 = CMSG_LEN(sizeof(sock_extended_err) + sizeof(sockaddr_in6));

/* Who an answer names, as "address" or "address%scope"; empty for none. */
QString answeredBy(const std::optional<Echo6Answer> &answer)
{
    // No answer gives an empty string, so rows expecting -1 put QString() in this column and both
    // comparisons hold together.
    if (!answer)
        return {};
    char text[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, answer->address.data(), text, sizeof text);
    QString result = QString::fromLatin1(text);
    // The zone is written only when it is not zero: fe80::1 with scope 3 becomes "fe80::1%3", a
    // global address stays bare.
    if (answer->scopeId)
        result += u'%' + QString::number(answer->scopeId);
    return result;
}

} // namespace

// Lets Bytes be a column type, since addColumn and QFETCH pass values through Qt's meta types. The
// macro has to stand at global scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(Bytes)
class LinuxEchoTest : public QObject {
    Q_OBJECT

private slots:
    // Which status an ICMP or ICMPv6 error becomes; the same meaning, the same status.
    void statusForError_data()
    {
        // Values are streamed in the order the columns are added and must have exactly the
        // column's type, or QTest aborts the run.
        QTest::addColumn<bool>("icmpv6");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("expected"); // -1: not an answer, passed over
        QTest::newRow("ICMP: net unreachable") << false << 3 << 0 << status::DestNetUnreachable;
        QTest::newRow("ICMP: host unreachable") << false << 3 << 1 << status::DestHostUnreachable;
        QTest::newRow("ICMP: protocol unreachable")
            << false << 3 << 2 << status::DestProtUnreachable;
        QTest::newRow("ICMP: port unreachable") << false << 3 << 3 << status::DestPortUnreachable;
        QTest::newRow("ICMP: fragmentation needed is too big")
            << false << 3 << 4 << status::PacketTooBig;
        QTest::newRow("ICMP: source route failed is a bad route")
            << false << 3 << 5 << status::BadRoute;
        QTest::newRow("ICMP: net unknown counts as net")
            << false << 3 << 6 << status::DestNetUnreachable;
        QTest::newRow("ICMP: net prohibited counts as net")
            << false << 3 << 9 << status::DestNetUnreachable;
        QTest::newRow("ICMP: host prohibited counts as host")
            << false << 3 << 10 << status::DestHostUnreachable;
        QTest::newRow("ICMP: communication prohibited counts as host")
            << false << 3 << 13 << status::DestHostUnreachable;
        QTest::newRow("ICMP: unknown code counts as host")
            << false << 3 << 99 << status::DestHostUnreachable;
        QTest::newRow("ICMP: ttl expired in transit")
            << false << 11 << 0 << status::TtlExpiredTransit;
        QTest::newRow("ICMP: reassembly time exceeded")
            << false << 11 << 1 << status::TtlExpiredReassem;
        QTest::newRow("ICMP: parameter problem") << false << 12 << 0 << status::ParamProblem;
        QTest::newRow("ICMP: source quench") << false << 4 << 0 << status::SourceQuench;
        QTest::newRow("ICMP: redirect is no answer") << false << 5 << 1 << -1;
        QTest::newRow("ICMP: echo request is no answer") << false << 8 << 0 << -1;
        QTest::newRow("ICMP: echo reply is no error") << false << 0 << 0 << -1;
        // The two protocols number their errors differently, so the first column decides which
        // mapping is asked. Type 3 is "unreachable" in ICMP but "time exceeded" in ICMPv6, and
        // type 4 is "source quench" in one and "parameter problem" in the other.
        QTest::newRow("ICMPv6: no route is net unreachable")
            << true << 1 << 0 << status::DestNetUnreachable;
        QTest::newRow("ICMPv6: administratively prohibited counts as host")
            << true << 1 << 1 << status::DestHostUnreachable;
        QTest::newRow("ICMPv6: beyond the source's scope counts as host")
            << true << 1 << 2 << status::DestHostUnreachable;
        QTest::newRow("ICMPv6: address unreachable is host unreachable")
            << true << 1 << 3 << status::DestHostUnreachable;
        QTest::newRow("ICMPv6: port unreachable") << true << 1 << 4 << status::DestPortUnreachable;
        QTest::newRow("ICMPv6: source address failed policy counts as host")
            << true << 1 << 5 << status::DestHostUnreachable;
        QTest::newRow("ICMPv6: reject route counts as net")
            << true << 1 << 6 << status::DestNetUnreachable;
        QTest::newRow("ICMPv6: unknown code counts as host")
            << true << 1 << 99 << status::DestHostUnreachable;
        QTest::newRow("ICMPv6: packet too big") << true << 2 << 0 << status::PacketTooBig;
        QTest::newRow("ICMPv6: hop limit exceeded in transit")
            << true << 3 << 0 << status::TtlExpiredTransit;
        QTest::newRow("ICMPv6: reassembly time exceeded")
            << true << 3 << 1 << status::TtlExpiredReassem;
        QTest::newRow("ICMPv6: parameter problem") << true << 4 << 0 << status::ParamProblem;
        QTest::newRow("ICMPv6: unrecognized next header is a parameter problem")
            << true << 4 << 1 << status::ParamProblem;
        // ICMPv6 types below 128 are errors, so 5 falls in the error range but has no meaning
        // assigned. It must give no status rather than a general failure.
        QTest::newRow("ICMPv6: unassigned error type is passed over") << true << 5 << 0 << -1;
        QTest::newRow("ICMPv6: ICMP's time exceeded number means nothing here")
            << true << 11 << 0 << -1;
        QTest::newRow("ICMPv6: echo request is no answer") << true << 128 << 0 << -1;
        QTest::newRow("ICMPv6: echo reply is no error") << true << 129 << 0 << -1;
        QTest::newRow("ICMPv6: redirect is no answer") << true << 137 << 0 << -1;
    }
    void statusForError()
    {
        QFETCH(bool, icmpv6);
        QFETCH(int, type);
        QFETCH(int, code);
        QFETCH(int, expected);
        const auto status = icmpv6 ? quovex::platform::statusForIcmp6Error(type, code)
                                   : quovex::platform::statusForIcmpError(type, code);
        // An empty optional becomes -1, which lets one int column hold both a status and "not an
        // answer".
        QCOMPARE(status.value_or(-1), expected);
    }

    // A raw socket's datagram: -1 in `status` means "no answer to this request".
    void rawAnswer_data()
    {
        QTest::addColumn<Bytes>("packet");
        QTest::addColumn<int>("status");
        const Bytes ours = echoHeader(0, kKey.id, kKey.seq);
        // What an IPv4 error carries: the IP header of our request, going out to kTarget, and its
        // echo header with type 8. The reader has to find the identifier and sequence in here, not
        // in the outer message.
        const Bytes quoted = ipHeader(0x0100007f, kTarget) + echoHeader(8, kKey.id, kKey.seq);
        const Bytes unreachable = datagram(kRouter, Bytes{3, 1, 0, 0, 0, 0, 0, 0} + quoted);
        QTest::newRow("our reply") << datagram(kTarget, ours) << status::Success;
        QTest::newRow("reply to another sequence")
            << datagram(kTarget, echoHeader(0, kKey.id, htons(8))) << -1;
        // The sender is kRouter, not the target. An error may come from any hop, so it is tied to
        // the request by its quote.
        QTest::newRow("error quoting our request") << unreachable << status::DestHostUnreachable;
        // The datagram has 20 + 8 + 20 + 8 = 56 bytes. Without the last 4, the quoted identifier
        // and sequence are gone.
        QTest::newRow("error cut inside the quote")
            << Bytes(unreachable.begin(), unreachable.end() - 4) << -1;
        Bytes wideHeader = datagram(kTarget, ours);
        wideHeader[0] = 0x4f; // header claims 60 bytes, the datagram has 28
        QTest::newRow("header longer than the datagram") << wideHeader << -1;
        Bytes badSum = datagram(kTarget, ours);
        badSum.back() ^= 1;
        QTest::newRow("bad checksum") << badSum << -1;
        // The pointer of an empty vector may be null, so the reader has to look at the size before
        // touching the data.
        QTest::newRow("empty") << Bytes{} << -1;
    }
    void rawAnswer()
    {
        QFETCH(Bytes, packet);
        QFETCH(int, status);
        // The qualified name is needed: inside the class, plain rawAnswer means the test slot,
        // which hides the function under test. The same goes for the other readers below.
        const auto answer = quovex::platform::rawAnswer(packet.data(), packet.size(), kKey);
        QCOMPARE(answer ? answer->status : -1, status);
    }

    // An ICMPv6 socket's message: whoever answers is its sender, with its zone.
    void rawAnswer6_data()
    {
        QTest::addColumn<Bytes>("message");
        QTest::addColumn<Bytes>("from");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answeredBy");
        const Bytes target = socketAddress6(kTarget6), router = socketAddress6(kRouter6);
        const Bytes ours = echoHeader(129, kKey6.id, kKey6.seq);
        const QString to = kTarget6;
        QTest::newRow("our reply") << ours << target << to << status::Success << to;
        QTest::newRow("reply to another sequence")
            << echoHeader(129, kKey6.id, htons(8)) << target << to << -1 << QString();
        QTest::newRow("reply with another identifier")
            << echoHeader(129, htons(0x4321), kKey6.seq) << target << to << -1 << QString();
        // A reply to a unicast request counts only when it comes from the address that was pinged,
        // even if identifier and sequence fit.
        QTest::newRow("reply from another address") << ours << router << to << -1 << QString();
        // Nobody answers from ff02::1 itself, so for a multicast destination the sender check is
        // dropped and the answer names the member that replied.
        QTest::newRow("reply to a multicast destination, from a member")
            << ours << target << QString("ff02::1") << status::Success << to;
        QTest::newRow("reply with payload")
            << ours + Bytes(56, 0xab) << target << to << status::Success << to;
        QTest::newRow("echo request is no answer")
            << echoHeader(128, kKey6.id, kKey6.seq) << target << to << -1 << QString();
        // 0 is the echo reply in ICMP, 129 in ICMPv6; the reader must not accept the other
        // protocol's number.
        QTest::newRow("ICMP's echo reply number is no answer")
            << echoHeader(0, kKey6.id, kKey6.seq) << target << to << -1 << QString();

        // From here the sender is mostly the router. For errors the quoted destination must match
        // the request, while the sender may be anyone and is what the answer reports.
        const QString byRouter = kRouter6;
        QTest::newRow("time exceeded quoting our request")
            << error6(3, 0, quotedRequest6()) << router << to << status::TtlExpiredTransit
            << byRouter;
        QTest::newRow("address unreachable quoting our request")
            << error6(1, 3, quotedRequest6()) << router << to << status::DestHostUnreachable
            << byRouter;
        QTest::newRow("no route quoting our request")
            << error6(1, 0, quotedRequest6()) << router << to << status::DestNetUnreachable
            << byRouter;
        QTest::newRow("packet too big quoting our request")
            << error6(2, 0, quotedRequest6()) << router << to << status::PacketTooBig << byRouter;
        // A link-local address means something only together with its interface, so the scope of
        // the sender's socket address has to reach the answer.
        QTest::newRow("a link-local router keeps its zone")
            << error6(3, 0, quotedRequest6()) << socketAddress6("fe80::1", 3) << to
            << status::TtlExpiredTransit << QString("fe80::1%3");
        QTest::newRow("error quoting another sequence")
            << error6(3, 0, quotedRequest6(kTarget6, htons(8))) << router << to << -1 << QString();
        QTest::newRow("error quoting another identifier")
            << error6(3, 0, ipv6Header(kTarget6) + echoHeader(128, htons(0x4321), kKey6.seq))
            << router << to << -1 << QString();
        QTest::newRow("error quoting another destination")
            << error6(3, 0, quotedRequest6("2001:db8::8")) << router << to << -1 << QString();
        // The quote holds type 129 where our request has 128. Identifier, sequence and destination
        // all fit, so the quoted type alone decides.
        QTest::newRow("error quoting a reply")
            << error6(3, 0, ipv6Header(kTarget6) + ours) << router << to << -1 << QString();
        QTest::newRow("error quoting another protocol") << error6(
            3, 0, ipv6Header(kTarget6, IPPROTO_UDP) + echoHeader(128, kKey6.id, kKey6.seq))
                                                        << router << to << -1 << QString();
        // Changes the version in the quoted header's first byte from 6 to 4 and leaves everything
        // else matching.
        Bytes version4 = quotedRequest6();
        version4[0] = 0x45;
        QTest::newRow("error quoting an IPv4 header")
            << error6(3, 0, version4) << router << to << -1 << QString();
        // 8 bytes of error header, 40 of IPv6 header and 8 of echo header make 56. One byte less
        // leaves 7 of the echo header; cutting at 30 leaves 22 of the IPv6 header.
        const Bytes timeExceeded = error6(3, 0, quotedRequest6());
        QTest::newRow("error cut inside the quoted echo header")
            << Bytes(timeExceeded.begin(), timeExceeded.end() - 1) << router << to << -1
            << QString();
        QTest::newRow("error cut inside the quoted IPv6 header")
            << Bytes(timeExceeded.begin(), timeExceeded.begin() + 30) << router << to << -1
            << QString();
        QTest::newRow("redirect is no answer")
            << error6(137, 0, quotedRequest6()) << router << to << -1 << QString();
        QTest::newRow("shorter than a header")
            << Bytes(ours.begin(), ours.begin() + 7) << target << to << -1 << QString();
        QTest::newRow("empty") << Bytes{} << target << to << -1 << QString();
        // 8 of the 28 bytes hold family, port and flow label, and nothing of the address, which
        // begins at offset 8.
        QTest::newRow("sender address cut short")
            << ours << Bytes(target.begin(), target.begin() + 8) << to << -1 << QString();
        // The length stays that of a sockaddr_in6, so the family is the one thing that tells this
        // sender apart from a valid one.
        Bytes otherFamily = target;
        otherFamily[0] = AF_INET; // sa_family comes first, in host order
        otherFamily[1] = 0;
        QTest::newRow("sender of another family") << ours << otherFamily << to << -1 << QString();
    }
    void rawAnswer6()
    {
        QFETCH(Bytes, message);
        QFETCH(Bytes, from);
        QFETCH(QString, destination);
        QFETCH(int, status);
        QFETCH(QString, answeredBy);
        // kKey6 is shared by the tests and const, so the row's destination goes into a copy;
        // identifier and sequence stay as the rows expect.
        Echo6RequestKey key = kKey6;
        key.destination = bytes6(qPrintable(destination));
        const auto answer = quovex::platform::rawAnswer6(message.data(), message.size(),
                                                         from.data(), from.size(), key);
        QCOMPARE(answer ? answer->status : -1, status);
        // The leading :: reaches the helper function, which the QString fetched under the same
        // name hides here.
        QCOMPARE(::answeredBy(answer), answeredBy);
    }

    // A ping socket's error-queue message: the quoted echo header and its records.
    void errorQueueAnswer_data()
    {
        QTest::addColumn<Bytes>("control");
        QTest::addColumn<int>("status");
        const Bytes timeExceeded = errRecord(11, 0, SO_EE_ORIGIN_ICMP, kFullRecord);
        QTest::newRow("time exceeded from the router") << timeExceeded << status::TtlExpiredTransit;
        // The records lie one behind the other in the control buffer. A local error names no
        // router, so the reader has to walk on to the next record instead of giving up.
        QTest::newRow("local error, then the ICMP one")
            << errRecord(0, 0, SO_EE_ORIGIN_LOCAL, kFullRecord) + timeExceeded
            << status::TtlExpiredTransit;
        // The address bytes are in the buffer all the same; only cmsg_len says that the record
        // ends before them. The reader must go by that length.
        QTest::newRow("record ends before the offender")
            << errRecord(11, 0, SO_EE_ORIGIN_ICMP, CMSG_LEN(sizeof(sock_extended_err))) << -1;
        // The opposite case: 4096 claimed, 48 present on a 64-bit system. Trusting cmsg_len would
        // lead past the end of the buffer.
        QTest::newRow("record longer than the buffer")
            << errRecord(11, 0, SO_EE_ORIGIN_ICMP, 4096) << -1;
        // A length of 3 cannot even cover the record's own header, and the next record's place is
        // worked out from it. The walk must stop there, so the valid record behind it is not
        // found.
        QTest::newRow("record length below its header")
            << errRecord(11, 0, SO_EE_ORIGIN_ICMP, 3) + timeExceeded << -1;
        // 10 bytes are fewer than a cmsghdr, 16 on a 64-bit system, so not even cmsg_len may be
        // used.
        QTest::newRow("buffer shorter than a header")
            << Bytes(timeExceeded.begin(), timeExceeded.begin() + 10) << -1;
        QTest::newRow("redirect is no answer")
            << errRecord(5, 0, SO_EE_ORIGIN_ICMP, kFullRecord) << -1;
    }
    void errorQueueAnswer()
    {
        QFETCH(Bytes, control);
        QFETCH(int, status);
        // The error queue hands back our own request, type 8 and without an IP header. The
        // destination therefore cannot be read from the data and is passed as a separate argument.
        const Bytes data = echoHeader(8, kKey.id, kKey.seq);
        const auto answer = quovex::platform::errorQueueAnswer(
            data.data(), data.size(), kTarget, control.data(), control.size(), kKey);
        QCOMPARE(answer ? answer->status : -1, status);
        // The answer must name the record's offender, not the pinged target that went in as the
        // original destination.
        if (answer)
            QCOMPARE(answer->address, kRouter);
    }

    // The same over IPV6_RECVERR: the router is the record's offender.
    void errorQueueAnswer6_data()
    {
        QTest::addColumn<Bytes>("data");
        // The address the failed request was sent to, as a raw socket address. It takes the place
        // of the destination that a raw socket's error has in its quoted IPv6 header.
        QTest::addColumn<Bytes>("original");
        QTest::addColumn<Bytes>("control");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("answeredBy");
        const Bytes request = echoHeader(128, kKey6.id, kKey6.seq);
        const Bytes target = socketAddress6(kTarget6);
        const Bytes timeExceeded = errRecord6(3, 0, SO_EE_ORIGIN_ICMP6, kFullRecord6);
        const QString byRouter = kRouter6;
        QTest::newRow("time exceeded from the router")
            << request << target << timeExceeded << status::TtlExpiredTransit << byRouter;
        QTest::newRow("quoted request with its payload")
            << request + Bytes(56, 0) << target << timeExceeded << status::TtlExpiredTransit
            << byRouter;
        QTest::newRow("reject route from the router")
            << request << target << errRecord6(1, 6, SO_EE_ORIGIN_ICMP6, kFullRecord6)
            << status::DestNetUnreachable << byRouter;
        QTest::newRow("packet too big from the router")
            << request << target << errRecord6(2, 0, SO_EE_ORIGIN_ICMP6, kFullRecord6)
            << status::PacketTooBig << byRouter;
        QTest::newRow("a link-local router keeps its zone")
            << request << target
            << errRecord6(3, 0, SO_EE_ORIGIN_ICMP6, kFullRecord6, socketAddress6("fe80::1", 3))
            << status::TtlExpiredTransit << QString("fe80::1%3");
        QTest::newRow("local error, then the ICMPv6 one")
            << request << target
            << errRecord6(0, 0, SO_EE_ORIGIN_LOCAL, kFullRecord6) + timeExceeded
            << status::TtlExpiredTransit << byRouter;
        // Type 3 means time exceeded in ICMPv6 but unreachable in ICMP, so the number may be read
        // only after the origin has been checked.
        QTest::newRow("an ICMP (IPv4) origin is not ours")
            << request << target << errRecord6(3, 0, SO_EE_ORIGIN_ICMP, kFullRecord6) << -1
            << QString();
        // Contents and length are those of a valid IPv6 record; just the level and type in the
        // control header differ.
        QTest::newRow("an IPv4 record is not ours")
            << request << target
            << errRecord6(3, 0, SO_EE_ORIGIN_ICMP6, kFullRecord6, socketAddress6(kRouter6),
                          IPPROTO_IP, IP_RECVERR)
            << -1 << QString();
        QTest::newRow("echo reply is no error")
            << request << target << errRecord6(129, 0, SO_EE_ORIGIN_ICMP6, kFullRecord6) << -1
            << QString();
        Bytes offender4 = socketAddress6(kRouter6);
        offender4[0] = AF_INET;
        offender4[1] = 0;
        QTest::newRow("offender of another family")
            << request << target << errRecord6(3, 0, SO_EE_ORIGIN_ICMP6, kFullRecord6, offender4)
            << -1 << QString();
        // The length covers the error and 8 bytes of the offender: its family can be read, its
        // address cannot. A check that the offender merely begins inside the record would not be
        // enough.
        QTest::newRow("record ends before the offender")
            << request << target
            << errRecord6(3, 0, SO_EE_ORIGIN_ICMP6, CMSG_LEN(sizeof(sock_extended_err) + 8)) << -1
            << QString();
        QTest::newRow("record longer than the buffer")
            << request << target << errRecord6(3, 0, SO_EE_ORIGIN_ICMP6, 4096) << -1 << QString();
        QTest::newRow("record length below its header")
            << request << target << errRecord6(3, 0, SO_EE_ORIGIN_ICMP6, 3) + timeExceeded << -1
            << QString();
        QTest::newRow("buffer shorter than a header")
            << request << target << Bytes(timeExceeded.begin(), timeExceeded.begin() + 10) << -1
            << QString();
        QTest::newRow("no control data") << request << target << Bytes{} << -1 << QString();
        QTest::newRow("another request's sequence")
            << echoHeader(128, kKey6.id, htons(8)) << target << timeExceeded << -1 << QString();
        // 6 bytes reach to the end of the identifier; the sequence at offset 6 is missing.
        QTest::newRow("quoted echo header cut short") << Bytes(request.begin(), request.begin() + 6)
                                                      << target << timeExceeded << -1 << QString();
        QTest::newRow("sent to another address")
            << request << socketAddress6("2001:db8::8") << timeExceeded << -1 << QString();
        // The address takes bytes 8 to 23, so 20 bytes hold 12 of its 16. A partial match must not
        // count.
        QTest::newRow("original address cut short")
            << request << Bytes(target.begin(), target.begin() + 20) << timeExceeded << -1
            << QString();
    }
    void errorQueueAnswer6()
    {
        QFETCH(Bytes, data);
        QFETCH(Bytes, original);
        QFETCH(Bytes, control);
        QFETCH(int, status);
        QFETCH(QString, answeredBy);
        // Data, original address and control buffer each go in with their own size, so every row
        // can shorten one of them while the other two stay valid.
        const auto answer = quovex::platform::errorQueueAnswer6(
            data.data(), data.size(), original.data(), original.size(), control.data(),
            control.size(), kKey6);
        QCOMPARE(answer ? answer->status : -1, status);
        QCOMPARE(::answeredBy(answer), answeredBy);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(LinuxEchoTest)
#include "linux_echo_test.moc"
