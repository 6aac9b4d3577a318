/*
 * Feeds hand-built bytes to the functions that turn ICMP errors and received packets into echo
 * answers, so no socket is needed. The helpers build an echo header, put an IPv4 header and a
 * checksum around it, or lay out an IP_RECVERR control record; the row tables join and damage
 * these pieces. Each answer is judged against the one request described by kKey, and an empty
 * result is compared as -1. Ids, sequences and addresses are passed around in network byte order.
 */
#include "platform/linux/linux_echo.h"

#include <QtTest>

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>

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
// Addresses are copied to memory as they are: on a little-endian machine 0x0900000a lies there as
// 0a 00 00 09.
constexpr uint32_t kTarget = 0x0900000a; // 10.0.0.9, first octet lowest
constexpr uint32_t kRouter = 0x0100000a; // 10.0.0.1
const EchoRequestKey kKey{htons(0x1234), htons(7), kTarget};

// Copies without swapping bytes and works at any offset. The buffer must already reach to at + 4,
// as nothing is resized here.
void put32(Bytes &b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}
void put16(Bytes &b, size_t at, uint16_t v)
{
    std::memcpy(b.data() + at, &v, 2);
}

// Bytes 2 and 3, the checksum, stay zero; datagram() relies on that when it computes the sum.
Bytes echoHeader(uint8_t type, uint16_t id, uint16_t seq)
{
    Bytes h(8, 0);
    h[0] = type;
    put16(h, 4, id);
    put16(h, 6, seq);
    return h;
}

Bytes ipHeader(uint32_t source, uint32_t destination)
{
    Bytes ip(20, 0);
    // Version 4 and a header of five 32-bit words, 20 bytes. The total length field stays zero, so
    // a reader has to go by the size it is given.
    ip[0] = 0x45;
    ip[9] = IPPROTO_ICMP;
    put32(ip, 12, source);
    put32(ip, 16, destination);
    return ip;
}

/* An IPv4 datagram with the ICMP part's checksum filled in. */
Bytes datagram(uint32_t source, Bytes icmp)
{
    // The sum is taken while its own field is still zero, and then stored in network byte order.
    // icmp is a copy, so the caller's bytes stay unchanged.
    const uint16_t sum = htons(internetChecksum(icmp.data(), icmp.size()));
    put16(icmp, 2, sum);
    Bytes d = ipHeader(source, 0x0100007f);
    d.insert(d.end(), icmp.begin(), icmp.end());
    return d;
}

/* One IP_RECVERR record of `length` bytes (cmsg_len), as the kernel would lay it out. */
Bytes errRecord(uint8_t type, uint8_t code, uint8_t origin, size_t length)
{
    // The buffer has room for a full record whatever `length` says. Only cmsg_len follows
    // `length`, which lets a row claim 3 or 4096 bytes.
    Bytes c(CMSG_SPACE(sizeof(sock_extended_err) + sizeof(sockaddr_in)), 0);
    cmsghdr h{};
    h.cmsg_len = length;
    h.cmsg_level = IPPROTO_IP;
    h.cmsg_type = IP_RECVERR;
    std::memcpy(c.data(), &h, sizeof h);
    sock_extended_err err{};
    err.ee_origin = origin;
    err.ee_type = type;
    err.ee_code = code;
    std::memcpy(c.data() + CMSG_LEN(0), &err, sizeof err);
    sockaddr_in offender{};
    offender.sin_family = AF_INET;
    std::memcpy(&offender.sin_addr, &kRouter, 4);
    // The offender's address lies directly behind the error structure, where SO_EE_OFFENDER looks
    // for it.
    std::memcpy(c.data() + CMSG_LEN(sizeof err), &offender, sizeof offender);
    return c;
}

constexpr size_t kFullRecord = CMSG_LEN(sizeof(sock_extended_err) + sizeof(sockaddr_in));

Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Lets the byte vectors be used as the "packet" and "control" columns.
Q_DECLARE_METATYPE(Bytes)
class LinuxEchoTest : public QObject {
    Q_OBJECT

private slots:
    void statusForIcmpError_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("expected"); // -1: not an answer, passed over
        QTest::newRow("net unreachable") << 3 << 0 << status::DestNetUnreachable;
        QTest::newRow("host unreachable") << 3 << 1 << status::DestHostUnreachable;
        QTest::newRow("protocol unreachable") << 3 << 2 << status::DestProtUnreachable;
        QTest::newRow("port unreachable") << 3 << 3 << status::DestPortUnreachable;
        QTest::newRow("fragmentation needed is too big") << 3 << 4 << status::PacketTooBig;
        QTest::newRow("source route failed is a bad route") << 3 << 5 << status::BadRoute;
        QTest::newRow("net unknown counts as net") << 3 << 6 << status::DestNetUnreachable;
        QTest::newRow("net prohibited counts as net") << 3 << 9 << status::DestNetUnreachable;
        QTest::newRow("host prohibited counts as host") << 3 << 10 << status::DestHostUnreachable;
        QTest::newRow("communication prohibited counts as host")
            << 3 << 13 << status::DestHostUnreachable;
        // A code without a case of its own still ends the request as host unreachable; it is not
        // passed over.
        QTest::newRow("unknown code counts as host") << 3 << 99 << status::DestHostUnreachable;
        QTest::newRow("ttl expired in transit") << 11 << 0 << status::TtlExpiredTransit;
        QTest::newRow("reassembly time exceeded") << 11 << 1 << status::TtlExpiredReassem;
        QTest::newRow("parameter problem") << 12 << 0 << status::ParamProblem;
        QTest::newRow("source quench") << 4 << 0 << status::SourceQuench;
        QTest::newRow("redirect is no answer") << 5 << 1 << -1;
        QTest::newRow("echo request is no answer") << 8 << 0 << -1;
        QTest::newRow("echo reply is no error") << 0 << 0 << -1;
    }
    void statusForIcmpError()
    {
        QFETCH(int, type);
        QFETCH(int, code);
        QFETCH(int, expected);
        // The qualified name is needed because the test slot of the same name hides the free
        // function.
        QCOMPARE(quovex::platform::statusForIcmpError(type, code).value_or(-1), expected);
    }

    // A raw socket's datagram: -1 in `status` means "no answer to this request".
    void rawAnswer_data()
    {
        QTest::addColumn<Bytes>("packet");
        QTest::addColumn<int>("status");
        const Bytes ours = echoHeader(0, kKey.id, kKey.seq);
        const Bytes quoted = ipHeader(0x0100007f, kTarget) + echoHeader(8, kKey.id, kKey.seq);
        // An ICMP error carries the IP header and the start of the packet that caused it: 20 + 8 +
        // 20 + 8 = 56 bytes here.
        const Bytes unreachable = datagram(kRouter, Bytes{3, 1, 0, 0, 0, 0, 0, 0} + quoted);
        QTest::newRow("our reply") << datagram(kTarget, ours) << status::Success;
        QTest::newRow("reply to another sequence")
            << datagram(kTarget, echoHeader(0, kKey.id, htons(8))) << -1;
        QTest::newRow("error quoting our request") << unreachable << status::DestHostUnreachable;
        // Leaves 52 of 56 bytes, so the quoted id and sequence are gone and nothing ties the error
        // to the request.
        QTest::newRow("error cut inside the quote")
            << Bytes(unreachable.begin(), unreachable.end() - 4) << -1;
        Bytes wideHeader = datagram(kTarget, ours);
        wideHeader[0] = 0x4f; // header claims 60 bytes, the datagram has 28
        QTest::newRow("header longer than the datagram") << wideHeader << -1;
        Bytes badSum = datagram(kTarget, ours);
        badSum.back() ^= 1;
        QTest::newRow("bad checksum") << badSum << -1;
        QTest::newRow("empty") << Bytes{} << -1;
    }
    void rawAnswer()
    {
        QFETCH(Bytes, packet);
        QFETCH(int, status);
        const auto answer = quovex::platform::rawAnswer(packet.data(), packet.size(), kKey);
        QCOMPARE(answer ? answer->status : -1, status);
    }

    // A ping socket's error-queue message: the quoted echo header and its records.
    void errorQueueAnswer_data()
    {
        QTest::addColumn<Bytes>("control");
        QTest::addColumn<int>("status");
        const Bytes timeExceeded = errRecord(11, 0, SO_EE_ORIGIN_ICMP, kFullRecord);
        QTest::newRow("time exceeded from the router") << timeExceeded << status::TtlExpiredTransit;
        // A record of local origin must not end the search; the ICMP record behind it gives the
        // answer.
        QTest::newRow("local error, then the ICMP one")
            << errRecord(0, 0, SO_EE_ORIGIN_LOCAL, kFullRecord) + timeExceeded
            << status::TtlExpiredTransit;
        QTest::newRow("record ends before the offender")
            << errRecord(11, 0, SO_EE_ORIGIN_ICMP, CMSG_LEN(sizeof(sock_extended_err))) << -1;
        QTest::newRow("record longer than the buffer")
            << errRecord(11, 0, SO_EE_ORIGIN_ICMP, 4096) << -1;
        // A length of 3 cannot cover the record's own header, so there is no way to step on, and
        // the good record behind it is not reached.
        QTest::newRow("record length below its header")
            << errRecord(11, 0, SO_EE_ORIGIN_ICMP, 3) + timeExceeded << -1;
        QTest::newRow("buffer shorter than a header")
            << Bytes(timeExceeded.begin(), timeExceeded.begin() + 10) << -1;
        QTest::newRow("redirect is no answer")
            << errRecord(5, 0, SO_EE_ORIGIN_ICMP, kFullRecord) << -1;
    }
    void errorQueueAnswer()
    {
        QFETCH(Bytes, control);
        QFETCH(int, status);
        // The data is the request itself, type 8, as the error queue returns what was sent. It
        // matches kKey in each row, so only the control bytes decide.
        const Bytes data = echoHeader(8, kKey.id, kKey.seq);
        const auto answer = quovex::platform::errorQueueAnswer(
            data.data(), data.size(), kTarget, control.data(), control.size(), kKey);
        QCOMPARE(answer ? answer->status : -1, status);
        // The address must be the router that reported the error, not the target that was asked.
        if (answer)
            QCOMPARE(answer->address, kRouter);
    }
};

QTEST_GUILESS_MAIN(LinuxEchoTest)
#include "linux_echo_test.moc"
