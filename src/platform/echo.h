#pragma once

#include "platform/ip_family.h"

#include <QHostAddress>
#include <cstdint>
#include <memory>
#include <optional>

namespace quovex::platform {

/** Status values of an echo, numbered as the Windows ICMP helper numbers them so
 *  that logs and messages read the same everywhere. */
namespace echo_status {
constexpr int Success = 0;
constexpr int DestNetUnreachable = 11002;
constexpr int DestHostUnreachable = 11003;
constexpr int DestProtUnreachable = 11004;
constexpr int DestPortUnreachable = 11005;
constexpr int NoResources = 11006;
constexpr int BadOption = 11007;
constexpr int HardwareError = 11008;
constexpr int PacketTooBig = 11009;
constexpr int ReqTimedOut = 11010;
constexpr int BadReq = 11011;
constexpr int BadRoute = 11012;
constexpr int TtlExpiredTransit = 11013;
constexpr int TtlExpiredReassem = 11014;
constexpr int ParamProblem = 11015;
constexpr int SourceQuench = 11016;
constexpr int BadDestination = 11018;
constexpr int GeneralFailure = 11050;
} // namespace echo_status

/** One reply record as an echo delivers it. */
struct EchoReply {
    bool replied = false; ///< a reply (answer or ICMP error) arrived in time
    QHostAddress address; ///< who answered; a router's, for an ICMP error
    int status = echo_status::ReqTimedOut;
    int rtt = 0; ///< whole milliseconds, truncated
    int32_t rttUs = -1; ///< microseconds, truncated, where the echo measures them; else -1
};

/** An open echo socket. One request at a time; close by destroying it. */
class EchoHandle {
public:
    virtual ~EchoHandle() = default;
    /** Sends one echo request without payload to `destination`, of the family
     *  the handle was opened for, and waits at most `timeoutMs` for its answer.
     *  `ttl` (the hop limit, for IPv6) < 0 keeps the system's default; ttl 0
     *  sends nothing and gets no reply. An address of the other family, or none,
     *  gets BadDestination without a reply. */
    virtual EchoReply send(const QHostAddress &destination, int ttl, int timeoutMs) = 0;

    /** Sends like send() without waiting for the answer; poll() then tells
     *  whether it is in. This default runs send() here, for handles that can
     *  only wait. */
    virtual void sendNoWait(const QHostAddress &destination, int ttl, int timeoutMs)
    {
        noWaitReply_ = send(destination, ttl, timeoutMs);
    }
    /** The reply to the last sendNoWait(), once it has arrived or its time-out
     *  has passed (then with ReqTimedOut); nullopt while it may still come, and
     *  after the reply has been taken. Never blocks. */
    virtual std::optional<EchoReply> poll()
    {
        std::optional<EchoReply> reply;
        reply.swap(noWaitReply_);
        return reply;
    }

private:
    std::optional<EchoReply> noWaitReply_;
};

/** Opens echo handles. */
class EchoService {
public:
    virtual ~EchoService() = default;
    /** A handle that sends to addresses of `family`; nullptr when no echo
     *  socket of that family can be opened (no rights, no ICMP, IPv6 switched
     *  off). */
    virtual std::unique_ptr<EchoHandle> open(IpFamily family) = 0;
    /** Time-out of every echo in milliseconds (5000 unless a test shortens it). */
    virtual int timeoutMs() const { return 5000; }
    /** True when its handles' sendNoWait() returns at once, so that the
     *  interface thread may send and look for answers itself. */
    virtual bool sendsWithoutWaiting() const { return false; }
};

} // namespace quovex::platform
