#include "probes/icmp.h"

#include "diagnostics/trace.h"

#include <QList>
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
std::optional<uint32_t> inetAddr(const QString &text)
{
    const QList<QStringView> groups = QStringView(text).split(u'.');
    if (groups.size() != 4)
        return std::nullopt;
    uint32_t address = 0;
    for (int i = 0; i < 4; ++i) {
        const auto group = inetAddrGroup(groups[i]);
        if (!group)
            return std::nullopt;
        address |= *group << (8 * i);
    }
    if (address == 0xffffffffu)
        return std::nullopt;
    return address;
}

platform::EchoReply noAddress()
{
    platform::EchoReply reply;
    reply.status = platform::echo_status::BadDestination;
    return reply;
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

Icmp::Icmp(platform::EchoService &echo, platform::Resolver &resolver)
    : echo_(echo), resolver_(resolver)
{}

uint32_t Icmp::resolveIpv4(const QString &host) const
{
    const auto addresses = resolver_.lookupIPv4(host);
    if (!addresses)
        return 0;
    if (addresses->empty()) {
        if (message)
            message(QStringLiteral("Fehler  Ping/TranslateStringToTInAddr(AIP: string; var "
                                   "AInAddr); Error getting IP from HostName "));
        return 0;
    }
    return addresses->front();
}

namespace {

/* A host text that did not resolve is not sent: 0.0.0.0 would be this host. */
platform::EchoReply echoTo(platform::EchoHandle &handle, uint32_t address, int ttl, int timeoutMs)
{
    return address == 0 ? noAddress() : handle.send(address, ttl, timeoutMs);
}

std::unique_ptr<platform::EchoHandle> openForPing(platform::EchoService &echo)
{
    auto handle = echo.open();
    if (!handle)
        trace(QStringLiteral("Fkt Ping:INVALID_HANDLE_VALUE"), diagnostics::Channel::None);
    return handle;
}

/* Ping()'s result of a reply. */
int pingResult(const platform::EchoReply &reply, int &status, int32_t *rttUs)
{
    status = reply.status;
    trace(QStringLiteral("Status:%1 Antwortadresse:%2 RTT:%3")
              .arg(reply.status)
              .arg(reply.address)
              .arg(reply.rtt),
          diagnostics::Channel::CyclePing);
    const bool answered = reply.replied && reply.status == platform::echo_status::Success;
    if (rttUs)
        *rttUs = answered ? reply.rttUs : -1;
    return answered ? reply.rtt : -1;
}

} // namespace

int Icmp::ping(const QString &host, int &status, int32_t *rttUs) const
{
    auto handle = openForPing(echo_);
    if (!handle)
        return -1;
    const platform::EchoReply reply = echoTo(*handle, resolveIpv4(host), -1, echo_.timeoutMs());
    handle.reset();
    return pingResult(reply, status, rttUs);
}

std::optional<PendingPing> Icmp::sendPing(const QString &host) const
{
    // Dotted numbers are read by the resolver itself, the way inetAddr reads
    // them; anything else may need a name server.
    const auto address = isDottedIpv4(host) ? inetAddr(host) : std::nullopt;
    if (!address || *address == 0 || !echo_.sendsWithoutWaiting())
        return std::nullopt;
    auto handle = openForPing(echo_);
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

bool Icmp::pingStatusRtt(const QString &host, int &status, int &rtt) const
{
    auto handle = echo_.open();
    if (!handle) {
        trace(QStringLiteral("Fkt Ping:INVALID_HANDLE_VALUE"), diagnostics::Channel::None);
        return false;
    }
    const platform::EchoReply reply = echoTo(*handle, resolveIpv4(host), -1, echo_.timeoutMs());
    status = reply.status;
    rtt = reply.rtt;
    return reply.replied;
}

int64_t Icmp::traceEcho(platform::EchoHandle &handle, const QString &host, int ttl) const
{
    const platform::EchoReply reply = echoTo(handle, resolveIpv4(host), ttl, echo_.timeoutMs());
    const int64_t result = reply.replied ? int64_t(reply.address) : -1;
    trace(QStringLiteral("Tracert:ECHO.Source%1").arg(int32_t(uint32_t(result))),
          diagnostics::Channel::RouteTraceDetail);
    return result;
}

QString Icmp::nameByAddress(const QString &text) const
{
    if (!isDottedIpv4(text))
        return QString();
    const auto address = inetAddr(text);
    if (!address)
        return QString();
    return resolver_.reverseLookup(*address);
}

QString Icmp::addressByName(const QString &name) const
{
    // No host name is longer than 255 characters; the resolver is given no more.
    const auto addresses = resolver_.lookupIPv4(name.left(255));
    if (!addresses || addresses->empty())
        return QStringLiteral("0");
    return formatIpv4(addresses->front());
}

} // namespace quovex::probes
