#pragma once

#include "platform/echo.h"
#include "platform/resolver.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quovex::probes {

/** True when `text` is four dot-separated decimal groups, each 0..255 (leading
 *  zeros allowed). Never throws. */
bool isDottedIpv4(const QString &text);

/** Dotted text of an address number whose lowest byte is the first octet. */
QString formatIpv4(uint32_t address);

/** An echo that Icmp::sendPing sent without waiting for its answer. */
class PendingPing {
public:
    explicit PendingPing(std::unique_ptr<platform::EchoHandle> handle) : handle_(std::move(handle))
    {}
    /** What Ping() would have returned, once the answer is in or its time is
     *  up, with `status` (and `rttUs`) set as Ping() sets them; nullopt before.
     *  Never blocks. */
    std::optional<int> poll(int &status, int32_t *rttUs = nullptr);

private:
    std::unique_ptr<platform::EchoHandle> handle_; // none: no echo socket opened
};

/** The echo and name primitives. Stateless apart from the services; safe to use
 *  from several workers at once. Every call but sendPing() blocks: call
 *  them from workers. */
class Icmp {
public:
    Icmp(platform::EchoService &echo, platform::Resolver &resolver);

    /** Shown when the resolver answers a name without any IPv4 address. May be
     *  called on a worker; the receiver hands it to the interface thread. */
    std::function<void(const QString &)> message;

    /** First IPv4 address of a host text; 0 (0.0.0.0) when it cannot be resolved. */
    uint32_t resolveIpv4(const QString &host) const;
    /** Round-trip ms of one echo, or -1. `status` gets the reply's status, and is
     *  left as the caller preset it when no echo socket could be opened. `rttUs`,
     *  when given, gets the answer's round trip in microseconds where the echo
     *  measures it, else -1. */
    int ping(const QString &host, int &status, int32_t *rttUs = nullptr) const;
    /** Sends Ping(host)'s echo and returns at once, when that needs no
     *  blocking: `host` is dotted numbers that the resolver reads without a
     *  lookup, and the echo service sends without waiting. nullopt otherwise;
     *  then Ping() on a worker does it. */
    std::optional<PendingPing> sendPing(const QString &host) const;
    /** True when a reply (answer or ICMP error) arrived; status and rtt from it.
     *  False with both untouched when no echo socket could be opened. */
    bool pingStatusRtt(const QString &host, int &status, int &rtt) const;
    /** One probe with the given time-to-live through an open handle: the address
     *  of whoever answered (first octet lowest byte), or -1. */
    int64_t traceEcho(platform::EchoHandle &handle, const QString &host, int ttl) const;
    /** Reverse lookup of a dotted address read like inet_addr (octal groups
     *  included); empty when the text is no address or nothing is found. */
    QString nameByAddress(const QString &text) const;
    /** Forward lookup: dotted text of the first IPv4 address, "0" when none. */
    QString addressByName(const QString &name) const;

    platform::EchoService &echo() const { return echo_; }

private:
    platform::EchoService &echo_;
    platform::Resolver &resolver_;
};

} // namespace quovex::probes
