#pragma once

#include "platform/echo.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace quovex::platform {

/** ICMP echo over Linux sockets. open() prefers an unprivileged ping socket
 *  (allowed by net.ipv4.ping_group_range) and falls back to a raw socket (root or
 *  CAP_NET_RAW). Both kinds deliver the same replies and statuses. */
/** Status of an ICMP error (type, code) that answers an echo, in echo_status
 *  numbering; nullopt for ICMP messages that are no answer to an echo. */
std::optional<int> statusForIcmpError(int type, int code);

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

class LinuxEchoService : public EchoService {
public:
    enum class SocketKind { Any, Ping, Raw };

    /** `kind` restricts open() to one socket kind; tests use it to compare them. */
    explicit LinuxEchoService(int timeoutMs = 5000, SocketKind kind = SocketKind::Any);
    ~LinuxEchoService() override;

    /** Closed handles keep their socket open for the next open(), up to this
     *  many, instead of one new socket per echo. Identifier and sequence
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
