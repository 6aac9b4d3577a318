#pragma once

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
    uint32_t address = 0; ///< who answered; first octet in the lowest byte
    int status = echo_status::ReqTimedOut;
    int rtt = 0; ///< whole milliseconds, truncated
    int32_t rttUs = -1; ///< microseconds, truncated, where the echo measures them; else -1
};

/** An open echo socket. One request at a time; close by destroying it. */
class EchoHandle {
public:
    virtual ~EchoHandle() = default;
    /** Sends one echo request without payload to `destination` (first octet in the
     *  lowest byte) and waits at most `timeoutMs` for its answer. `ttl` < 0 keeps
     *  the system's default time-to-live; ttl 0 sends nothing and gets no reply. */
    virtual EchoReply send(uint32_t destination, int ttl, int timeoutMs) = 0;

    /** Sends like send() without waiting for the answer; nachsehen() then tells
     *  whether it is in. This default runs send() here, for handles that can
     *  only wait. */
    virtual void sendNoWait(uint32_t destination, int ttl, int timeoutMs)
    {
        noWaitReply_ = send(destination, ttl, timeoutMs);
    }
    /** The reply to the last abschicken(), once it has arrived or its time-out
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
    /** nullptr when no echo socket can be opened (no rights, no ICMP). */
    virtual std::unique_ptr<EchoHandle> open() = 0;
    /** Time-out of every echo in milliseconds (5000 unless a test shortens it). */
    virtual int timeoutMs() const { return 5000; }
    /** True when its handles' abschicken() returns at once, so that the
     *  interface thread may send and look for answers itself. */
    virtual bool sendsWithoutWaiting() const { return false; }
};

} // namespace quovex::platform
