// Size and speed of the connection journal: a month of minute rows (43,200)
// with outages as a home line has them, written through the store; the file's
// size per month against the goal of 2 MB; the work the writer does each
// minute, as processor seconds per hour; and how long the history window's and
// the report's queries over those 30 days take, as a share of the 100 ms they
// may take at most.
//
// Usage: journal_bench

#include "journal_fill.h"

#include "journal/journal_reader.h"
#include "journal/journal_store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

using namespace quovex::journal;
using quovex::bench::Times;

namespace {

constexpr int kDays = 30;
constexpr int kRuns = 15;
constexpr double kBudgetMs = 100.0;
constexpr double kMonthGoalMb = 2.0;
/** Minutes written one at a time, as the program writes them. */
constexpr int kSingleWrites = 60;

void print(const char *what, const Times &t)
{
    std::printf("  %-22s %7.2f ms (%.3f of the budget), processor %6.2f ms (%.3f)\n", what,
                t.wallMs, t.wallMs / kBudgetMs, t.cpuMs, t.cpuMs / kBudgetMs);
}

MinuteRow minuteAt(qint64 minuteMs)
{
    MinuteRow m;
    m.minuteMs = minuteMs;
    m.target = QStringLiteral("8.8.8.8");
    m.sent = m.answered = m.gatewaySent = m.gatewayAnswered = 30;
    m.minRttUs = 11000;
    m.avgRttUs = 12500;
    m.maxRttUs = 31000;
    m.jitterUs = 800;
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    const qint64 start = 1'780'000'000'000 - 1'780'000'000'000 % kMinuteMs;
    const qint64 end = start + kDays * 1440 * kMinuteMs;
    const auto filled = quovex::bench::fillJournal(path, start, kDays, 7);
    if (!filled) {
        std::fprintf(stderr, "journal_bench: cannot write %s\n", qPrintable(path));
        return 1;
    }
    const qint64 bytes = QFileInfo(path).size();
    const double monthMb = double(bytes) / 1e6 * 30 / kDays;
    std::printf(
        "file after %d days (%lld minute rows, %d outages): %lld bytes, %.1f bytes per row, "
        "%.2f MB per 30 days (goal <= %.1f MB: %.2f of it), %.1f MB per 400 days\n",
        kDays, filled->minutes, filled->outages, bytes, double(bytes) / double(filled->minutes),
        monthMb, kMonthGoalMb, monthMb / kMonthGoalMb, double(bytes) / 1e6 * 400 / kDays);

    // The writer's work each minute: one minute's row in a transaction of its
    // own, on a journal that already holds the month (old minutes are dropped
    // once an hour of writes, which the 60 writes include).
    {
        JournalStore store(path);
        JournalBatch first;
        first.minutes.push_back(minuteAt(end));
        first.heartbeatMs = end + kMinuteMs;
        store.write(first); // opens the file; not counted
        const Times hour = quovex::bench::medianTimes(1, [&] {
            for (int i = 1; i <= kSingleWrites; ++i) {
                JournalBatch b;
                b.minutes.push_back(minuteAt(end + i * kMinuteMs));
                b.heartbeatMs = end + (i + 1) * kMinuteMs;
                store.write(b);
            }
        });
        std::printf("writing a minute's row (%d writes, as an hour of the program): %.2f ms wall, "
                    "%.2f ms processor each; %.3f s processor per hour of writes (%.2f of the "
                    "0.3 s/h the whole journal may cost)\n",
                    kSingleWrites, hour.wallMs / kSingleWrites, hour.cpuMs / kSingleWrites,
                    hour.cpuMs / 1000, hour.cpuMs / 1000 / 0.3);
    }

    JournalReader reader;
    if (!reader.open(path)) {
        std::fprintf(stderr, "journal_bench: %s\n", qPrintable(reader.error()));
        return 1;
    }
    const Times summary
        = quovex::bench::medianTimes(kRuns, [&] { (void)reader.summary(start, end); });
    const Times buckets
        = quovex::bench::medianTimes(kRuns, [&] { (void)reader.minuteBuckets(start, end, 720); });
    const Times outages
        = quovex::bench::medianTimes(kRuns, [&] { (void)reader.outages(start, end); });
    std::printf("30 days, median of %d runs:\n", kRuns);
    print("summary", summary);
    print("720 slices", buckets);
    print("outages", outages);
    return summary.cpuMs < kBudgetMs && buckets.cpuMs < kBudgetMs ? 0 : 1;
}
