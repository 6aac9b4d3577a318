// What the journal benchmarks share: a journal of simulated days written
// through the program's own store, and medians of repeated timings.
#pragma once

#include "journal/journal_store.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

namespace quovex::bench {

inline constexpr qint64 kDayMs = 24 * 3600 * 1000LL;

inline double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

/** Wall time and the calling thread's processor time, in ms. The processor
 *  time tells the work's own cost on a machine that is busy with other work. */
struct Times {
    double wallMs = 0, cpuMs = 0;
};

/** The median wall and processor time of `runs` calls of `work`. */
template <typename F>
Times medianTimes(int runs, F &&work)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < std::max(runs, 1); ++i) {
        QElapsedTimer t;
        const double cpuStart = threadCpuMs();
        t.start();
        work();
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

/** What fillJournal() wrote. */
struct Filled {
    qint64 minutes = 0;
    int outages = 0;
    int changes = 0;
};

/** Writes `days` days of minutes from `startMs` (a whole minute) through the
 *  store, a day per transaction (the program writes a minute per transaction,
 *  which gives the same rows): 30 pings a minute (one every 2 s) to 8.8.8.8 at
 *  9..17 ms with a stray loss, gateway echoes, a new public address every
 *  other day and outages as a home line has them: none on most days, one or
 *  two on some, four on a bad day; most last seconds to three minutes, some up
 *  to 20 minutes, a few up to an hour and a half; one in seven is local (the
 *  gateway is gone too). The minutes inside an outage have no answers. Empty
 *  when the store cannot write. */
inline std::optional<Filled> fillJournal(const QString &path, qint64 startMs, int days,
                                         quint32 seed)
{
    using namespace quovex::journal;
    QRandomGenerator random(seed);
    JournalStore store(path, days + 1);
    Filled filled;
    for (int day = 0; day < days; ++day) {
        const qint64 dayStart = startMs + day * kDayMs;
        JournalBatch b;
        const int roll = int(random.bounded(100));
        const int outageCount = roll < 60 ? 0 : roll < 85 ? 1 : roll < 95 ? 2 : 4;
        // Each outage lies in its own part of the day, so that none overlap.
        const qint64 part = kDayMs / std::max(outageCount, 1);
        for (int i = 0; i < outageCount; ++i) {
            const int kind = int(random.bounded(100));
            const qint64 lengthMs = kind < 80   ? 20'000 + random.bounded(160'000)
                                    : kind < 95 ? 180'000 + random.bounded(1'020'000)
                                                : 1'200'000 + random.bounded(4'200'000);
            const qint64 from = dayStart + i * part
                                + qint64(random.bounded(int((part - lengthMs) / 1000))) * 1000;
            b.outages.push_back(
                Outage{0, from, from + lengthMs, QStringLiteral("8.8.8.8"),
                       random.bounded(7) == 0 ? OutageScope::Local : OutageScope::Internet, false});
        }
        for (int i = 0; i < 1440; ++i) {
            MinuteRow m;
            m.minuteMs = dayStart + i * kMinuteMs;
            m.target = QStringLiteral("8.8.8.8");
            m.sent = 30;
            m.gatewaySent = 30;
            const auto down
                = std::find_if(b.outages.begin(), b.outages.end(), [&](const Outage &o) {
                      return m.minuteMs + kMinuteMs > o.startMs && m.minuteMs < *o.endMs;
                  });
            if (down != b.outages.end()) {
                m.gatewayAnswered = down->scope == OutageScope::Local ? 0 : 30;
            } else {
                m.answered = 30 - int(random.bounded(100) == 0);
                const qint64 base = 9000 + random.bounded(8000);
                m.minRttUs = base;
                m.avgRttUs = base + random.bounded(3000);
                m.maxRttUs = *m.avgRttUs + random.bounded(40000);
                m.jitterUs = random.bounded(2000);
                m.gatewayAnswered = 30;
            }
            b.minutes.push_back(m);
        }
        if (day % 2 == 0)
            b.changes.push_back(Change{dayStart + qint64(random.bounded(1440)) * kMinuteMs,
                                       ChangeKind::PublicAddress, QString(),
                                       QStringLiteral("203.0.113.%1").arg(day % 250 + 1)});
        b.heartbeatMs = dayStart + kDayMs;
        if (!store.write(b))
            return std::nullopt;
        filled.minutes += qint64(b.minutes.size());
        filled.outages += outageCount;
        filled.changes += int(b.changes.size());
    }
    return filled;
}

} // namespace quovex::bench
