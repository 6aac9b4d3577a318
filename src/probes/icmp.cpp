#include "probes/icmp.h"

#include "diagnostics/trace.h"

#include <QList>
#include <QtEndian>
#include <optional>

namespace quovex::probes {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

/* One group of a dotted address as isipok reads it: decimal, leading zeros allowed. */
std::optional<uint32_t> decimalGroup(QStringView group)
{
    if (group.isEmpty())
        return std::nullopt;
    uint32_t value = 0;
    for (QChar c : group) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + uint32_t(c.unicode() - u'0');
        if (value > 255) // also keeps overlong groups from overflowing
            return std::nullopt;
    }
    return value;
}

/* The group as inet_addr reads it: a leading zero makes it octal. */
std::optional<uint32_t> inetAddrGroup(QStringView group)
{
    if (group.size() < 2 || group[0] != u'0')
        return decimalGroup(group);
    uint32_t value = 0;
    for (QChar c : group) {
        if (c < u'0' || c > u'7')
            return std::nullopt;
        value = value * 8 + uint32_t(c.unicode() - u'0');
        if (value > 255)
            return std::nullopt;
    }
    return value;
}

/* Address of a text that isipok accepted, read the way inet_addr reads it; no
 * address for a group with 8 or 9 after a leading zero, and none for
 * 255.255.255.255, which inet_addr cannot tell from its failure value. */
std::optional<QHostAddress> inetAddr(const QString &text)
{
    const QList<QStringView> groups = QStringView(text).split(u'.');
    if (groups.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (QStringView part : groups) {
        const auto group = inetAddrGroup(part);
        if (!group)
            return std::nullopt;
        address = address << 8 | *group;
    }
    if (address == 0xffffffffu)
        return std::nullopt;
    return QHostAddress(address);
}

platform::EchoReply noAddress()
{
    platform::EchoReply reply;
    reply.status = platform::echo_status::BadDestination;
    return reply;
}

/* The number the traces have always printed for an IPv4 address: its first
 * octet in the lowest byte. nullopt for any other address. */
std::optional<quint32> traceNumber(const QHostAddress &address)
{
    bool isIpv4 = false;
    const quint32 v4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? std::optional(qbswap(v4)) : std::nullopt;
}

/* A send that failed before anything went out because this host has no way
 * there: the other family may have one. */
bool noRoute(const platform::EchoReply &reply)
{
    return !reply.replied && meansNoRoute(reply.status);
}

/* The address a literal that needs no lookup stands for, dotted groups read
 * as the resolver reads them. */
std::optional<QHostAddress> literalAddress(const QString &host)
{
    return isDottedIpv4(host) ? inetAddr(host) : ipv6Literal(host);
}

} // namespace

bool isDottedIpv4(const QString &text)
{
    const QList<QStringView> groups = QStringView(text).split(u'.');
    if (groups.size() != 4)
        return false;
    for (QStringView group : groups)
        if (!decimalGroup(group))
            return false;
    return true;
}

QString formatIpv4(uint32_t address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address & 0xff)
        .arg(address >> 8 & 0xff)
        .arg(address >> 16 & 0xff)
        .arg(address >> 24 & 0xff);
}

std::optional<QHostAddress> ipv6Literal(const QString &text)
{
    QStringView view(text);
    if (view.startsWith(u'[') && view.endsWith(u']'))
        view = view.mid(1, view.size() - 2);
    // Every IPv6 literal has a colon; QHostAddress would read dotted and
    // shortened IPv4 forms as well.
    if (!view.contains(u':') || view.size() > 45 + 1 + 64)
        return std::nullopt;
    const qsizetype percent = view.indexOf(u'%');
    const QStringView zone = percent < 0 ? QStringView() : view.mid(percent + 1);
    if (percent >= 0 && zone.isEmpty())
        return std::nullopt;
    QHostAddress address;
    if (!address.setAddress(view.left(percent < 0 ? view.size() : percent).toString())
        || address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    if (!zone.isEmpty())
        address.setScopeId(zone.toString());
    return address;
}

bool isAddressLiteral(const QString &text)
{
    return isDottedIpv4(text) || ipv6Literal(text).has_value();
}

QString formatAddress(const QHostAddress &address)
{
    bool isIpv4 = false;
    const quint32 v4 = address.toIPv4Address(&isIpv4);
    if (isIpv4)
        return QHostAddress(v4).toString();
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return {};
    return address.toString();
}

QString canonicalAddress(const QString &text)
{
    if (const auto address = ipv6Literal(text))
        return formatAddress(*address);
    return text;
}

bool meansNoRoute(int status)
{
    using namespace platform::echo_status;
    return status == DestNetUnreachable || status == DestHostUnreachable
           || status == BadDestination;
}

std::vector<QHostAddress> echoCandidates(const std::vector<QHostAddress> &resolved)
{
    std::vector<QHostAddress> candidates;
    for (const QHostAddress &address : resolved) {
        if (address.isNull())
            continue;
        if (candidates.empty())
            candidates.push_back(address);
        else if (platform::familyOf(address) != platform::familyOf(candidates.front())) {
            candidates.push_back(address);
            break;
        }
    }
    return candidates;
}

Icmp::Icmp(platform::EchoService &echo, platform::Resolver &resolver)
    : echo_(echo), resolver_(resolver)
{}

std::vector<QHostAddress> Icmp::resolve(const QString &host) const
{
    if (const auto literal = ipv6Literal(host))
        return {*literal};
    const auto addresses = resolver_.lookup(host);
    if (!addresses)
        return {};
    if (addresses->empty()) {
        if (message)
            message(QStringLiteral("Fehler  Ping/TranslateStringToTInAddr(AIP: string; var "
                                   "AInAddr); Error getting IP from HostName "));
        return {};
    }
    return *addresses;
}

namespace {

std::unique_ptr<platform::EchoHandle> openForPing(platform::EchoService &echo,
                                                  platform::IpFamily family)
{
    auto handle = echo.open(family);
    if (!handle)
        trace(QStringLiteral("Fkt Ping:INVALID_HANDLE_VALUE"), diagnostics::Channel::None);
    return handle;
}

/* What one echo to a host came to: its reply, the address it went to, and
 * whether any echo socket opened at all. */
struct Echoed {
    bool opened = false;
    platform::EchoReply reply;
    QHostAddress address;
};

/* Echoes the candidates in turn until one is sent somewhere; a host that did
 * not resolve is not sent (0.0.0.0 would be this host), but the socket is still
 * opened, so that a missing one is told apart from a missing address. */
Echoed echoHost(platform::EchoService &echo, const std::vector<QHostAddress> &candidates,
                int timeoutMs)
{
    Echoed result;
    result.reply = noAddress();
    if (candidates.empty()) {
        result.opened = openForPing(echo, platform::IpFamily::V4) != nullptr;
        return result;
    }
    result.address = candidates.front();
    for (const QHostAddress &address : candidates) {
        auto handle = openForPing(echo, platform::familyOf(address));
        if (!handle)
            continue;
        result.opened = true;
        result.address = address;
        result.reply = handle->send(address, -1, timeoutMs);
        if (!noRoute(result.reply))
            break;
    }
    return result;
}

/* ping()'s result of a reply. */
int pingResult(const platform::EchoReply &reply, int &status, int32_t *rttUs)
{
    status = reply.status;
    const auto number = traceNumber(reply.address);
    trace(QStringLiteral("Status:%1 Antwortadresse:%2 RTT:%3")
              .arg(reply.status)
              .arg(number                   ? QString::number(*number)
                   : reply.address.isNull() ? QStringLiteral("0")
                                            : formatAddress(reply.address))
              .arg(reply.rtt),
          diagnostics::Channel::CyclePing);
    const bool answered = reply.replied && reply.status == platform::echo_status::Success;
    if (rttUs)
        *rttUs = answered ? reply.rttUs : -1;
    return answered ? reply.rtt : -1;
}

void noteAddress(QString *out, const QHostAddress &address)
{
    if (out)
        *out = address.isNull() ? QStringLiteral("0") : formatAddress(address);
}

} // namespace

int Icmp::ping(const QString &host, int &status, int32_t *rttUs, QString *address) const
{
    const Echoed echoed = echoHost(echo_, echoCandidates(resolve(host)), echo_.timeoutMs());
    noteAddress(address, echoed.address);
    if (!echoed.opened)
        return -1;
    return pingResult(echoed.reply, status, rttUs);
}

std::optional<PendingPing> Icmp::sendPing(const QString &host) const
{
    // Address literals are read here, the way the resolver reads them;
    // anything else may need a name server.
    // 0.0.0.0 would be this host; the worker's ping() tells that it is none.
    const auto address = literalAddress(host);
    if (!address || *address == QHostAddress(QHostAddress::AnyIPv4)
        || !echo_.sendsWithoutWaiting())
        return std::nullopt;
    auto handle = openForPing(echo_, platform::familyOf(*address));
    if (handle)
        handle->sendNoWait(*address, -1, echo_.timeoutMs());
    return PendingPing(std::move(handle));
}

std::optional<int> PendingPing::poll(int &status, int32_t *rttUs)
{
    if (!handle_)
        return -1;
    const auto reply = handle_->poll();
    if (!reply)
        return std::nullopt;
    handle_.reset(); // its socket serves the next echo
    return pingResult(*reply, status, rttUs);
}

bool Icmp::pingStatusRtt(const QString &host, int &status, int &rtt, QString *address) const
{
    const Echoed echoed = echoHost(echo_, echoCandidates(resolve(host)), echo_.timeoutMs());
    noteAddress(address, echoed.address);
    if (!echoed.opened)
        return false;
    status = echoed.reply.status;
    rtt = echoed.reply.rtt;
    return echoed.reply.replied;
}

std::optional<QHostAddress> Icmp::traceEcho(platform::EchoHandle &handle,
                                            const QHostAddress &destination, int ttl) const
{
    const platform::EchoReply reply = destination.isNull()
                                          ? noAddress()
                                          : handle.send(destination, ttl, echo_.timeoutMs());
    if (!reply.replied) {
        trace(QStringLiteral("Tracert:ECHO.Source-1"), diagnostics::Channel::RouteTraceDetail);
        return std::nullopt;
    }
    const auto number = traceNumber(reply.address);
    trace(QStringLiteral("Tracert:ECHO.Source")
              + (number ? QString::number(int32_t(*number)) : formatAddress(reply.address)),
          diagnostics::Channel::RouteTraceDetail);
    return reply.address;
}

QString Icmp::nameByAddress(const QString &text) const
{
    const auto address = literalAddress(text);
    if (!address)
        return QString();
    return resolver_.reverseLookup(*address);
}

QString Icmp::addressByName(const QString &name) const
{
    // No host name is longer than 255 characters; the resolver is given no more.
    const auto addresses = resolver_.lookup(name.left(255));
    if (!addresses || addresses->empty())
        return QStringLiteral("0");
    return formatAddress(addresses->front());
}

} // namespace quovex::probes
