#pragma once

#include "platform/http_client.h"
#include "platform/ip_family.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace quovex::probes {

/** The 35 public pages that print the visitor's IPv4 address, in their fixed
 *  order. The 7th and the 10th are the same page. */
QStringList defaultAddressPages();

/** The start-up shuffle: for every position i, swap it with a position drawn by
 *  `draw(33)` (0..32; a shorter list draws from all of it). Positions 33 and
 *  34 are never drawn, so this is not a uniform permutation; kept as it is so
 *  every installation draws alike. */
void shuffleAddressPages(QStringList &pages, const std::function<int(int bound)> &draw);

/** How a page is fetched. */
struct PageFetchOptions {
    int timeoutMs = 30000;
    qint64 maxBytes = 1 << 20;
};

/** The page as text, empty on failure (reason on the trace); only a whole
 *  page with a 2xx status counts. The body is taken in blocks of 1024 bytes,
 *  each up to its first zero byte. `family`: connect over it only (none:
 *  whichever the system picks). `outcome`, when given, gets how the fetch ended
 *  (OpenFailed without a client). */
QString fetchPage(platform::HttpClient *http, const QString &url,
                  const PageFetchOptions &options = {},
                  std::optional<platform::IpFamily> family = std::nullopt,
                  platform::HttpClient::Outcome *outcome = nullptr);

/** The part of a page body that a reader in 1024-byte blocks keeps: each block up
 *  to its first zero byte. Bytes are read as Windows-1252's ASCII-compatible
 *  Latin-1 subset; only digits and dots matter afterwards. */
QString pageFromBlocks(const QByteArray &body);

/** False for a dotted address (groups read as decimal, as isipok reads them)
 *  that can never be the public one: private (10/8, 172.16/12, 192.168/16),
 *  shared (100.64/10), loopback (127/8), link-local (169.254/16), 0/8 and
 *  255.255.255.255; also false for a text that is no dotted address. */
bool canBePublic(const QString &address);

/** False for an IPv6 address no page can show as its visitor's: everything
 *  outside the global unicast space 2000::/3 (unspecified, loopback, the IPv4
 *  forms ::/96, ::ffff:0:0/96 and 64:ff9b::/96, discard-only 100::/64, unique
 *  local fc00::/7, link-local fe80::/10, site-local fec0::/10, multicast ff00::/8
 *  and unassigned space) and the ORCHID identifiers 2001:10::/28 and
 *  2001:20::/28, which are never routed. The documentation prefix 2001:db8::/32
 *  can be public, as the IPv4 documentation ranges can. False for IPv4. */
bool canBePublicV6(const QHostAddress &address);

/** Up to four valid address candidates of the pages scanned so far. */
using IpSlots = std::array<QString, 4>;

/** Scans one page text for address candidates and stores valid ones that can
 *  be a public address in the first free faecher. `n` numbers the attempt in the trace; `sammlung`, when
 *  given, collects every valid candidate followed by ";". */
void scanPage(const QString &page, int n, IpSlots &addressSlots, QString *collection = nullptr);

/** Scans one page text for IPv6 candidates and stores those that can be public,
 *  compressed, in the first free slot. A candidate is a run of hex digits and
 *  colons: a run right after a letter loses the word's end up to its first
 *  colon ("IPv6:2001:db8::1"), a single colon at either end is dropped, and a run
 *  that goes on with a dotted IPv4 part is none. Time linear in the page. */
void scanPageV6(const QString &page, IpSlots &addressSlots);

/** The address the faecher agree on, or `bisher` when they agree on none. */
QString agreedAddress(const IpSlots &addressSlots, const QString &previous);

/** One page's answer on its own for one family: the agreed address or "00". */
QString addressFromPage(const QString &page, platform::IpFamily family = platform::IpFamily::V4);

/** Everything one discovery needs, copied on the interface thread. */
struct PublicAddressJob {
    QStringList addressPages;
    int pageIndex = 0; ///< position a single discovery asks
    int pageIndexV6 = 0; ///< position the IPv6 discovery starts at
    bool collectionRun = false; ///< collection run over the whole list
    bool pageTestMode = false; ///< scan testPage instead of fetching
    QString testPage;
    QString collectionFolder; ///< folder of the collection file
    PageFetchOptions fetchOptions;
};

struct PublicAddressAnswer {
    /** An address, "00" when the page gave none, empty when the run failed. */
    QString result;
    /** A collection run wrote its file; the caller ends the collection. */
    bool collectionWritten = false;
};

/** Name of the collection run's file. */
inline constexpr auto kCollectionFileName = "quovex_alleips.log";

/** The collection file's folder: the program's own folder while it is writable,
 *  else `ersatz` (created when missing). */
QString chooseCollectionFolder(const QString &programFolder, const QString &fallback);
/** chooseCollectionFolder for the running program (ersatz: the app's local data). */
QString defaultCollectionFolder();

/** One discovery: fetches the page at auftrag.seite over IPv4 (a collection
 *  run: every page but the last, and writes what it found into
 *  kCollectionFileName in auftrag.collectionFolder) and picks the address. Runs
 *  on a worker. Throws std::runtime_error when a collection run cannot write its
 *  file. */
PublicAddressAnswer discoverPublicAddress(const PublicAddressJob &job, platform::HttpClient *http);

struct PublicAddressV6Answer {
    QString address; ///< compressed; empty when none was found
    int pageIndex = -1; ///< position of the page asked last; -1: the list is empty
};

/** The IPv6 discovery: asks the pages over IPv6 from job.pageIndexV6 on and
 *  takes the address the first page that is reached shows. A page whose host
 *  has no IPv6 address is passed over at once, while the walk has taken less
 *  than one page's time-out; so at most one page is asked, and each page of the
 *  list at most once. It always fetches: the diagnostics window's page test runs
 *  discoverPublicAddress() alone. Runs on a worker. */
PublicAddressV6Answer discoverPublicAddressV6(const PublicAddressJob &job,
                                              platform::HttpClient *http);

} // namespace quovex::probes
