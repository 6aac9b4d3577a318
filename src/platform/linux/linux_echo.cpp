#include "platform/linux/linux_echo.h"

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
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
    const uint8_t bytes[4] = {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16),
                              uint8_t(number >> 24)};
    in_addr address{};
    std::memcpy(&address.s_addr, bytes, 4);
    return address;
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
    case ENETUNREACH: return DestNetUnreachable;
    case EHOSTUNREACH: return DestHostUnreachable;
    case EACCES: case EADDRNOTAVAIL: case EINVAL: return BadDestination;
    case EMSGSIZE: return PacketTooBig;
    case ENOBUFS: case ENOMEM: return NoResources;
    default: return GeneralFailure;
    }
}

/* True when an echo header is the request `key` stands for. */
bool quotesRequest(const uint8_t *echoHeader, const EchoRequestKey &key)
{
    return echoHeader[0] == kEchoRequest && readU16(echoHeader + 4) == key.id
        && readU16(echoHeader + 6) == key.seq;
}

class LinuxEchoHandle : public EchoHandle {
public:
    LinuxEchoHandle(int fd, bool raw, uint16_t id) : fd_(fd), raw_(raw), id_(id) {}
    ~LinuxEchoHandle() override { ::close(fd_); }
    LinuxEchoHandle(const LinuxEchoHandle &) = delete;
    LinuxEchoHandle &operator=(const LinuxEchoHandle &) = delete;

    EchoReply send(uint32_t destination, int ttl, int timeoutMs) override;

private:
    struct Request {
        uint32_t destination;
        uint16_t seq; // network order, like id_
        SteadyClock::time_point sentAt;
    };

    EchoReply replyFrom(const Request &request, uint32_t address, int status) const;
    std::optional<EchoReply> readRaw(const Request &request);
    std::optional<EchoReply> readPing(const Request &request);
    std::optional<EchoReply> readPingError(const Request &request);
    EchoRequestKey key(const Request &request) const { return {id_, request.seq, request.destination}; }

    int fd_;
    bool raw_;
    uint16_t id_; // network order; on a ping socket the kernel's, i.e. the local port
    uint16_t nextSeq_ = 1;
};

EchoReply failed(int status)
{
    EchoReply reply;
    reply.status = status;
    return reply;
}

EchoReply LinuxEchoHandle::send(uint32_t destination, int ttl, int timeoutMs)
{
    // 0.0.0.0 would reach this host itself on Linux; it stands for "no address".
    if (destination == 0)
        return failed(echo_status::BadDestination);
    // Time-to-live 0 cannot be sent; nothing would answer it anyway.
    if (ttl == 0 || ttl > 255)
        return failed(echo_status::BadOption);
    const int ttlOption = ttl < 0 ? -1 : ttl; // -1 restores the route's default
    if (::setsockopt(fd_, IPPROTO_IP, IP_TTL, &ttlOption, sizeof ttlOption) != 0)
        return failed(echo_status::BadOption);

    const uint16_t seq = htons(nextSeq_++);
    uint8_t packet[kIcmpHeaderSize] = {kEchoRequest, 0, 0, 0};
    std::memcpy(packet + 4, &id_, 2);
    std::memcpy(packet + 6, &seq, 2);
    const uint16_t sum = htons(internetChecksum(packet, sizeof packet));
    std::memcpy(packet + 2, &sum, 2);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = inAddrFromNumber(destination);

    const Request request{destination, seq, SteadyClock::now()};
    if (::sendto(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&to), sizeof to) < 0)
        return failed(statusForSendErrno(errno));

    const auto deadline = request.sentAt + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0)
            return failed(echo_status::ReqTimedOut);
        pollfd pfd{fd_, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, int(left.count()));
        if (ready < 0 && errno != EINTR)
            return failed(echo_status::GeneralFailure);
        if (ready <= 0)
            continue;
        if (!raw_ && (pfd.revents & POLLERR))
            if (auto reply = readPingError(request))
                return *reply;
        if (pfd.revents & POLLIN)
            if (auto reply = raw_ ? readRaw(request) : readPing(request))
                return *reply;
    }
}

EchoReply LinuxEchoHandle::replyFrom(const Request &request, uint32_t address, int status) const
{
    EchoReply reply;
    reply.replied = true;
    reply.address = address;
    reply.status = status;
    reply.rtt = int(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now()
                                                                          - request.sentAt)
                        .count());
    return reply;
}

// A ping socket gets only echo replies whose identifier is its port, already
// checksummed by the kernel; the sequence tells this request from earlier ones.
std::optional<EchoReply> LinuxEchoHandle::readPing(const Request &request)
{
    uint8_t buffer[1500];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (n < 0)
            return std::nullopt; // drained, or a pending error that the error queue reports
        if (size_t(n) < kIcmpHeaderSize || buffer[0] != kEchoReply
            || readU16(buffer + 6) != request.seq)
            continue;
        return replyFrom(request, numberFromInAddr(from.sin_addr), echo_status::Success);
    }
}

// ICMP errors reach a ping socket only through its error queue (IP_RECVERR).
std::optional<EchoReply> LinuxEchoHandle::readPingError(const Request &request)
{
    for (;;) {
        uint8_t data[576];
        alignas(cmsghdr) uint8_t control[512];
        sockaddr_in original{};
        iovec iov{data, sizeof data};
        msghdr msg{};
        msg.msg_name = &original;
        msg.msg_namelen = sizeof original;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(fd_, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
        if (n < 0)
            return std::nullopt;
        if (const auto answer = errorQueueAnswer(data, size_t(n), numberFromInAddr(original.sin_addr),
                                                 control, msg.msg_controllen, key(request)))
            return replyFrom(request, answer->address, answer->status);
    }
}

// A raw socket sees every ICMP packet of the host: other programs' replies, our
// own requests on loopback, and whatever junk arrives.
std::optional<EchoReply> LinuxEchoHandle::readRaw(const Request &request)
{
    uint8_t buffer[1500];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0)
            return std::nullopt;
        if (const auto answer = rawAnswer(buffer, size_t(n), key(request)))
            return replyFrom(request, answer->address, answer->status);
    }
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
        case 0: case 6: case 9: case 11: return DestNetUnreachable;
        case 2: return DestProtUnreachable;
        case 3: return DestPortUnreachable;
        case 4: return PacketTooBig;
        case 5: return BadRoute;
        default: return DestHostUnreachable;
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
    ReusedHandle(std::unique_ptr<EchoHandle> inner, std::function<void(std::unique_ptr<EchoHandle>)> giveBack)
        : inner_(std::move(inner)), giveBack_(std::move(giveBack))
    {
    }
    ~ReusedHandle() override { giveBack_(std::move(inner_)); }
    EchoReply send(uint32_t destination, int ttl, int timeoutMs) override
    {
        return inner_->send(destination, ttl, timeoutMs);
    }

private:
    std::unique_ptr<EchoHandle> inner_;
    std::function<void(std::unique_ptr<EchoHandle>)> giveBack_;
};

} // namespace

LinuxEchoService::LinuxEchoService(int timeoutMs, SocketKind kind)
    : timeoutMs_(timeoutMs), kind_(kind), idle_(std::make_shared<Idle>())
{
}

LinuxEchoService::~LinuxEchoService() = default;

std::unique_ptr<EchoHandle> LinuxEchoService::open()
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
    return std::make_unique<ReusedHandle>(std::move(handle), [idle, got](std::unique_ptr<EchoHandle> h) {
        if (const auto list = idle.lock()) {
            std::lock_guard lock(list->mutex);
            if (int(list->entries.size()) < kIdleSockets)
                list->entries.push_back({std::move(h), got});
        }
        // Otherwise the socket closes here, with `h`.
    });
}

} // namespace quovex::platform
