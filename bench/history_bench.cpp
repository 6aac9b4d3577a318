// Time to load and draw the history window over a journal of 400 days of
// minutes (576,000 rows, outages as a home line has them): for the ranges
// "last 30 days" (goal: at most 200 ms) and "all" (400 days), what the window
// does on showing a range, on the interface thread here: the loader's queries,
// the chart's data, the outage table and the summary line set, then the chart
// and the whole window drawn into a pixmap at the window's normal size. The
// reference, measured in the same run, is the window over the last day.
// Medians of several runs, wall and processor time of the thread.
//
// Usage: history_bench [runs per figure, default 7]
//   Uses the offscreen platform unless QT_QPA_PLATFORM is set.

#include "journal_fill.h"

#include "presentation/history_chart.h"
#include "presentation/history_loader.h"
#include "presentation/history_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

using namespace quovex::presentation;
using quovex::bench::Times;

namespace {

constexpr int kDays = 400;
constexpr double kGoalMs = 200.0;

void print(const char *what, const Times &t, const Times &reference)
{
    std::printf("    %-34s %8.1f ms  processor %8.1f ms  %6.1fx the last day\n", what, t.wallMs,
                t.cpuMs, reference.wallMs > 0 ? t.wallMs / reference.wallMs : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / quovex::journal::kMinuteMs
                       * quovex::journal::kMinuteMs;
    QElapsedTimer writing;
    writing.start();
    const auto filled
        = quovex::bench::fillJournal(path, now - kDays * quovex::bench::kDayMs, kDays, 11);
    if (!filled) {
        std::fprintf(stderr, "history_bench: cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("journal of %d days: %lld minute rows, %d outages, %.1f MB, written in %.1f s\n",
                kDays, filled->minutes, filled->outages, double(QFileInfo(path).size()) / 1e6,
                double(writing.elapsed()) / 1e3);

    HistoryServices services;
    services.journalPath = path;
    services.nowMs = [now] { return now; };
    HistoryWindow window(services);
    window.show();
    QCoreApplication::processEvents();
    auto *range = window.findChild<QComboBox *>(QStringLiteral("co_range"));
    auto *chart = window.findChild<HistoryChart *>();
    if (!range || !chart) {
        std::fprintf(stderr, "history_bench: the window has no range box or chart\n");
        return 1;
    }
    std::printf("window %dx%d, plot %d px wide; median of %d runs each\n", window.width(),
                window.height(), chart->plotRect().width(), runs);

    struct Figures {
        Times queries, shown, chartDrawn, windowDrawn, total;
        size_t buckets = 0, outages = 0;
    };
    const auto measure = [&](HistorySpan span) {
        range->setCurrentIndex(int(span)); // loads once, not counted
        QCoreApplication::processEvents();
        Figures f;
        const HistoryQuery query{path, span, now, chart->plotRect().width()};
        f.queries = quovex::bench::medianTimes(runs, [&] { (void)loadHistory(query); });
        f.shown = quovex::bench::medianTimes(runs, [&] { window.reload(); });
        f.chartDrawn = quovex::bench::medianTimes(runs, [&] { (void)chart->grab(); });
        f.windowDrawn = quovex::bench::medianTimes(runs, [&] { (void)window.grab(); });
        f.total = quovex::bench::medianTimes(runs, [&] {
            window.reload();
            (void)window.grab();
        });
        f.buckets = window.data().buckets.size();
        f.outages = window.data().outages.size();
        return f;
    };
    const Figures day = measure(HistorySpan::LastDay);
    for (const auto &[span, name] : {std::pair{HistorySpan::LastMonth, "last 30 days"},
                                     std::pair{HistorySpan::All, "all (400 days)"}}) {
        const Figures f = measure(span);
        std::printf("  %s: %zu buckets, %zu outages\n", name, f.buckets, f.outages);
        print("loader's queries", f.queries, day.queries);
        print("queries + chart, table, summary set", f.shown, day.shown);
        print("chart drawn", f.chartDrawn, day.chartDrawn);
        print("window drawn", f.windowDrawn, day.windowDrawn);
        print("load and draw (set + window drawn)", f.total, day.total);
        if (span == HistorySpan::LastMonth)
            std::printf("    goal <= %.0f ms: %.2f of it (processor %.2f)\n", kGoalMs,
                        f.total.wallMs / kGoalMs, f.total.cpuMs / kGoalMs);
        else
            std::printf("    no goal; %.2f of the 30 days' %.0f ms\n", f.total.wallMs / kGoalMs,
                        kGoalMs);
    }
    std::printf("  reference, last day: %zu buckets, load and draw %.1f ms, processor %.1f ms\n",
                day.buckets, day.total.wallMs, day.total.cpuMs);
    return 0;
}
