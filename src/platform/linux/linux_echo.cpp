#include "platform/linux/linux_echo.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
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
constexpr size_t kIcmpHeaderSize = 8;
constexpr size_t kMinIpHeaderSize = 20;
constexpr size_t kControlSize = 512; // a receive time stamp and an error record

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

/* True when an echo header is the request `key` stands for. */
bool quotesRequest(const uint8_t *echoHeader, const EchoRequestKey &key)
{
    return echoHeader[0] == kEchoRequest && readU16(echoHeader + 4) == key.id
           && readU16(echoHeader + 6) == key.seq;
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

class LinuxEchoHandle : public EchoHandle {
public:
    LinuxEchoHandle(int fd, bool raw, uint16_t id) : fd_(fd), raw_(raw), id_(id) {}
    ~LinuxEchoHandle() override { ::close(fd_); }
    LinuxEchoHandle(const LinuxEchoHandle &) = delete;
    LinuxEchoHandle &operator=(const LinuxEchoHandle &) = delete;

    EchoReply send(const QHostAddress &destination, int ttl, int timeoutMs) override;
    void sendNoWait(const QHostAddress &destination, int ttl, int timeoutMs) override;
    std::optional<EchoReply> poll() override;

private:
    struct Request {
        uint32_t destination;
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

    Sent sendRequest(const QHostAddress &destination, int ttl, int timeoutMs);
    /** Reads what has arrived, without waiting, until the answer to `request` is found. */
    std::optional<EchoReply> readAnswer(const Request &request);
    EchoReply replyFrom(const Request &request, uint32_t address, int status,
                        std::optional<timespec> arrived) const;
    std::optional<EchoReply> readRaw(const Request &request);
    std::optional<EchoReply> readPing(const Request &request, bool &errorPending);
    std::optional<EchoReply> readPingError(const Request &request);
    void dropOldErrors();
    EchoRequestKey key(const Request &request) const
    {
        return {id_, request.seq, request.destination};
    }

    int fd_;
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
    const uint32_t destination = numberFromAddress(to);
    // 0.0.0.0 would reach this host itself on Linux; it stands for "no address".
    if (destination == 0)
        return {std::nullopt, failed(echo_status::BadDestination)};
    // Time-to-live 0 cannot be sent; nothing would answer it anyway.
    if (ttl == 0 || ttl > 255)
        return {std::nullopt, failed(echo_status::BadOption)};
    const int ttlOption = ttl < 0 ? -1 : ttl; // -1 restores the route's default
    if (ttlOption != ttl_) {
        if (::setsockopt(fd_, IPPROTO_IP, IP_TTL, &ttlOption, sizeof ttlOption) != 0)
            return {std::nullopt, failed(echo_status::BadOption)};
        ttl_ = ttlOption;
    }

    const uint16_t seq = htons(nextSeq_++);
    uint8_t packet[kIcmpHeaderSize] = {kEchoRequest, 0, 0, 0};
    std::memcpy(packet + 4, &id_, 2);
    std::memcpy(packet + 6, &seq, 2);
    const uint16_t sum = htons(internetChecksum(packet, sizeof packet));
    std::memcpy(packet + 2, &sum, 2);

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr = inAddrFromNumber(destination);

    const Request request{destination, seq, SteadyClock::now(), realNow(),
                          std::chrono::milliseconds(std::max(timeoutMs, 0))};
    auto sendOnce = [&] {
        return ::sendto(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&target),
                        sizeof target);
    };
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
        reply = readRaw(request);
    } else {
        // Answers first: most reads find one, and then the error queue is not asked.
        // A pending ICMP error fails the read of answers until the error queue
        // has been read, so the answers are read again after it.
        bool errorPending = false;
        reply = readPing(request, errorPending);
        if (!reply)
            reply = readPingError(request);
        if (!reply && errorPending)
            reply = readPing(request, errorPending);
    }
    // An answer read after its time was up (poll() reads late) came too late.
    if (reply && std::chrono::milliseconds(reply->rtt) >= request.timeout)
        return failed(echo_status::ReqTimedOut);
    return reply;
}

// The round trip runs from sending to the kernel's stamp on the answer, so an
// answer read later still has its own time. Without a stamp, or when the
// system clock was set in between, the time until now bounds it.
EchoReply LinuxEchoHandle::replyFrom(const Request &request, uint32_t address, int status,
                                     std::optional<timespec> arrived) const
{
    EchoReply reply;
    reply.replied = true;
    reply.address = addressFromNumber(address);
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

/* One message's worth of room: its data, its sender and its ancillary data. */
struct Incoming {
    uint8_t data[1500];
    alignas(cmsghdr) uint8_t control[kControlSize];
    sockaddr_in from{};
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
};

// A ping socket gets only echo replies whose identifier is its port, already
// checksummed by the kernel; the sequence tells this request from earlier ones.
std::optional<EchoReply> LinuxEchoHandle::readPing(const Request &request, bool &errorPending)
{
    Incoming in;
    for (;;) {
        const ssize_t n = in.receive(fd_, 0);
        if (n < 0) {
            // Drained, or a pending error that the error queue reports.
            errorPending = errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
            return std::nullopt;
        }
        if (size_t(n) < kIcmpHeaderSize || in.data[0] != kEchoReply
            || readU16(in.data + 6) != request.seq)
            continue;
        return replyFrom(request, numberFromInAddr(in.from.sin_addr), echo_status::Success,
                         receivedAt(in.msg));
    }
}

// ICMP errors reach a ping socket only through its error queue (IP_RECVERR);
// the sender of such a message is the address the request went to.
std::optional<EchoReply> LinuxEchoHandle::readPingError(const Request &request)
{
    Incoming in;
    for (;;) {
        const ssize_t n = in.receive(fd_, MSG_ERRQUEUE);
        if (n < 0)
            return std::nullopt;
        if (const auto answer
            = errorQueueAnswer(in.data, size_t(n), numberFromInAddr(in.from.sin_addr), in.control,
                               in.msg.msg_controllen, key(request)))
            return replyFrom(request, answer->address, answer->status, receivedAt(in.msg));
    }
}

void LinuxEchoHandle::dropOldErrors()
{
    Incoming in;
    while (in.receive(fd_, MSG_ERRQUEUE) >= 0) {}
}

// A raw socket sees every ICMP packet of the host: other programs' replies, our
// own requests on loopback, and whatever junk arrives.
std::optional<EchoReply> LinuxEchoHandle::readRaw(const Request &request)
{
    Incoming in;
    for (;;) {
        const ssize_t n = in.receive(fd_, 0);
        if (n < 0)
            return std::nullopt;
        if (const auto answer = rawAnswer(in.data, size_t(n), key(request)))
            return replyFrom(request, answer->address, answer->status, receivedAt(in.msg));
    }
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

std::unique_ptr<EchoHandle> openPingSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0)
        return nullptr;
    const int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    socklen_t localLength = sizeof local;
    // Binding to port 0 makes the kernel pick the identifier now, so it can be read back.
    if (::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0
        || ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLength) != 0) {
        ::close(fd);
        return nullptr;
    }
    stampArrivals(fd);
    return std::make_unique<LinuxEchoHandle>(fd, false, local.sin_port);
}

std::unique_ptr<EchoHandle> openRawSocket()
{
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0)
        return nullptr;
    // Keep our own requests (seen on loopback) and other chatter out of the queue.
    icmp_filter filter{};
    filter.data = ~uint32_t((1u << kEchoReply) | (1u << kDestUnreachable) | (1u << kSourceQuench)
                            | (1u << kTimeExceeded) | (1u << kParameterProblem));
    ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    stampArrivals(fd);
    return std::make_unique<LinuxEchoHandle>(fd, true, nextRawIdentifier());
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
        || !quotesRequest(quoted + quotedHeader, key))
        return std::nullopt;
    return EchoAnswer{source, *status};
}

// The data of an error-queue message is the echo header we sent; the ancillary
// record holds the ICMP type and code, followed by the offender, the router that
// answered. Records are walked by hand with every length checked, since a
// record shorter than the error and its offender must not be read past its end.
std::optional<EchoAnswer> errorQueueAnswer(const uint8_t *data, size_t length, uint32_t original,
                                           const uint8_t *control, size_t controlLength,
                                           const EchoRequestKey &key)
{
    if (length < kIcmpHeaderSize || !quotesRequest(data, key) || original != key.destination)
        return std::nullopt;
    constexpr size_t kNeeded = CMSG_LEN(sizeof(sock_extended_err) + sizeof(sockaddr_in));
    size_t offset = 0;
    while (controlLength - offset >= sizeof(cmsghdr)) {
        cmsghdr header;
        std::memcpy(&header, control + offset, sizeof header);
        if (header.cmsg_len < sizeof(cmsghdr) || header.cmsg_len > controlLength - offset)
            break;
        if (header.cmsg_level == IPPROTO_IP && header.cmsg_type == IP_RECVERR
            && header.cmsg_len >= kNeeded) {
            const uint8_t *payload = control + offset + CMSG_LEN(0);
            sock_extended_err err;
            std::memcpy(&err, payload, sizeof err);
            sockaddr_in offender;
            std::memcpy(&offender, payload + sizeof err, sizeof offender);
            if (err.ee_origin == SO_EE_ORIGIN_ICMP)
                if (const auto status = statusForIcmpError(err.ee_type, err.ee_code))
                    return EchoAnswer{numberFromInAddr(offender.sin_addr), *status};
        }
        const size_t step = CMSG_ALIGN(header.cmsg_len);
        if (step > controlLength - offset)
            break;
        offset += step;
    }
    return std::nullopt;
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

// Open sockets whose handles were closed, shared with the handles so that a
// handle closed after the service is gone still finds it.
struct LinuxEchoService::Idle {
    struct Entry {
        std::unique_ptr<EchoHandle> handle;
        SocketKind kind;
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
    if (family != IpFamily::V4)
        return nullptr;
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
                if (it->kind == wanted) {
                    handle = std::move(it->handle);
                    got = wanted;
                    entries.erase(it);
                    break;
                }
        }
    }
    if (!handle && kind_ != SocketKind::Raw)
        if ((handle = openPingSocket()))
            got = SocketKind::Ping;
    if (!handle && kind_ != SocketKind::Ping)
        if ((handle = openRawSocket()))
            got = SocketKind::Raw;
    if (!handle)
        return nullptr;
    lastKind_ = got;
    std::weak_ptr<Idle> idle = idle_;
    return std::make_unique<ReusedHandle>(std::move(handle),
                                          [idle, got](std::unique_ptr<EchoHandle> h) {
                                              if (const auto list = idle.lock()) {
                                                  std::lock_guard lock(list->mutex);
                                                  if (int(list->entries.size()) < kIdleSockets)
                                                      list->entries.push_back({std::move(h), got});
                                              }
                                              // Otherwise the socket closes here, with `h`.
                                          });
}

} // namespace quovex::platform
