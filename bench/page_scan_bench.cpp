// Scanning a capped page for addresses of each family. Reference: one pass over
// the same text that only finds the family's separators (dots, colons). Prints
// the scan's time as a multiple of it, and the scan of a page four times as
// long as a multiple of four scans (about 1 when the scan stays linear).

#include "probes/public_address.h"

#include <QElapsedTimer>
#include <cstdio>

using namespace quovex;

namespace {

qint64 nanos(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return std::max<qint64>(1, t.nsecsElapsed());
}

} // namespace

int main()
{
    const struct {
        const char *name;
        QByteArray body;
    } pages[] = {
        {"1 MiB of addresses", QByteArray("1.2.3.4 ").repeated((1 << 20) / 8)},
        {"1 MiB of dots", QByteArray(1 << 20, '.')},
        {"1 MiB of text, one address", QByteArray(1 << 20, 'x').append("IP 5.6.7.8")},
        {"1 MiB of IPv6 addresses", QByteArray("2001:db8::7 ").repeated((1 << 20) / 12)},
        {"1 MiB of colons", QByteArray(1 << 20, ':')},
        {"1 MiB of short colon runs", QByteArray("1::1 ").repeated((1 << 20) / 5)},
        {"1 MiB of hex, one colon", QByteArray(1 << 20, 'a').append(":")},
        {"1 MiB of text, one IPv6", QByteArray(1 << 20, 'x').append("IP 2001:db8::7")},
    };
    for (const auto &page : pages) {
        const QString text = probes::pageFromBlocks(page.body);
        const QString fourfold = text.repeated(4);
        for (const auto &[family, separator] :
             {std::pair{platform::IpFamily::V4, u'.'}, std::pair{platform::IpFamily::V6, u':'}}) {
            volatile qsizetype found = 0;
            const qint64 reference = nanos([&, separator = separator] {
                qsizetype n = 0;
                for (qsizetype i = text.indexOf(separator); i >= 0;
                     i = text.indexOf(separator, i + 1))
                    ++n;
                found = n;
            });
            QString answer;
            const qint64 scan
                = nanos([&, family = family] { answer = probes::addressFromPage(text, family); });
            const qint64 longScan
                = nanos([&, family = family] { probes::addressFromPage(fourfold, family); });
            std::printf("%-28s %s scan/reference %6.1f  4x page/4x scan %5.2f  (%.1f ms, answer "
                        "%s)\n",
                        page.name, family == platform::IpFamily::V4 ? "IPv4" : "IPv6",
                        double(scan) / double(reference), double(longScan) / (4.0 * double(scan)),
                        double(scan) / 1e6, qPrintable(answer));
        }
    }
    return 0;
}
