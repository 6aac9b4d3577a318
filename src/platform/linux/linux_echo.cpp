#include "platform/linux/linux_echo.h"

#include "platform/linux/linux_resolver.h"

// Before the kernel's headers, whose linux/if.h then leaves out what it shares with it.
#include <net/if.h>

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace quovex::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kDestUnreachable = 3;
constexpr uint8_t kSourceQuench = 4;
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kTimeExceeded = 11;
constexpr uint8_t kParameterProblem = 12;
constexpr size_t kIcmpHeaderSize = 8; // also of ICMPv6
constexpr size_t kMinIpHeaderSize = 20;
constexpr uint8_t kIcmp6DestUnreachable = 1;
constexpr uint8_t kIcmp6PacketTooBig = 2;
constexpr uint8_t kIcmp6TimeExceeded = 3;
constexpr uint8_t kIcmp6ParameterProblem = 4;
constexpr uint8_t kEcho6Request = 128;
constexpr uint8_t kEcho6Reply = 129;
constexpr size_t kIpv6HeaderSize = 40;
constexpr size_t kControlSize = 512; // a receive time stamp and an error record

/* A socket address of either family, as sendto and recvmsg take it. */
union SocketAddress {
    sockaddr any;
    sockaddr_in v4;
    sockaddr_in6 v6;
};

uint32_t numberFromBytes(const uint8_t *bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16
           | uint32_t(bytes[3]) << 24;
}

uint32_t numberFromInAddr(in_addr address)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &address.s_addr, 4);
    return numberFromBytes(bytes);
}

in_addr inAddrFromNumber(uint32_t number)
{
    const uint8_t bytes[4]
        = {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16), uint8_t(number >> 24)};
    in_addr address{};
    std::memcpy(&address.s_addr, bytes, 4);
    return address;
}

/* The address number of an IPv4 destination; 0 for none or another family. */
uint32_t numberFromAddress(const QHostAddress &address)
{
    bool isIpv4 = false;
    const quint32 hostOrder = address.toIPv4Address(&isIpv4);
    if (!isIpv4)
        return 0;
    const uint8_t bytes[4] = {uint8_t(hostOrder >> 24), uint8_t(hostOrder >> 16),
                              uint8_t(hostOrder >> 8), uint8_t(hostOrder)};
    return numberFromBytes(bytes);
}

QHostAddress addressFromNumber(uint32_t number)
{
    return QHostAddress(quint32(number & 0xff) << 24 | quint32(number >> 8 & 0xff) << 16
                        | quint32(number >> 16 & 0xff) << 8 | quint32(number >> 24));
}

uint16_t readU16(const uint8_t *p)
{
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value; // kept in network order: compared with values kept the same way
}

/* Status when the request could not even be sent; no reply record results. */
int statusForSendErrno(int error)
{
    using namespace echo_status;
    switch (error) {
    case ENETUNREACH:
        return DestNetUnreachable;
    case EHOSTUNREACH:
        return DestHostUnreachable;
    case EACCES:
    case EADDRNOTAVAIL:
    case EINVAL:
        return BadDestination;
    case EMSGSIZE:
        return PacketTooBig;
    case ENOBUFS:
    case ENOMEM:
        return NoResources;
    default:
        return GeneralFailure;
    }
}

/* True when an echo header is the request of type `requestType` with this
 * identifier and sequence number. */
bool quotesRequest(const uint8_t *echoHeader, uint8_t requestType, uint16_t id, uint16_t seq)
{
    return echoHeader[0] == requestType && readU16(echoHeader + 4) == id
           && readU16(echoHeader + 6) == seq;
}

Ipv6Bytes bytesOf(const in6_addr &address)
{
    Ipv6Bytes bytes;
    std::memcpy(bytes.data(), &address, bytes.size());
    return bytes;
}

/* The IPv6 socket address in `length` bytes of a socket address; nullopt when
 * it is none (too short, or of another family). */
std::optional<sockaddr_in6> ipv6SocketAddress(const uint8_t *address, size_t length)
{
    sockaddr_in6 result;
    if (!address || length < sizeof result)
        return std::nullopt;
    std::memcpy(&result, address, sizeof result);
    if (result.sin6_family != AF_INET6)
        return std::nullopt;
    return result;
}

/* The first record of `level` and `type` in ancillary data that holds an
 * extended error followed by its offender (`offenderSize` bytes) and that `take`
 * turns into an answer. Records are walked by hand with every length checked,
 * since a record shorter than the error and its offender must not be read past
 * its end. */
template <typename Answer, typename Take>
std::optional<Answer> answerInErrorRecords(const uint8_t *control, size_t controlLength, int level,
                                           int type, size_t offenderSize, Take take)
{
    const size_t needed = CMSG_LEN(sizeof(sock_extended_err) + offenderSize);
    size_t offset = 0;
    while (controlLength - offset >= sizeof(cmsghdr)) {
        cmsghdr header;
        std::memcpy(&header, control + offset, sizeof header);
        if (header.cmsg_len < sizeof(cmsghdr) || header.cmsg_len > controlLength - offset)
            break;
        if (header.cmsg_level == level && header.cmsg_type == type && header.cmsg_len >= needed) {
            const uint8_t *payload = control + offset + CMSG_LEN(0);
            sock_extended_err err;
            std::memcpy(&err, payload, sizeof err);
            if (auto answer = take(err, payload + sizeof err))
                return answer;
        }
        const size_t step = CMSG_ALIGN(header.cmsg_len);
        if (step > controlLength - offset)
            break;
        offset += step;
    }
    return std::nullopt;
}

/* When the kernel took a message in (SO_TIMESTAMPNS), from its ancillary data. */
std::optional<timespec> receivedAt(msghdr &msg)
{
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS
            && c->cmsg_len >= CMSG_LEN(sizeof(timespec))) {
            timespec at;
            std::memcpy(&at, CMSG_DATA(c), sizeof at);
            return at;
        }
    return std::nullopt;
}

timespec realNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

/* True for the IPv6 addresses that mean something on one link only: link-local
 * unicast (fe80::/10) and interface- or link-local multicast (ff01::, ff02::). */
bool needsZone(const Q_IPV6ADDR &address)
{
    return (address[0] == 0xfe && (address[1] & 0xc0) == 0x80)
           || (address[0] == 0xff && ((address[1] & 0x0f) == 1 || (address[1] & 0x0f) == 2));
}

/* Where a request to `address` goes from a socket of `family`; nullopt for an
 * address of the other family or none, and for the unspecified address, which
 * would reach this host itself on Linux and stands for "no address". A zone
 * (an interface's name or number) must name an interface of this host, and an
 * address that needs one must have it: a ping socket refuses it without, and a
 * raw socket would pick an interface by itself. */
std::optional<SocketAddress> targetFor(const QHostAddress &address, IpFamily family)
{
    SocketAddress target{};
    if (family == IpFamily::V4) {
        const uint32_t number = numberFromAddress(address);
        if (number == 0)
            return std::nullopt;
        target.v4.sin_family = AF_INET;
        target.v4.sin_addr = inAddrFromNumber(number);
        return target;
    }
    if (address.protocol() != QAbstractSocket::IPv6Protocol || familyOf(address) != IpFamily::V6)
        return std::nullopt;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    if (std::all_of(std::begin(bytes.c), std::end(bytes.c), [](quint8 b) { return b == 0; }))
        return std::nullopt;
    target.v6.sin6_family = AF_INET6;
    std::memcpy(&target.v6.sin6_addr, bytes.c, sizeof bytes.c);
    if (const QString zone = address.scopeId(); !zone.isEmpty()) {
        bool isNumber = false;
        unsigned index = zone.toUInt(&isNumber);
        char name[IF_NAMESIZE];
        if (!isNumber)
            index = ::if_nametoindex(zone.toLocal8Bit().constData());
        else if (index != 0 && !::if_indextoname(index, name))
            index = 0;
        if (index == 0)
            return std::nullopt;
        target.v6.sin6_scope_id = index;
    } else if (needsZone(bytes)) {
        return std::nullopt;
    }
    return target;
}

QHostAddress addressOf(const Echo6Answer &answer)
{
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    std::memcpy(&address.sin6_addr, answer.address.data(), answer.address.size());
    address.sin6_scope_id = answer.scopeId;
    return addressFromSockaddr(reinterpret_cast<const sockaddr *>(&address), sizeof address);
}

/* One message's worth of room: its data, its sender and its ancillary data. */
struct Incoming {
    uint8_t data[1500];
    alignas(cmsghdr) uint8_t control[kControlSize];
    SocketAddress from{};
    iovec iov{};
    msghdr msg{};

    /** Reads the next message without waiting; its length, or < 0 when none is left. */
    ssize_t receive(int fd, int flags)
    {
        from = {};
        iov = {data, sizeof data};
        msg = {};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        return ::recvmsg(fd, &msg, flags | MSG_DONTWAIT);
    }
    const uint8_t *fromBytes() const { return reinterpret_cast<const uint8_t *>(&from); }
};

class LinuxEchoHandle : public EchoHandle {
public:
    LinuxEchoHandle(int fd, IpFamily family, bool raw, uint16_t id)
        : fd_(fd), family_(family), raw_(raw), id_(id)
    {}
    ~LinuxEchoHandle() override { ::close(fd_); }
    LinuxEchoHandle(const LinuxEchoHandle &) = delete;
    LinuxEchoHandle &operator=(const LinuxEchoHandle &) = delete;

    EchoReply send(const QHostAddress &destination, int ttl, int timeoutMs) override;
    void sendNoWait(const QHostAddress &destination, int ttl, int timeoutMs) override;
    std::optional<EchoReply> poll() override;

private:
    struct Request {
        SocketAddress destination; // of the handle's family
        uint16_t seq; // network order, like id_
        SteadyClock::time_point sentAt;
        timespec sentAtReal; // the clock the kernel stamps arriving messages with
        std::chrono::milliseconds timeout;
    };
    /** A request on its way, or why none went out. */
    struct Sent {
        std::optional<Request> request;
        EchoReply failure;
    };
    /** Who answered, and how. */
    struct Found {
        QHostAddress address;
        int status;
    };
    /** Where a socket's messages wait: its answers, or (ping sockets) its error queue. */
    enum class Queue { Answers, Errors };

    bool v6() const { return family_ == IpFamily::V6; }
    Sent sendRequest(const QHostAddress &destination, int ttl, int timeoutMs);
    /** Reads what has arrived, without waiting, until the answer to `request` is found. */
    std::optional<EchoReply> readAnswer(const Request &request);
    /** Reads one queue, without waiting, until the answer to `request` is found;
     *  `errorPending` tells whether reading answers stopped at a pending error. */
    std::optional<EchoReply> read(const Request &request, Queue queue,
                                  bool *errorPending = nullptr);
    std::optional<Found> answerIn(const Incoming &in, size_t length, Queue queue,
                                  const Request &request) const;
    EchoReply replyFrom(const Request &request, const QHostAddress &address, int status,
                        std::optional<timespec> arrived) const;
    void dropOldErrors();
    EchoRequestKey key(const Request &request) const
    {
        return {id_, request.seq, numberFromInAddr(request.destination.v4.sin_addr)};
    }
    Echo6RequestKey key6(const Request &request) const
    {
        return {id_, request.seq, bytesOf(request.destination.v6.sin6_addr)};
    }

    int fd_;
    IpFamily family_;
    bool raw_;
    uint16_t id_; // network order; on a ping socket the kernel's, i.e. the local port
    uint16_t nextSeq_ = 1;
    int ttl_ = -1; // as set on the socket; a new socket has the route's default
    std::optional<Sent> pending_; // of sendNoWait(), until poll() has given its reply
};

EchoReply failed(int status)
{
    EchoReply reply;
    reply.status = status;
    return reply;
}

LinuxEchoHandle::Sent LinuxEchoHandle::sendRequest(const QHostAddress &to, int ttl, int timeoutMs)
{
    const auto destination = targetFor(to, family_);
    if (!destination)
        return {std::nullopt, failed(echo_status::BadDestination)};
    // Time-to-live 0 cannot be sent; nothing would answer it anyway.
    if (ttl == 0 || ttl > 255)
        return {std::nullopt, failed(echo_status::BadOption)};
    const int ttlOption = ttl < 0 ? -1 : ttl; // -1 restores the route's default
    if (ttlOption != ttl_) {
        if (::setsockopt(fd_, v6() ? int(IPPROTO_IPV6) : int(IPPROTO_IP),
                         v6() ? IPV6_UNICAST_HOPS : IP_TTL, &ttlOption, sizeof ttlOption)
            != 0)
            return {std::nullopt, failed(echo_status::BadOption)};
        ttl_ = ttlOption;
    }

    const uint16_t seq = htons(nextSeq_++);
    uint8_t packet[kIcmpHeaderSize] = {v6() ? kEcho6Request : kEchoRequest, 0, 0, 0};
    std::memcpy(packet + 4, &id_, 2);
    std::memcpy(packet + 6, &seq, 2);
    // ICMPv6 sums a pseudo-header with the source address as well, which the
    // kernel picks and fills in.
    if (!v6()) {
        const uint16_t sum = htons(internetChecksum(packet, sizeof packet));
        std::memcpy(packet + 2, &sum, 2);
    }

    const Request request{*destination, seq, SteadyClock::now(), realNow(),
                          std::chrono::milliseconds(std::max(timeoutMs, 0))};
    const socklen_t length = v6() ? sizeof request.destination.v6 : sizeof request.destination.v4;
    auto sendOnce
        = [&] { return ::sendto(fd_, packet, sizeof packet, 0, &request.destination.any, length); };
    ssize_t sentBytes = sendOnce();
    if (sentBytes < 0 && !raw_) {
        // An ICMP error that came after its request was given up fails the next
        // send on a ping socket, which then sends nothing. Such errors are old
        // news: drop them and send again.
        dropOldErrors();
        sentBytes = sendOnce();
    }
    if (sentBytes < 0)
        return {std::nullopt, failed(statusForSendErrno(errno))};
    return {request, {}};
}

EchoReply LinuxEchoHandle::send(const QHostAddress &destination, int ttl, int timeoutMs)
{
    const Sent sent = sendRequest(destination, ttl, timeoutMs);
    if (!sent.request)
        return sent.failure;
    const Request &request = *sent.request;
    const auto deadline = request.sentAt + request.timeout;
    for (;;) {
        const auto left
            = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0)
            return failed(echo_status::ReqTimedOut);
        pollfd pfd{fd_, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, int(left.count()));
        if (ready < 0 && errno != EINTR)
            return failed(echo_status::GeneralFailure);
        if (ready > 0)
            if (auto reply = readAnswer(request))
                return *reply;
    }
}

void LinuxEchoHandle::sendNoWait(const QHostAddress &destination, int ttl, int timeoutMs)
{
    pending_ = sendRequest(destination, ttl, timeoutMs);
}

std::optional<EchoReply> LinuxEchoHandle::poll()
{
    if (!pending_)
        return std::nullopt;
    std::optional<EchoReply> reply;
    if (!pending_->request)
        reply = pending_->failure;
    else if (!(reply = readAnswer(*pending_->request))
             && SteadyClock::now() - pending_->request->sentAt >= pending_->request->timeout)
        reply = failed(echo_status::ReqTimedOut);
    if (reply)
        pending_.reset();
    return reply;
}

std::optional<EchoReply> LinuxEchoHandle::readAnswer(const Request &request)
{
    std::optional<EchoReply> reply;
    if (raw_) {
        reply = read(request, Queue::Answers);
    } else {
        // Answers first: most reads find one, and then the error queue is not asked.
        // A pending ICMP error fails the read of answers until the error queue
        // has been read, so the answers are read again after it.
        bool errorPending = false;
        reply = read(request, Queue::Answers, &errorPending);
        if (!reply)
            reply = read(request, Queue::Errors);
        if (!reply && errorPending)
            reply = read(request, Queue::Answers, &errorPending);
    }
    // An answer read after its time was up (poll() reads late) came too late.
    if (reply && std::chrono::milliseconds(reply->rtt) >= request.timeout)
        return failed(echo_status::ReqTimedOut);
    return reply;
}

// The round trip runs from sending to the kernel's stamp on the answer, so an
// answer read later still has its own time. Without a stamp, or when the
// system clock was set in between, the time until now bounds it.
EchoReply LinuxEchoHandle::replyFrom(const Request &request, const QHostAddress &address,
                                     int status, std::optional<timespec> arrived) const
{
    EchoReply reply;
    reply.replied = true;
    reply.address = address;
    reply.status = status;
    const auto upToNow
        = std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - request.sentAt);
    auto rtt = upToNow;
    if (arrived) {
        const auto stamped
            = std::chrono::seconds(arrived->tv_sec - request.sentAtReal.tv_sec)
              + std::chrono::nanoseconds(arrived->tv_nsec - request.sentAtReal.tv_nsec);
        rtt = std::clamp(std::chrono::nanoseconds(stamped), std::chrono::nanoseconds(0), upToNow);
    }
    reply.rtt = int(std::chrono::duration_cast<std::chrono::milliseconds>(rtt).count());
    reply.rttUs = int32_t(std::chrono::duration_cast<std::chrono::microseconds>(rtt).count());
    return reply;
}

std::optional<EchoReply> LinuxEchoHandle::read(const Request &request, Queue queue,
                                               bool *errorPending)
{
    Incoming in;
    for (;;) {
        const ssize_t n = in.receive(fd_, queue == Queue::Errors ? MSG_ERRQUEUE : 0);
        if (n < 0) {
            // A raw IPv6 socket sums each message as it hands it over and
            // reports one that fails as EAGAIN, though more may wait behind it.
            if (raw_ && v6() && errno == EAGAIN) {
                pollfd pfd{fd_, POLLIN, 0};
                if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN))
                    continue;
            }
            // Drained, or a pending error that the error queue reports.
            if (errorPending)
                *errorPending = errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
            return std::nullopt;
        }
        if (const auto found = answerIn(in, size_t(n), queue, request))
            return replyFrom(request, found->address, found->status, receivedAt(in.msg));
    }
}

// A ping socket gets only echo replies whose identifier is its port, already
// checksummed by the kernel, and ICMP errors only through its error queue
// (IP_RECVERR), where the sender of a message is the address the request went
// to. A raw socket sees every ICMP packet of the host: other programs' replies,
// our own requests on loopback, and whatever junk arrives.
std::optional<LinuxEchoHandle::Found> LinuxEchoHandle::answerIn(const Incoming &in, size_t length,
                                                                Queue queue,
                                                                const Request &request) const
{
    if (v6()) {
        const auto answer
            = queue == Queue::Errors
                  ? errorQueueAnswer6(in.data, length, in.fromBytes(), in.msg.msg_namelen,
                                      in.control, in.msg.msg_controllen, key6(request))
                  : rawAnswer6(in.data, length, in.fromBytes(), in.msg.msg_namelen, key6(request));
        if (!answer)
            return std::nullopt;
        return Found{addressOf(*answer), answer->status};
    }
    const uint32_t sender = numberFromInAddr(in.from.v4.sin_addr);
    std::optional<EchoAnswer> answer;
    if (queue == Queue::Errors)
        answer = errorQueueAnswer(in.data, length, sender, in.control, in.msg.msg_controllen,
                                  key(request));
    else if (raw_)
        answer = rawAnswer(in.data, length, key(request));
    else if (length >= kIcmpHeaderSize && in.data[0] == kEchoReply
             && readU16(in.data + 6) == request.seq)
        answer = EchoAnswer{sender, echo_status::Success};
    if (!answer)
        return std::nullopt;
    return Found{addressFromNumber(answer->address), answer->status};
}

void LinuxEchoHandle::dropOldErrors()
{
    Incoming in;
    while (in.receive(fd_, MSG_ERRQUEUE) >= 0) {}
}

/* Every socket stamps what it takes in, for the round trip of answers read late. */
void stampArrivals(int fd)
{
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

uint16_t nextRawIdentifier()
{
    static std::atomic<uint16_t> next{uint16_t(::getpid() * 31)};
    return htons(next.fetch_add(1));
}

/* A socket of `type` (SOCK_DGRAM: a ping socket) for ICMP or ICMPv6. */
int echoSocket(IpFamily family, int type)
{
    if (family == IpFamily::V6)
        return ::socket(AF_INET6, type | SOCK_CLOEXEC, IPPROTO_ICMPV6);
    return ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
}

std::unique_ptr<EchoHandle> openPingSocket(IpFamily family)
{
    const bool v6 = family == IpFamily::V6;
    const int fd = echoSocket(family, SOCK_DGRAM);
    if (fd < 0)
        return nullptr;
    const int on = 1;
    SocketAddress local{};
    local.any.sa_family = v6 ? AF_INET6 : AF_INET;
    socklen_t localLength = v6 ? sizeof local.v6 : sizeof local.v4;
    // Binding to port 0 makes the kernel pick the identifier now, so it can be read back.
    if (::setsockopt(fd, v6 ? int(IPPROTO_IPV6) : int(IPPROTO_IP), v6 ? IPV6_RECVERR : IP_RECVERR,
                     &on, sizeof on)
            != 0
        || ::bind(fd, &local.any, localLength) != 0
        || ::getsockname(fd, &local.any, &localLength) != 0) {
        ::close(fd);
        return nullptr;
    }
    stampArrivals(fd);
    return std::make_unique<LinuxEchoHandle>(fd, family, false,
                                             v6 ? local.v6.sin6_port : local.v4.sin_port);
}

std::unique_ptr<EchoHandle> openRawSocket(IpFamily family)
{
    const bool v6 = family == IpFamily::V6;
    const int fd = echoSocket(family, SOCK_RAW);
    if (fd < 0)
        return nullptr;
    // Keep our own requests (seen on loopback) and other chatter out of the queue.
    if (v6) {
        icmp6_filter filter;
        ICMP6_FILTER_SETBLOCKALL(&filter);
        for (const uint8_t type : {kEcho6Reply, kIcmp6DestUnreachable, kIcmp6PacketTooBig,
                                   kIcmp6TimeExceeded, kIcmp6ParameterProblem})
            ICMP6_FILTER_SETPASS(type, &filter);
        ::setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
    } else {
        icmp_filter filter{};
        filter.data
            = ~uint32_t((1u << kEchoReply) | (1u << kDestUnreachable) | (1u << kSourceQuench)
                        | (1u << kTimeExceeded) | (1u << kParameterProblem));
        ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    }
    stampArrivals(fd);
    return std::make_unique<LinuxEchoHandle>(fd, family, true, nextRawIdentifier());
}

} // namespace

std::optional<EchoAnswer> rawAnswer(const uint8_t *packet, size_t length, const EchoRequestKey &key)
{
    if (length < kMinIpHeaderSize || packet[0] >> 4 != 4)
        return std::nullopt;
    const size_t ipHeader = size_t(packet[0] & 0x0f) * 4;
    if (ipHeader < kMinIpHeaderSize || length < ipHeader + kIcmpHeaderSize
        || packet[9] != IPPROTO_ICMP)
        return std::nullopt;
    const uint8_t *icmp = packet + ipHeader;
    const size_t icmpLength = length - ipHeader;
    if (internetChecksum(icmp, icmpLength) != 0)
        return std::nullopt;
    const uint32_t source = numberFromBytes(packet + 12);

    if (icmp[0] == kEchoReply) {
        if (readU16(icmp + 4) == key.id && readU16(icmp + 6) == key.seq)
            return EchoAnswer{source, echo_status::Success};
        return std::nullopt;
    }
    const auto status = statusForIcmpError(icmp[0], icmp[1]);
    if (!status)
        return std::nullopt;
    // The error quotes our request: its IP header, then at least 8 bytes of it.
    const uint8_t *quoted = icmp + kIcmpHeaderSize;
    const size_t quotedLength = icmpLength - kIcmpHeaderSize;
    if (quotedLength < kMinIpHeaderSize || quoted[0] >> 4 != 4)
        return std::nullopt;
    const size_t quotedHeader = size_t(quoted[0] & 0x0f) * 4;
    if (quotedHeader < kMinIpHeaderSize || quotedLength < quotedHeader + kIcmpHeaderSize
        || quoted[9] != IPPROTO_ICMP || numberFromBytes(quoted + 16) != key.destination
        || !quotesRequest(quoted + quotedHeader, kEchoRequest, key.id, key.seq))
        return std::nullopt;
    return EchoAnswer{source, *status};
}

// The data of an error-queue message is the echo header we sent; the ancillary
// record holds the ICMP type and code, followed by the offender, the router that
// answered.
std::optional<EchoAnswer> errorQueueAnswer(const uint8_t *data, size_t length, uint32_t original,
                                           const uint8_t *control, size_t controlLength,
                                           const EchoRequestKey &key)
{
    if (length < kIcmpHeaderSize || !quotesRequest(data, kEchoRequest, key.id, key.seq)
        || original != key.destination)
        return std::nullopt;
    return answerInErrorRecords<EchoAnswer>(
        control, controlLength, IPPROTO_IP, IP_RECVERR, sizeof(sockaddr_in),
        [](const sock_extended_err &err,
           const uint8_t *offenderBytes) -> std::optional<EchoAnswer> {
            if (err.ee_origin != SO_EE_ORIGIN_ICMP)
                return std::nullopt;
            const auto status = statusForIcmpError(err.ee_type, err.ee_code);
            if (!status)
                return std::nullopt;
            sockaddr_in offender;
            std::memcpy(&offender, offenderBytes, sizeof offender);
            return EchoAnswer{numberFromInAddr(offender.sin_addr), *status};
        });
}

std::optional<Echo6Answer> rawAnswer6(const uint8_t *message, size_t length, const uint8_t *from,
                                      size_t fromLength, const Echo6RequestKey &key)
{
    const auto sender = ipv6SocketAddress(from, fromLength);
    if (!message || length < kIcmpHeaderSize || !sender)
        return std::nullopt;
    const Echo6Answer answer{bytesOf(sender->sin6_addr), sender->sin6_scope_id,
                             echo_status::Success};

    if (message[0] == kEcho6Reply) {
        // Only a multicast destination (ff00::/8) is answered by other addresses.
        const bool fromDestination
            = answer.address == key.destination || key.destination[0] == 0xff;
        if (fromDestination && readU16(message + 4) == key.id && readU16(message + 6) == key.seq)
            return answer;
        return std::nullopt;
    }
    const auto status = statusForIcmp6Error(message[0], message[1]);
    if (!status)
        return std::nullopt;
    // The error quotes our request: its IPv6 header, which sends it straight to
    // ICMPv6 (we add no extension headers), then our echo header.
    const uint8_t *quoted = message + kIcmpHeaderSize;
    const size_t quotedLength = length - kIcmpHeaderSize;
    if (quotedLength < kIpv6HeaderSize + kIcmpHeaderSize || quoted[0] >> 4 != 6
        || quoted[6] != IPPROTO_ICMPV6
        || !std::equal(key.destination.begin(), key.destination.end(), quoted + 24)
        || !quotesRequest(quoted + kIpv6HeaderSize, kEcho6Request, key.id, key.seq))
        return std::nullopt;
    return Echo6Answer{answer.address, answer.scopeId, *status};
}

std::optional<Echo6Answer> errorQueueAnswer6(const uint8_t *data, size_t length,
                                             const uint8_t *from, size_t fromLength,
                                             const uint8_t *control, size_t controlLength,
                                             const Echo6RequestKey &key)
{
    const auto original = ipv6SocketAddress(from, fromLength);
    if (!data || length < kIcmpHeaderSize || !original
        || bytesOf(original->sin6_addr) != key.destination
        || !quotesRequest(data, kEcho6Request, key.id, key.seq))
        return std::nullopt;
    return answerInErrorRecords<Echo6Answer>(
        control, controlLength, IPPROTO_IPV6, IPV6_RECVERR, sizeof(sockaddr_in6),
        [](const sock_extended_err &err,
           const uint8_t *offenderBytes) -> std::optional<Echo6Answer> {
            if (err.ee_origin != SO_EE_ORIGIN_ICMP6)
                return std::nullopt;
            const auto status = statusForIcmp6Error(err.ee_type, err.ee_code);
            const auto offender = ipv6SocketAddress(offenderBytes, sizeof(sockaddr_in6));
            if (!status || !offender)
                return std::nullopt;
            return Echo6Answer{bytesOf(offender->sin6_addr), offender->sin6_scope_id, *status};
        });
}

uint16_t internetChecksum(const uint8_t *data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += uint32_t(data[i]) << 8 | data[i + 1];
    if (length % 2)
        sum += uint32_t(data[length - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

/* Status (echo_status numbering) of an ICMP error that answers our echo; nullopt
 * for messages that are no answer, such as redirects, which are passed over.
 *   Destination unreachable, by code:
 *     0 net, 6 net unknown, 9 net prohibited, 11 net for TOS  -> net unreachable
 *     2 protocol -> protocol unreachable;  3 port -> port unreachable
 *     4 fragmentation needed -> packet too big;  5 source route failed -> bad route
 *     1 host, 7 host unknown, 8 source isolated, 10 host prohibited, 12 host for
 *     TOS, 13 communication prohibited, 14 precedence violation, 15 precedence
 *     cut-off, and any unknown code -> host unreachable (the destination is what
 *     could not be reached)
 *   Time exceeded: code 0 -> expired in transit; 1 and others -> in reassembly.
 *   Parameter problem and source quench -> their own statuses. */
std::optional<int> statusForIcmpError(int type, int code)
{
    using namespace echo_status;
    switch (type) {
    case kDestUnreachable:
        switch (code) {
        case 0:
        case 6:
        case 9:
        case 11:
            return DestNetUnreachable;
        case 2:
            return DestProtUnreachable;
        case 3:
            return DestPortUnreachable;
        case 4:
            return PacketTooBig;
        case 5:
            return BadRoute;
        default:
            return DestHostUnreachable;
        }
    case kTimeExceeded:
        return code == 0 ? TtlExpiredTransit : TtlExpiredReassem;
    case kParameterProblem:
        return ParamProblem;
    case kSourceQuench:
        return SourceQuench;
    default:
        return std::nullopt;
    }
}

/* The ICMPv6 errors (RFC 4443) by the ICMP status of the same meaning; nullopt
 * for informational messages (type 128 and up) and unknown errors.
 *   Destination unreachable, by code:
 *     0 no route, 6 reject route -> net unreachable;  4 port -> port unreachable
 *     1 administratively prohibited, 2 beyond the source's scope, 3 address
 *     unreachable, 5 source address failed policy, and any unknown code -> host
 *     unreachable
 *   Packet too big -> packet too big.
 *   Time exceeded: code 0 -> hop limit expired in transit; 1 and others -> in
 *   reassembly.  Parameter problem -> parameter problem. */
std::optional<int> statusForIcmp6Error(int type, int code)
{
    using namespace echo_status;
    switch (type) {
    case kIcmp6DestUnreachable:
        switch (code) {
        case 0:
        case 6:
            return DestNetUnreachable;
        case 4:
            return DestPortUnreachable;
        default:
            return DestHostUnreachable;
        }
    case kIcmp6PacketTooBig:
        return PacketTooBig;
    case kIcmp6TimeExceeded:
        return code == 0 ? TtlExpiredTransit : TtlExpiredReassem;
    case kIcmp6ParameterProblem:
        return ParamProblem;
    default:
        return std::nullopt;
    }
}

// Open sockets whose handles were closed, shared with the handles so that a
// handle closed after the service is gone still finds it.
struct LinuxEchoService::Idle {
    struct Entry {
        std::unique_ptr<EchoHandle> handle;
        SocketKind kind;
        IpFamily family;
    };
    std::mutex mutex;
    std::vector<Entry> entries;
};

namespace {

/* Hands its socket back to the idle list when closed, or closes it when the list is full. */
class ReusedHandle : public EchoHandle {
public:
    ReusedHandle(std::unique_ptr<EchoHandle> inner,
                 std::function<void(std::unique_ptr<EchoHandle>)> giveBack)
        : inner_(std::move(inner)), giveBack_(std::move(giveBack))
    {}
    ~ReusedHandle() override { giveBack_(std::move(inner_)); }
    EchoReply send(const QHostAddress &destination, int ttl, int timeoutMs) override
    {
        return inner_->send(destination, ttl, timeoutMs);
    }
    void sendNoWait(const QHostAddress &destination, int ttl, int timeoutMs) override
    {
        inner_->sendNoWait(destination, ttl, timeoutMs);
    }
    std::optional<EchoReply> poll() override { return inner_->poll(); }

private:
    std::unique_ptr<EchoHandle> inner_;
    std::function<void(std::unique_ptr<EchoHandle>)> giveBack_;
};

} // namespace

LinuxEchoService::LinuxEchoService(int timeoutMs, SocketKind kind)
    : timeoutMs_(timeoutMs), kind_(kind), idle_(std::make_shared<Idle>())
{}

LinuxEchoService::~LinuxEchoService() = default;

std::unique_ptr<EchoHandle> LinuxEchoService::open(IpFamily family)
{
    std::unique_ptr<EchoHandle> handle;
    SocketKind got = SocketKind::Any;
    {
        std::lock_guard lock(idle_->mutex);
        auto &entries = idle_->entries;
        // Ping sockets first, as for new ones.
        for (const SocketKind wanted : {SocketKind::Ping, SocketKind::Raw}) {
            if (handle || (kind_ != SocketKind::Any && kind_ != wanted))
                continue;
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->kind == wanted && it->family == family) {
                    handle = std::move(it->handle);
                    got = wanted;
                    entries.erase(it);
                    break;
                }
        }
    }
    if (!handle && kind_ != SocketKind::Raw)
        if ((handle = openPingSocket(family)))
            got = SocketKind::Ping;
    if (!handle && kind_ != SocketKind::Ping)
        if ((handle = openRawSocket(family)))
            got = SocketKind::Raw;
    if (!handle)
        return nullptr;
    lastKind_ = got;
    std::weak_ptr<Idle> idle = idle_;
    return std::make_unique<ReusedHandle>(
        std::move(handle), [idle, got, family](std::unique_ptr<EchoHandle> h) {
            if (const auto list = idle.lock()) {
                std::lock_guard lock(list->mutex);
                if (int(list->entries.size()) < kIdleSockets)
                    list->entries.push_back({std::move(h), got, family});
            }
            // Otherwise the socket closes here, with `h`.
        });
}

} // namespace quovex::platform
