#pragma once

#include "platform/echo.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace quovex::platform {

/** Status of an ICMP error (type, code) that answers an echo, in echo_status
 *  numbering; nullopt for ICMP messages that are no answer to an echo. */
std::optional<int> statusForIcmpError(int type, int code);

/** The same for an ICMPv6 error: where an ICMPv6 error means what an ICMP one
 *  means, it has the same status. */
std::optional<int> statusForIcmp6Error(int type, int code);

/** The Internet checksum (RFC 1071) of `length` bytes as a number; written
 *  into a header with htons. Over data that holds its checksum it is 0. */
uint16_t internetChecksum(const uint8_t *data, size_t length);

/** What identifies the answer to one request: identifier and sequence number
 *  as they stand in the packet (network order) and the address it went to. */
struct EchoRequestKey {
    uint16_t id = 0;
    uint16_t seq = 0;
    uint32_t destination = 0; ///< first octet in the lowest byte
};

/** Who answered a request, and how (echo_status numbering). */
struct EchoAnswer {
    uint32_t address = 0;
    int status = echo_status::Success;
};

/** One datagram of a raw ICMP socket (IPv4 header, then ICMP) read as the answer
 *  to `key`: an echo reply with its identifier and sequence, or an ICMP error
 *  that quotes the request. nullopt for anything else, malformed input included. */
std::optional<EchoAnswer> rawAnswer(const uint8_t *packet, size_t length,
                                    const EchoRequestKey &key);

/** One message of a ping socket's error queue (IP_RECVERR) read as the answer to
 *  `key`: `data` is the quoted echo header, `original` the address the request
 *  went to, `control` the ancillary data (any alignment). nullopt for
 *  anything else, malformed or truncated control data included. */
std::optional<EchoAnswer> errorQueueAnswer(const uint8_t *data, size_t length, uint32_t original,
                                           const uint8_t *control, size_t controlLength,
                                           const EchoRequestKey &key);

/** An IPv6 address: its 16 bytes in network order. */
using Ipv6Bytes = std::array<uint8_t, 16>;

/** What identifies the answer to one ICMPv6 request, as EchoRequestKey does for ICMP. */
struct Echo6RequestKey {
    uint16_t id = 0;
    uint16_t seq = 0;
    Ipv6Bytes destination{};
};

/** Who answered an ICMPv6 request, and how (echo_status numbering). */
struct Echo6Answer {
    Ipv6Bytes address{};
    uint32_t scopeId = 0; ///< the interface a link-local address is on; else 0
    int status = echo_status::Success;
};

/** One message of an ICMPv6 socket read as the answer to `key`. Raw and ping
 *  sockets alike hand over the ICMPv6 message alone, its checksum checked by the
 *  kernel; `from` (`fromLength` bytes) is the sender's socket address (msg_name).
 *  An echo reply answers with its identifier and sequence, when it comes from
 *  the destination (from anyone, for a multicast destination); an ICMPv6 error
 *  when it quotes the request: the IPv6 header to the destination, then the echo
 *  header. nullopt for anything else, malformed input included. */
std::optional<Echo6Answer> rawAnswer6(const uint8_t *message, size_t length, const uint8_t *from,
                                      size_t fromLength, const Echo6RequestKey &key);

/** One message of a ping socket's error queue (IPV6_RECVERR) read as the answer
 *  to `key`, like errorQueueAnswer: `data` is the quoted echo header, `from` the
 *  socket address the request went to (msg_name), `control` the ancillary data
 *  (any alignment), whose record names the router that answered. */
std::optional<Echo6Answer> errorQueueAnswer6(const uint8_t *data, size_t length,
                                             const uint8_t *from, size_t fromLength,
                                             const uint8_t *control, size_t controlLength,
                                             const Echo6RequestKey &key);

/** ICMP and ICMPv6 echo over Linux sockets. open() prefers an unprivileged ping
 *  socket (allowed by net.ipv4.ping_group_range, for both families) and falls
 *  back to a raw socket (root or CAP_NET_RAW). Both kinds deliver the same
 *  replies and statuses. */
class LinuxEchoService : public EchoService {
public:
    enum class SocketKind { Any, Ping, Raw };

    /** `kind` restricts open() to one socket kind; tests use it to compare them. */
    explicit LinuxEchoService(int timeoutMs = 5000, SocketKind kind = SocketKind::Any);
    ~LinuxEchoService() override;

    /** Closed handles keep their socket open for the next open() of their
     *  family, up to this many, instead of one new socket per echo. Identifier and sequence
     *  numbers go on, so a late answer to an earlier request is never taken
     *  for the answer to a later one. */
    static constexpr int kIdleSockets = 4;

    std::unique_ptr<EchoHandle> open(IpFamily family) override;
    int timeoutMs() const override { return timeoutMs_; }
    bool sendsWithoutWaiting() const override { return true; }

    /** Kind of the socket the last successful open() got (Any before that). */
    SocketKind lastKind() const { return lastKind_.load(); }

private:
    struct Idle;
    int timeoutMs_;
    SocketKind kind_;
    std::atomic<SocketKind> lastKind_{SocketKind::Any};
    std::shared_ptr<Idle> idle_;
};

} // namespace quovex::platform
