#include "core/ping_target.h"

#include "probes/icmp.h"

namespace quovex::core {

QString defaultTargetFor(const std::optional<platform::NetworkInfo::DefaultRoutes> &routes)
{
    return routes && routes->ipv6 && !routes->ipv4 ? kDefaultIpv6Target : kDefaultIpv4Target;
}

void PingTarget::reset()
{
    displayedAddress_ = QStringLiteral("0.0.0.0");
    defaultAddress_ = kDefaultIpv4Target;
    defaultHostName_ = QStringLiteral("default");
    defaultTarget_.clear();
    {
        auto p = pinged_.lock();
        p->address.clear();
        p->hostName.clear();
    }
    target_.clear();
    currentTarget_ = QStringLiteral("default");
}

void PingTarget::applyLoaded(const settings::TargetList &list, const QString &current)
{
    targetList_ = list;
    currentTarget_ = current;
    for (int slot = 1; slot <= 100; ++slot)
        if (targetList_[size_t(slot)] == defaultHostName_)
            targetList_[size_t(slot)].clear();
    targetList_[100] = defaultHostName_;
    if (currentTarget_.isEmpty())
        currentTarget_ = QStringLiteral("default");
    if (!isDefaultText(currentTarget_)) {
        target_ = currentTarget_;
        usingDefault_ = false;
    } else {
        auto p = pinged_.lock();
        p->address = defaultAddress_;
        p->hostName = defaultHostName_;
        target_ = defaultTarget_;
        usingDefault_ = true;
    }
}

PingRequest PingTarget::nextRequest()
{
    auto p = pinged_.lock();
    if (usingDefault_ && !p->fromRouteTrace) {
        p->address = defaultAddress_;
        p->hostName = defaultHostName_;
        target_ = defaultTarget_;
    }
    PingRequest request;
    request.address = p->address;
    request.target = target_;
    request.hostName = p->hostName;
    request.isDefault = usingDefault_;
    request.fromRouteTrace = p->fromRouteTrace;
    request.changeCount = p->changeCount;
    return request;
}

void PingTarget::noteResult(const QString &address, const QString &hostName, bool current)
{
    if (usingDefault_ || !current)
        return;
    displayedAddress_ = address;
    auto p = pinged_.lock();
    p->address = address;
    p->hostName = hostName;
}

bool PingTarget::isCurrent(uint32_t changeCount) const
{
    return pinged_.lock()->changeCount == changeCount;
}

bool PingTarget::chooseTracedHop(const RouteHop &hop, uint32_t changeCount)
{
    auto p = pinged_.lock();
    // The trace looks for a nearer default target; a target the user chose
    // while it ran stays.
    if (p->changeCount != changeCount)
        return false;
    p->address = hop.address;
    p->hostName = hop.hostName;
    p->fromRouteTrace = true;
    return true;
}

void PingTarget::clearTracedHop()
{
    pinged_.lock()->fromRouteTrace = false;
}

void PingTarget::useDefault()
{
    usingDefault_ = true;
    auto p = pinged_.lock();
    p->fromRouteTrace = false;
    ++p->changeCount;
}

void PingTarget::adopt(const QString &tested, const QString &address, const QString &hostName)
{
    {
        auto p = pinged_.lock();
        p->address = address;
        p->hostName = hostName;
        usingDefault_ = false;
        ++p->changeCount;
    }
    target_ = tested;
}

bool PingTarget::setDefaultAddress(const QString &address)
{
    if (address == defaultAddress_)
        return false;
    defaultAddress_ = address;
    auto p = pinged_.lock();
    if (p->fromRouteTrace && p->address.contains(u':') != address.contains(u':'))
        p->fromRouteTrace = false;
    if (usingDefault_ && !p->fromRouteTrace)
        p->address = defaultAddress_;
    return true;
}

bool PingTarget::isDefaultText(const QString &text) const
{
    return text == kDefaultIpv4Target || probes::canonicalAddress(text) == kDefaultIpv6Target
           || text == defaultHostName_;
}

PingTargetDisplay PingTarget::display()
{
    auto p = pinged_.lock();
    PingTargetDisplay d;
    d.isDefault = usingDefault_ && !p->fromRouteTrace;
    if (!d.isDefault) {
        displayedAddress_ = p->address;
        d.address = p->address;
        d.hostName = p->hostName;
        d.target = target_;
    }
    return d;
}

QString PingTarget::pingAddress() const
{
    return pinged_.lock()->address;
}

QString PingTarget::pingHostName() const
{
    return pinged_.lock()->hostName;
}

bool PingTarget::targetFromRouteTrace() const
{
    return pinged_.lock()->fromRouteTrace;
}

uint32_t PingTarget::changeCount() const
{
    return pinged_.lock()->changeCount;
}

} // namespace quovex::core
