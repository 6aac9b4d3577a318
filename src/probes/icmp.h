#pragma once

#include "platform/echo.h"
#include "platform/resolver.h"

#include <QHostAddress>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quovex::probes {

/** True when `text` is four dot-separated decimal groups, each 0..255 (leading
 *  zeros allowed). Never throws. */
bool isDottedIpv4(const QString &text);

/** Dotted text of an address number whose lowest byte is the first octet. */
QString formatIpv4(uint32_t address);

/** The address of an IPv6 literal as a user types it: with or without square
 *  brackets, with a zone after '%' for a link-local address (fe80::1%eth0).
 *  nullopt for anything else, dotted IPv4 included. */
std::optional<QHostAddress> ipv6Literal(const QString &text);

/** True for a dotted IPv4 address or an IPv6 literal: text that names an
 *  address without a lookup. */
bool isAddressLiteral(const QString &text);

/** An address as the program shows and stores it: dotted IPv4 (also for an
 *  IPv4-mapped IPv6 address), IPv6 in its compressed form with its zone;
 *  empty for a null address. */
QString formatAddress(const QHostAddress &address);

/** An IPv6 literal in the form formatAddress() gives it (brackets gone,
 *  compressed); any other text as it is. */
QString canonicalAddress(const QString &text);

/** True for an echo status that says the destination could not be reached
 *  at all: no route, host or net unreachable, or no usable address. */
bool meansNoRoute(int status);

/** The addresses an echo tries for a resolved host: the first one, then the
 *  first one of the other family, for when the first family has no route. */
std::vector<QHostAddress> echoCandidates(const std::vector<QHostAddress> &resolved);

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

    /** Shown when the resolver answers a name without any address. May be
     *  called on a worker; the receiver hands it to the interface thread. */
    std::function<void(const QString &)> message;

    /** The addresses of a host text in the order the system prefers; an IPv6
     *  literal is read without the resolver. Empty when it cannot be resolved. */
    std::vector<QHostAddress> resolve(const QString &host) const;
    /** Round-trip ms of one echo, or -1. `status` gets the reply's status, and is
     *  left as the caller preset it when no echo socket could be opened. `rttUs`,
     *  when given, gets the answer's round trip in microseconds where the echo
     *  measures it, else -1. A host with addresses of both families is echoed
     *  at the other family's first address when the first one has no route;
     *  `address`, when given, gets the address echoed ("0" when none). */
    int ping(const QString &host, int &status, int32_t *rttUs = nullptr,
             QString *address = nullptr) const;
    /** Sends ping(host)'s echo and returns at once, when that needs no
     *  blocking: `host` is an address literal that needs no lookup, and the
     *  echo service sends without waiting. nullopt otherwise; then ping() on a
     *  worker does it. */
    std::optional<PendingPing> sendPing(const QString &host) const;
    /** True when a reply (answer or ICMP error) arrived; status and rtt from it.
     *  False with both untouched when no echo socket could be opened. Tries the
     *  families as ping() does; `address` as there. */
    bool pingStatusRtt(const QString &host, int &status, int &rtt,
                       QString *address = nullptr) const;
    /** One probe with the given time-to-live (hop limit) through a handle open
     *  for the destination's family: whoever answered, or nullopt. */
    std::optional<QHostAddress> traceEcho(platform::EchoHandle &handle,
                                          const QHostAddress &destination, int ttl) const;
    /** Reverse lookup of a dotted address read like inet_addr (octal groups
     *  included) or of an IPv6 literal; empty when the text is no address or
     *  nothing is found. */
    QString nameByAddress(const QString &text) const;
    /** Forward lookup: the first address in the system's order as
     *  formatAddress() writes it, "0" when none. */
    QString addressByName(const QString &name) const;

    platform::EchoService &echo() const { return echo_; }

private:
    platform::EchoService &echo_;
    platform::Resolver &resolver_;
};

} // namespace quovex::probes
