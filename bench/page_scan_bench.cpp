// Scanning a capped page for addresses. Reference: one pass over the same text
// that only finds its dots. Prints the scan's time as a multiple of it, and the
// scan of a page four times as long as a multiple of four scans (about 1 when
// the scan stays linear).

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
    };
    for (const auto &page : pages) {
        const QString text = probes::pageFromBlocks(page.body);
        volatile qsizetype dots = 0;
        const qint64 reference = nanos([&] {
            qsizetype n = 0;
            for (qsizetype i = text.indexOf(u'.'); i >= 0; i = text.indexOf(u'.', i + 1))
                ++n;
            dots = n;
        });
        QString answer;
        const qint64 scan = nanos([&] { answer = probes::addressFromPage(text); });
        const QString fourfold = text.repeated(4);
        const qint64 longScan = nanos([&] { probes::addressFromPage(fourfold); });
        std::printf("%-28s scan/reference %6.1f  4x page/4x scan %5.2f  (%.1f ms, answer %s)\n",
                    page.name, double(scan) / double(reference),
                    double(longScan) / (4.0 * double(scan)), double(scan) / 1e6,
                    qPrintable(answer));
    }
    return 0;
}
