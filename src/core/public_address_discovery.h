#pragma once

#include "core/guarded.h"
#include "probes/public_address.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace quovex::testing {
struct StateBuilder;
}

namespace quovex::core {

/** A discovery's retry waits 10 s after its second failure in a row, doubling up
 *  to the regular interval; the first failure retries at once. */
inline constexpr int kPublicAddressRetryStartMs = 10000;

/** What addressV6() shows while no public IPv6 address is known. */
inline constexpr auto kUnknownAddressV6 = "0000:0000:0000:0000:0000:0000:0000:0000";

/** What one discovery found. */
struct DiscoveryResult {
    enum class Kind {
        Failed, ///< the run itself failed (or nothing has come back yet)
        NoAddress, ///< the pages were read and none showed an address
        Address,
    };
    Kind kind = Kind::Failed;
    QString address; ///< with Kind::Address
    bool collectionWritten = false; ///< a collection run wrote its file
    /** The public IPv6 address, compressed; empty when IPv6 was not asked or no
     *  page showed one. */
    QString addressV6;
    /** The page the IPv6 discovery asked last; -1 when IPv6 was not asked. */
    int pageIndexV6 = -1;

    /** From the probe's answer text: an address, "00" or empty. */
    static DiscoveryResult fromText(const QString &text, bool collectionWritten = false);
    /** The probe's text again, as the traces show it. */
    QString text() const;
    bool hasAddress() const { return kind == Kind::Address; }
};

/** Finds the public address: which page is asked next, when the next discovery is
 *  due, the back-off after failures, and the address the cycle took over.
 *  Interface thread only. */
class PublicAddressDiscovery {
public:
    /** The first values: no address, the regular interval, nothing running. */
    void reset();
    /** Fills and shuffles the page list with draws from `random`. */
    void fillPages(const std::function<int(int bound)> &random);
    /** One cycle's check: ends a discovery that has not come back for 60 cycles,
     *  and says whether a new one is due now (the connection has been up for
     *  three cycles, none runs, the interval or a retry's wait has passed). */
    bool checkDue(uint32_t now, int onlineCount);
    /** A discovery started at `now`. */
    void markStarted(uint32_t now);
    /** What a discovery started now does; the diagnostics window's test runs it
     *  directly too. */
    probes::PublicAddressJob job() const;
    /** A discovery came back at `now`: kept until the cycle takes it, and noted
     *  for the page rotation and the back-off. */
    void finished(const DiscoveryResult &result, uint32_t now);
    /** The cycle takes over the last result: its address, or none. */
    void takeResult();
    /** The connection has been up for three cycles: whatever the last discovery
     *  found is from before the loss, and a new connection may reach pages the
     *  old one did not. */
    void connectionBack();
    /** The connection is lost: no public address. */
    void connectionLost();

    // Diagnostics window.
    void setCollectionRun(bool on) { collectionRun_ = on; }
    void setPageTest(bool on, const QString &page = QString())
    {
        pageTestMode_ = on;
        testPage_ = page;
    }
    void setFetchLimits(int timeoutMs, qint64 maxBytes)
    {
        pageTimeoutMs_ = timeoutMs;
        pageMaxBytes_ = maxBytes;
    }
    void setCollectionFolder(const QString &folder) { collectionFolder_ = folder; }

    QString address() const { return address_; }
    /** The public IPv6 address the cycle took over, compressed, or kUnknownAddressV6. */
    QString addressV6() const { return addressV6_; }
    bool hasAddressV6() const { return addressV6_ != QLatin1String(kUnknownAddressV6); }
    /** Whether a public address is known (not the placeholder 0.0.0.0). */
    bool hasAddress() const { return !address_.isEmpty() && address_ != QLatin1String("0.0.0.0"); }
    bool valid() const { return valid_; }
    bool running() const { return running_; }
    bool collectionRun() const { return collectionRun_; }
    const QStringList &pages() const { return addressPages_; }
    int pageIndex() const { return pageIndex_; }
    int pageIndexV6() const { return pageIndexV6_; }
    int failedDiscoveries() const { return failedDiscoveries_; }
    int interval() const { return interval_; }
    QString collectionFolder() const { return collectionFolder_; }
    int pageTimeoutMs() const { return pageTimeoutMs_; }
    qint64 pageMaxBytes() const { return pageMaxBytes_; }

private:
    friend struct quovex::testing::StateBuilder;

    QString address_ = QStringLiteral("0.0.0.0");
    QString addressV6_ = QString::fromLatin1(kUnknownAddressV6);
    bool valid_ = true;
    bool running_ = false;
    int waitCycles_ = 0;
    double lastDiscoveryAt_ = 0;
    int interval_ = 3600000;
    /** Position in the page list the next discovery asks; moves on after an
     *  invalid result. */
    int pageIndex_ = 0;
    /** Position the next IPv6 discovery starts at: the page that showed the
     *  address, or the one after the page that did not. It does not go back to
     *  the top after a success, as pageIndex_ does, since IPv6 is asked only
     *  along with IPv4 and has no retries of its own. */
    int pageIndexV6_ = 0;
    /** Discoveries in a row that gave no valid address. */
    int failedDiscoveries_ = 0;
    /** Time (nowMs) before which no retry starts while failedDiscoveries_ > 1. */
    uint32_t nextDiscoveryAt_ = 0;
    QStringList addressPages_; ///< filled and shuffled once at start
    /** The last result, kept until the cycle takes it. */
    DiscoveryResult cell_;
    bool collectionRun_ = false; ///< next discovery is a collection run
    bool pageTestMode_ = false; ///< scan testPage_, fetch nothing
    QString testPage_;
    QString collectionFolder_; ///< folder of the collection file; empty: the default
    int pageTimeoutMs_ = 30000; ///< whole fetch of one page
    qint64 pageMaxBytes_ = 1 << 20; ///< bytes read of one page at most
};

} // namespace quovex::core
