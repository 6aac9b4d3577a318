#include "core/public_address_discovery.h"

#include "core/elapsed.h"
#include "diagnostics/trace.h"

#include <algorithm>

namespace quovex::core {

DiscoveryResult DiscoveryResult::fromText(const QString &text, bool collectionWritten)
{
    DiscoveryResult r;
    r.collectionWritten = collectionWritten;
    if (text.isEmpty()) {
        r.kind = Kind::Failed;
    } else if (text == QLatin1String("00")) {
        r.kind = Kind::NoAddress;
    } else {
        r.kind = Kind::Address;
        r.address = text;
    }
    return r;
}

QString DiscoveryResult::text() const
{
    switch (kind) {
    case Kind::Failed:
        return {};
    case Kind::NoAddress:
        return QStringLiteral("00");
    case Kind::Address:
        return address;
    }
    return {};
}

void PublicAddressDiscovery::reset()
{
    waitCycles_ = 0;
    address_ = QStringLiteral("0.0.0.0");
    addressV6_ = QString::fromLatin1(kUnknownAddressV6);
    lastDiscoveryAt_ = 0;
    interval_ = 3600000;
    valid_ = true;
    running_ = false;
}

void PublicAddressDiscovery::fillPages(const std::function<int(int bound)> &random)
{
    addressPages_ = probes::defaultAddressPages();
    probes::shuffleAddressPages(addressPages_, random);
}

bool PublicAddressDiscovery::checkDue(uint32_t now, int onlineCount)
{
    if (running_) {
        if (waitCycles_ > 60) {
            running_ = false;
            waitCycles_ = 0;
        } else {
            ++waitCycles_;
        }
    }
    // After invalid results in a row the retry waits (see finished()).
    const bool retry = !valid_ && (failedDiscoveries_ <= 1 || reached(now, nextDiscoveryAt_));
    if (onlineCount > 2 && !running_)
        return retry || elapsedMoreThan(now, lastDiscoveryAt_, interval_);
    return false;
}

void PublicAddressDiscovery::markStarted(uint32_t now)
{
    lastDiscoveryAt_ = now;
    running_ = true;
}

probes::PublicAddressJob PublicAddressDiscovery::job() const
{
    probes::PublicAddressJob job;
    job.addressPages = addressPages_;
    job.pageIndex = pageIndex_;
    job.pageIndexV6 = pageIndexV6_;
    job.collectionRun = collectionRun_;
    job.pageTestMode = pageTestMode_;
    job.testPage = testPage_;
    job.fetchOptions.timeoutMs = pageTimeoutMs_;
    job.fetchOptions.maxBytes = pageMaxBytes_;
    if (collectionRun_)
        job.collectionFolder
            = collectionFolder_.isEmpty() ? probes::defaultCollectionFolder() : collectionFolder_;
    return job;
}

void PublicAddressDiscovery::finished(const DiscoveryResult &result, uint32_t now)
{
    trace(QStringLiteral("procedure TQuovexWan_main.BinFertigWanip(") + result.text()
              + QStringLiteral(");"),
          diagnostics::Channel::PublicAddress);
    cell_ = result;
    running_ = false;
    if (result.pageIndexV6 >= 0 && !addressPages_.isEmpty()) {
        pageIndexV6_ = result.addressV6.isEmpty()
                           ? (result.pageIndexV6 + 1) % int(addressPages_.size())
                           : result.pageIndexV6;
        trace(QStringLiteral("public IPv6 address: %1, next page %2")
                  .arg(result.addressV6.isEmpty() ? QStringLiteral("none") : result.addressV6)
                  .arg(pageIndexV6_ + 1),
              diagnostics::Channel::PublicAddress);
    }
    if (result.hasAddress()) {
        failedDiscoveries_ = 0;
        pageIndex_ = 0;
        return;
    }
    // A dead page, an error page or one that no longer shows the address: the
    // next discovery asks the next page, and retries in a row wait longer.
    if (!addressPages_.isEmpty())
        pageIndex_ = (pageIndex_ + 1) % int(addressPages_.size());
    if (failedDiscoveries_ < 30)
        ++failedDiscoveries_;
    int64_t delay = 0;
    if (failedDiscoveries_ > 1)
        delay = std::min<int64_t>(int64_t(kPublicAddressRetryStartMs) << (failedDiscoveries_ - 2),
                                  std::max(interval_, kPublicAddressRetryStartMs));
    nextDiscoveryAt_ = now + uint32_t(delay);
    trace(QStringLiteral(
              "public address: no valid result %1 time(s) in a row, next page %2, wait %3 ms")
              .arg(failedDiscoveries_)
              .arg(pageIndex_ + 1)
              .arg(delay),
          diagnostics::Channel::PublicAddress);
}

void PublicAddressDiscovery::takeResult()
{
    const QString previous = address_;
    constexpr auto channel = diagnostics::Channel::CyclePublicAddress;
    constexpr auto allCalls = diagnostics::Channel::AllCalls;
    // Runs every cycle: the trace texts are only put together when traced.
    const auto &router = diagnostics::TraceRouter::instance();
    if (router.wants(channel)) {
        const QString prefix
            = QStringLiteral("procedure TQuovexWan_main.routerwanip_aus_cs_holen; (alt:")
              + previous;
        if (cell_.kind == DiscoveryResult::Kind::Failed)
            trace(prefix + QStringLiteral(") = _ - Exception"), channel);
        if (cell_.kind == DiscoveryResult::Kind::NoAddress)
            trace(prefix + QStringLiteral(") = 00 - Fehler in der Routine selbst"), channel);
    }
    addressV6_
        = cell_.addressV6.isEmpty() ? QString::fromLatin1(kUnknownAddressV6) : cell_.addressV6;
    if (cell_.hasAddress()) {
        valid_ = true;
        address_ = cell_.address;
    } else {
        valid_ = false;
        address_ = QStringLiteral("0.0.0.0");
    }
    if (router.wants(allCalls))
        trace(QStringLiteral("procedure TQuovexWan_main.routerwanip_aus_cs_holen;(alt,neu)")
                  + previous + u',' + address_,
              allCalls);
}

void PublicAddressDiscovery::connectionLost()
{
    address_ = QStringLiteral("0.0.0.0");
    addressV6_ = QString::fromLatin1(kUnknownAddressV6);
}

void PublicAddressDiscovery::connectionBack()
{
    valid_ = false;
    // Emptied too, or the next cycle's take-over would bring back the address
    // from before a loss as valid and no new query would start.
    cell_ = DiscoveryResult{};
    // A new connection may reach pages the old one did not: ask at once.
    failedDiscoveries_ = 0;
}

} // namespace quovex::core
