// Size and speed of the connection journal: a month of minute rows (43,200)
// written through the store, the file's size per month, and how long the
// history window's and the report's queries over those 30 days take, as a
// share of the 100 ms they may take at most.
//
// Usage: journal_bench

#include "journal/journal_reader.h"
#include "journal/journal_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

using namespace quovex::journal;

namespace {

constexpr int kDays = 30;
constexpr int kRuns = 15;
constexpr double kBudgetMs = 100.0;

struct Times {
    double wallMs, cpuMs;
};

double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

/** Median wall and processor time of a query; the processor time tells the
 *  query's own cost on a machine that is busy with other work. */
template <typename F>
Times median(F query)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        const double cpuStart = threadCpuMs();
        t.start();
        query();
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

void print(const char *what, const Times &t)
{
    std::printf("  %-22s %7.2f ms (%.3f of the budget), processor %6.2f ms (%.3f)\n", what,
                t.wallMs, t.wallMs / kBudgetMs, t.cpuMs, t.cpuMs / kBudgetMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    const qint64 start = 1'780'000'000'000 - 1'780'000'000'000 % kMinuteMs;
    const qint64 end = start + kDays * 1440 * kMinuteMs;
    QRandomGenerator random(7);
    {
        JournalStore store(path);
        // A day per transaction here; the program writes one minute each, which
        // gives the same rows.
        for (int day = 0; day < kDays; ++day) {
            JournalBatch b;
            for (int i = 0; i < 1440; ++i) {
                MinuteRow m;
                m.minuteMs = start + (day * 1440 + i) * kMinuteMs;
                m.target = QStringLiteral("8.8.8.8");
                m.sent = 30;
                m.answered = 30 - int(random.bounded(100) == 0);
                const qint64 base = 9000 + random.bounded(8000);
                m.minRttUs = base;
                m.avgRttUs = base + random.bounded(3000);
                m.maxRttUs = *m.avgRttUs + random.bounded(40000);
                m.jitterUs = random.bounded(2000);
                m.gatewaySent = 30;
                m.gatewayAnswered = 30;
                b.minutes.push_back(m);
            }
            if (day % 3 == 0)
                b.outages.push_back(Outage{
                    0, start + day * 86400000LL + 3600000, start + day * 86400000LL + 3690000,
                    QStringLiteral("8.8.8.8"), OutageScope::Internet, false});
            b.heartbeatMs = start + (day + 1) * 86400000LL;
            if (!store.write(b)) {
                std::fprintf(stderr, "journal_bench: cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    const qint64 bytes = QFileInfo(path).size();
    std::printf("file after %d days (%d minute rows): %lld bytes, %.1f bytes per row, %.2f MB "
                "per 30 days, %.1f MB per 400 days\n",
                kDays, kDays * 1440, bytes, double(bytes) / (kDays * 1440),
                double(bytes) / 1e6 * 30 / kDays, double(bytes) / 1e6 * 400 / kDays);

    JournalReader reader;
    if (!reader.open(path)) {
        std::fprintf(stderr, "journal_bench: %s\n", qPrintable(reader.error()));
        return 1;
    }
    const Times summary = median([&] { (void)reader.summary(start, end); });
    const Times buckets = median([&] { (void)reader.minuteBuckets(start, end, 720); });
    const Times outages = median([&] { (void)reader.outages(start, end); });
    std::printf("30 days, median of %d runs:\n", kRuns);
    print("summary", summary);
    print("720 slices", buckets);
    print("outages", outages);
    return summary.cpuMs < kBudgetMs && buckets.cpuMs < kBudgetMs ? 0 : 1;
}
