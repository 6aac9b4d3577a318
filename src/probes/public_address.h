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

/** Up to four valid address candidates of the pages scanned so far. */
using IpSlots = std::array<QString, 4>;

/** Scans one page text for address candidates and stores valid ones that can
 *  be a public address in the first free faecher. `n` numbers the attempt in the trace; `sammlung`, when
 *  given, collects every valid candidate followed by ";". */
void scanPage(const QString &page, int n, IpSlots &addressSlots, QString *collection = nullptr);

/** The address the faecher agree on, or `bisher` when they agree on none. */
QString agreedAddress(const IpSlots &addressSlots, const QString &previous);

/** One page's answer on its own: the agreed address or "00". */
QString addressFromPage(const QString &page);

/** Everything one discovery needs, copied on the interface thread. */
struct PublicAddressJob {
    QStringList addressPages;
    int pageIndex = 0; ///< position a single discovery asks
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

/** One discovery: fetches the page at auftrag.seite (a collection run: every
 *  page but the last, and writes what it found into kCollectionFileName in
 *  auftrag.collectionFolder) and picks the address. Runs on a worker. Throws
 *  std::runtime_error when a collection run cannot write its file. */
PublicAddressAnswer discoverPublicAddress(const PublicAddressJob &job, platform::HttpClient *http);

} // namespace quovex::probes
