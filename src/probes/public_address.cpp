#include "probes/public_address.h"

#include "diagnostics/trace.h"
#include "probes/icmp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

namespace quovex::probes {

QStringList defaultAddressPages()
{
    return {
        QStringLiteral("http://www.wieistmeineip.de/"),
        QStringLiteral("http://checkip.dyndns.org/"),
        QStringLiteral("http://www.meineipadresse.de/"),
        QStringLiteral("http://www.wie-ist-meine-ip.net/"),
        QStringLiteral("http://checkip.dns.he.net/"),
        QStringLiteral("http://www.utrace.de/"),
        QStringLiteral("http://www.meine-ip-adresse.de/"),
        QStringLiteral("http://www.ip-ermitteln.de/"),
        QStringLiteral("http://www.heise.de/netze/tools/meine-ip-adresse/"),
        QStringLiteral("http://www.meine-ip-adresse.de/"),
        QStringLiteral("http://www.whatismyip.com/"),
        QStringLiteral("http://www.ip-adress.com/"),
        QStringLiteral("http://www.proxy-listen.de/azenv.php"),
        QStringLiteral("http://ip.he.net/"),
        QStringLiteral("http://www.wasistmeineip.de/"),
        QStringLiteral("http://www.showmyip.com/"),
        QStringLiteral("http://www.network-tools.com/"),
        QStringLiteral("http://www.dein-ip-check.de/"),
        QStringLiteral("http://www.privacy.net/analyzer/"),
        QStringLiteral("http://www.ipchicken.com/"),
        QStringLiteral("http://www.selfphp.de/code_snippets/code_snippet.php?id=4"),
        QStringLiteral("http://www.whatismyipaddress.com/"),
        QStringLiteral("http://www.meine-aktuelle-ip.de/"),
        QStringLiteral("http://www.all-nettools.com/toolbox/"),
        QStringLiteral("http://ipecho.net/plain"),
        QStringLiteral("http://www.ip-adresse-ermitteln.de/"),
        QStringLiteral("http://icanhazip.com/"),
        QStringLiteral("http://www.whatsmyip.org/"),
        QStringLiteral("http://checkip.amazonaws.com/"),
        QStringLiteral("http://www.myip.ch/"),
        QStringLiteral("http://whatismyip.akamai.com/"),
        QStringLiteral("http://www.displaymyip.com/"),
        QStringLiteral("http://myip.dnsomatic.com/"),
        QStringLiteral("http://ifconfig.me/ip"),
        QStringLiteral("http://api.ipify.org/"),
    };
}

void shuffleAddressPages(QStringList &pages, const std::function<int(int)> &draw)
{
    const int range = int(std::min<qsizetype>(33, pages.size()));
    for (qsizetype i = 0; i < pages.size(); ++i)
        pages.swapItemsAt(i, draw(range));
}

QString pageFromBlocks(const QByteArray &body)
{
    constexpr qsizetype kBlock = 1024;
    QString page;
    for (qsizetype pos = 0; pos < body.size(); pos += kBlock) {
        QByteArray block = body.mid(pos, kBlock);
        if (const qsizetype nul = block.indexOf('\0'); nul >= 0)
            block.truncate(nul);
        page += QString::fromLatin1(block);
    }
    return page;
}

QString fetchPage(platform::HttpClient *http, const QString &url, const PageFetchOptions &options,
                  std::optional<platform::IpFamily> family, platform::HttpClient::Outcome *outcome)
{
    if (outcome)
        *outcome = platform::HttpClient::Outcome::OpenFailed;
    if (!http) {
        trace(QStringLiteral(
                  "GetHTML/hSession-Exception:Konnte keine Verbindung zum Internet herstellen."),
              diagnostics::Channel::None);
        return {};
    }
    platform::HttpClient::Request request;
    request.url = url;
    request.userAgent = QByteArrayLiteral("Mozilla 3.0 (compatible)");
    request.timeoutMs = options.timeoutMs;
    request.maxBytes = options.maxBytes;
    request.family = family;
    const platform::HttpClient::Response response = http->get(request);
    if (outcome)
        *outcome = response.outcome;
    switch (response.outcome) {
    case platform::HttpClient::Outcome::NoAddress:
        // Most page hosts have no IPv6 address: no error, the next page is asked.
        // Over IPv4 it stays what it always was, a page that cannot be reached.
        if (family == platform::IpFamily::V6) {
            trace(QStringLiteral("GetHTML/no IPv6 address: ") + response.error,
                  diagnostics::Channel::PublicAddressDetail);
            return {};
        }
        [[fallthrough]];
    case platform::HttpClient::Outcome::OpenFailed:
        trace(QStringLiteral("GetHTML/hService-Exception:Verbindung zur Datei fehlgeschlagen."),
              diagnostics::Channel::None);
        return {};
    case platform::HttpClient::Outcome::TimedOut:
        trace(QStringLiteral("GetHTML/Zeitlimit: Seite nicht in %1 ms geladen.")
                  .arg(options.timeoutMs),
              diagnostics::Channel::None);
        return {};
    case platform::HttpClient::Outcome::CutShort:
        // Part of a page is no page: what came may end before the address, or
        // in the middle of it.
        trace(
            response.capped
                ? QStringLiteral("GetHTML/Seite nach %1 Bytes abgeschnitten.").arg(options.maxBytes)
                : QStringLiteral(
                    "GetHTML/Seite unvollständig: Verbindung vor dem Ende abgebrochen."),
            diagnostics::Channel::None);
        return {};
    case platform::HttpClient::Outcome::Ok:
        break;
    }
    return pageFromBlocks(response.body);
}

bool canBePublic(const QString &address)
{
    const QList<QStringView> groups = QStringView(address).split(u'.');
    if (groups.size() != 4)
        return false;
    uint32_t number = 0;
    for (QStringView group : groups) {
        bool ok = false;
        const uint groupValue = group.toUInt(&ok, 10);
        if (!ok || groupValue > 255)
            return false;
        number = number << 8 | groupValue;
    }
    struct Range {
        uint32_t network;
        int prefixLength;
    };
    static constexpr Range kNeverPublic[] = {
        {0x00000000, 8}, // "this network"
        {0x0a000000, 8}, // private
        {0x64400000, 10}, // shared address space of carrier-grade NAT
        {0x7f000000, 8}, // loopback
        {0xa9fe0000, 16}, // link-local
        {0xac100000, 12}, // private
        {0xc0a80000, 16}, // private
        {0xffffffff, 32}, // limited broadcast
    };
    for (const Range &b : kNeverPublic)
        if ((number >> (32 - b.prefixLength)) == (b.network >> (32 - b.prefixLength)))
            return false;
    return true;
}

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

void takeSlot(IpSlots &addressSlots, const QString &candidate)
{
    for (QString &slot : addressSlots) {
        if (slot.isEmpty()) {
            slot = candidate;
            return;
        }
    }
}

/** A page list entry as it is fetched: without http:// anywhere, it gets it. */
QString pageUrl(const QString &entry)
{
    if (entry.toLower().contains(QStringLiteral("http://")))
        return entry;
    return QStringLiteral("http://") + entry;
}

} // namespace

bool canBePublicV6(const QHostAddress &address)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    const Q_IPV6ADDR a = address.toIPv6Address();
    // Only 2000::/3 is handed out for the Internet. The test also drops the
    // hex-and-colon words of a page that read as addresses ("a::af" of a style
    // sheet, "0:1a:2b:3c:4d:5e:6f:70").
    if ((a[0] & 0xe0) != 0x20)
        return false;
    const uint32_t first28
        = uint32_t(a[0]) << 20 | uint32_t(a[1]) << 12 | uint32_t(a[2]) << 4 | uint32_t(a[3]) >> 4;
    return first28 != 0x2001001 && first28 != 0x2001002;
}

void scanPage(const QString &page, int n, IpSlots &addressSlots, QString *collection)
{
    const QString attempt = QString::number(n);
    constexpr auto channel = diagnostics::Channel::PublicAddressDetail;
    // A page can hold a million dots; build the trace line only when it is shown.
    const bool tracing = diagnostics::TraceRouter::instance().wants(channel);
    // The rest of the page still to scan begins at `anfang`; scanning deletes
    // from the front, which moving `anfang` stands for.
    qsizetype start = 0;
    const qsizetype length = page.size();
    for (;;) {
        const qsizetype dot = page.indexOf(u'.', start);
        if (dot < 0)
            break;
        // Exactly three characters are kept before the first dot.
        if (dot - start > 3)
            start = dot - 3;
        const bool tooShort = length - start < 7;
        // Those three characters and what follows, fifteen in all, digits and dots only.
        QString candidate;
        if (!tooShort) {
            const qsizetype end = std::min(length, start + 15);
            for (qsizetype i = start; i < end; ++i) {
                const QChar c = page[i];
                if ((c >= u'0' && c <= u'9') || c == u'.')
                    candidate += c;
            }
        }
        if (tracing)
            trace(attempt + QStringLiteral(".Versuch-Pre-Result: ") + candidate, channel);
        if (tooShort)
            break;
        // A well-formed address has exactly three dots; the count spares the
        // check on pages full of dots. An address that can never be the public
        // one (a router's or captive portal's page names the LAN side) is
        // skipped like an invalid one.
        if (candidate.size() >= 7 && candidate.count(u'.') == 3 && isDottedIpv4(candidate)
            && canBePublic(candidate)) {
            trace(QStringLiteral("gültige IP(mipad):") + candidate,
                  diagnostics::Channel::AddressCollection);
            if (collection)
                *collection += candidate + u';';
            takeSlot(addressSlots, candidate);
        }
        start = dot + 1;
    }
}

void scanPageV6(const QString &page, IpSlots &addressSlots)
{
    // Eight groups of four digits and seven colons.
    constexpr qsizetype kLongest = 39;
    const qsizetype length = page.size();
    qsizetype from = 0;
    for (;;) {
        const qsizetype colon = page.indexOf(u':', from);
        if (colon < 0)
            break;
        // The run around the colon. Each character is looked at a bounded
        // number of times: the back step ends where the last run ended.
        qsizetype start = colon;
        while (start > from && isHexDigit(page[start - 1]))
            --start;
        qsizetype end = colon + 1;
        while (end < length && (page[end] == u':' || isHexDigit(page[end])))
            ++end;
        from = end;

        // An address printed with a dotted tail is an IPv4 one in IPv6 form
        // (mapped, translated); the IPv4 scan reads it.
        if (end + 1 < length && page[end] == u'.' && page[end + 1] >= u'0' && page[end + 1] <= u'9')
            continue;
        QStringView run = QStringView(page).sliced(start, end - start);
        if (start > 0 && page[start - 1].isLetter())
            run = run.sliced(run.indexOf(u':') + 1);
        if (run.startsWith(u':') && !run.startsWith(u"::"))
            run = run.sliced(1);
        if (run.endsWith(u':') && !run.endsWith(u"::"))
            run.chop(1);
        if (run.size() > kLongest || run.count(u':') < 2)
            continue;
        QHostAddress address;
        if (!address.setAddress(run.toString()) || !canBePublicV6(address))
            continue;
        const QString candidate = formatAddress(address);
        trace(QStringLiteral("valid IPv6 candidate: ") + candidate,
              diagnostics::Channel::AddressCollection);
        takeSlot(addressSlots, candidate);
    }
}

QString agreedAddress(const IpSlots &s, const QString &previous)
{
    auto same = [&s](size_t a, size_t b) { return !s[a].isEmpty() && s[a] == s[b]; };
    QString result = previous;
    if (same(0, 1))
        result = s[0];
    if (same(0, 2))
        result = s[0];
    if (same(0, 3))
        result = s[0];
    if (same(1, 2))
        result = s[1];
    if (same(1, 3))
        result = s[1];
    if (same(2, 3))
        result = s[2];
    if (!s[0].isEmpty() && s[1].isEmpty() && s[2].isEmpty() && s[3].isEmpty())
        result = s[0];
    return result;
}

QString addressFromPage(const QString &page, platform::IpFamily family)
{
    IpSlots addressSlots;
    if (family == platform::IpFamily::V4)
        scanPage(page, 1, addressSlots);
    else
        scanPageV6(page, addressSlots);
    return agreedAddress(addressSlots, QStringLiteral("00"));
}

QString chooseCollectionFolder(const QString &programFolder, const QString &fallback)
{
    const QFileInfo folder(programFolder);
    if (!programFolder.isEmpty() && folder.isDir() && folder.isWritable())
        return programFolder;
    QDir().mkpath(fallback);
    return fallback;
}

QString defaultCollectionFolder()
{
    return chooseCollectionFolder(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

PublicAddressAnswer discoverPublicAddress(const PublicAddressJob &job, platform::HttpClient *http)
{
    // A collection run asks every page but the last, as it always has.
    constexpr qsizetype kCollectionPages = 34;
    constexpr auto debugChannel = diagnostics::Channel::PublicAddressDetail;
    QString result = QStringLiteral("00");
    IpSlots addressSlots;
    QString collection;
    QString firstResult;
    // A collection run always starts at the top of the list.
    qsizetype i = job.collectionRun || job.pageIndex < 0 || job.pageIndex >= job.addressPages.size()
                      ? 0
                      : job.pageIndex;
    for (;;) {
        const QString url = pageUrl(job.addressPages.value(i));
        const QString number = QString::number(i + 1);
        const QString attemptPrefix = number + QStringLiteral(".Versuch-Adresse: ");
        trace(attemptPrefix + url, diagnostics::Channel::AddressCollection);
        trace(attemptPrefix + url, debugChannel);
        // Over IPv4 only: on a machine with both families the system may connect
        // over IPv6, and the page would show the IPv6 address where the IPv4 one
        // is looked for.
        const QString page = job.pageTestMode
                                 ? job.testPage
                                 : fetchPage(http, url, job.fetchOptions, platform::IpFamily::V4);
        trace(attemptPrefix + page + QStringLiteral("\r\n\r\n"), debugChannel);
        if (job.collectionRun)
            collection += QStringLiteral("\r\n\r\n") + url + u':';
        scanPage(page, int(i + 1), addressSlots, job.collectionRun ? &collection : nullptr);
        result = agreedAddress(addressSlots, result);
        if (!job.collectionRun)
            break;
        if (firstResult.isEmpty())
            firstResult = result;
        result.clear();
        ++i;
        if (i >= kCollectionPages || i >= job.addressPages.size())
            break;
    }

    PublicAddressAnswer answer{result, false};
    if (job.collectionRun) {
        answer.result = firstResult;
        QFile file(QDir(job.collectionFolder).filePath(QString::fromLatin1(kCollectionFileName)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("collection file cannot be opened");
        const QByteArray bytes = collection.toLatin1();
        if (file.write(bytes) != bytes.size() || !file.flush())
            throw std::runtime_error("collection file cannot be written");
        answer.collectionWritten = true;
    }
    trace(QString::number(i + 1) + QStringLiteral(".Versuch-Result: ") + answer.result,
          debugChannel);
    return answer;
}

PublicAddressV6Answer discoverPublicAddressV6(const PublicAddressJob &job,
                                              platform::HttpClient *http)
{
    constexpr auto debugChannel = diagnostics::Channel::PublicAddressDetail;
    PublicAddressV6Answer answer;
    const qsizetype count = job.addressPages.size();
    const qsizetype first = job.pageIndexV6 >= 0 && job.pageIndexV6 < count ? job.pageIndexV6 : 0;
    QElapsedTimer walk;
    walk.start();
    for (qsizetype step = 0; step < count; ++step) {
        // Many pages of the list have no IPv6 address, and passing over one costs
        // a lookup only; lookups that hang (no resolver answers) end the walk.
        if (step > 0 && walk.elapsed() >= job.fetchOptions.timeoutMs)
            break;
        const qsizetype i = (first + step) % count;
        answer.pageIndex = int(i);
        const QString url = pageUrl(job.addressPages[i]);
        trace(QStringLiteral("IPv6 attempt %1: ").arg(i + 1) + url, debugChannel);
        platform::HttpClient::Outcome outcome;
        const QString page
            = fetchPage(http, url, job.fetchOptions, platform::IpFamily::V6, &outcome);
        if (outcome == platform::HttpClient::Outcome::NoAddress)
            continue;
        IpSlots addressSlots;
        scanPageV6(page, addressSlots);
        answer.address = agreedAddress(addressSlots, {});
        break;
    }
    trace(QStringLiteral("IPv6 attempt %1 result: ").arg(answer.pageIndex + 1) + answer.address,
          debugChannel);
    return answer;
}

} // namespace quovex::probes
