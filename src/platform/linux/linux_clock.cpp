/*
 * Supplies a millisecond counter, the local date and time, and an estimate of the processor's
 * clock in MHz. Local time goes through a cache that holds one UTC offset and the minute it
 * belongs to, both under a mutex. The clock estimate falls through its sources in turn, from a
 * measurement where the processor allows it, through what the system reports, to a fixed value;
 * the helpers pass 0 for unknown.
 */
#include "platform/linux/linux_clock.h"

#include <QFile>
#include <chrono>
#include <ctime>
#include <thread>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace quovex::platform {

namespace {

constexpr double kFallbackMhz = 2000.0;

/** Nominal clock from sysfs (kHz) or /proc/cpuinfo (MHz); 0 when unknown. */
double nominalMhz()
{
    // The base frequency comes first because the maximum may include turbo speeds. A file holding
    // 2400000 gives 2400 MHz.
    for (const char *path : {"/sys/devices/system/cpu/cpu0/cpufreq/base_frequency",
                             "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const double khz = file.readAll().trimmed().toDouble(&ok);
            if (ok && khz > 0)
                return khz / 1000.0;
        }
    }
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly))
        return mhzFromCpuinfo(cpuinfo.readAll());
    return 0;
}

} // namespace

double mhzFromCpuinfo(const QByteArray &cpuinfo)
{
    // The first processor's line "cpu MHz\t\t: 2400.000".
    for (const QByteArray &line : cpuinfo.split('\n')) {
        if (!line.startsWith("cpu MHz"))
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray value = line.mid(colon + 1).trimmed();
        qsizetype end = 0;
        // Stops at the first character that is neither digit nor dot, so text after the number
        // does no harm.
        while (end < value.size()
               && ((value[end] >= '0' && value[end] <= '9') || value[end] == '.'))
            ++end;
        if (end == 0)
            continue;
        bool ok = false;
        const double mhz = value.left(end).toDouble(&ok);
        // The first line with a number decides: if that is malformed, such as 1.2.3, the result is
        // 0 and later processors are not tried.
        return ok ? mhz : 0;
    }
    return 0;
}

double clockRateFromTicks(uint64_t ticks, double microseconds)
{
    // Ticks per microsecond are MHz: 240000000 ticks in 100000 microseconds give 2400.
    return microseconds > 0 ? double(ticks) / microseconds : 0.0;
}

uint32_t LinuxClock::nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    // Wraps to 0 after about 49.7 days, so compare readings by unsigned 32-bit subtraction.
    return uint32_t(ms);
}

LocalTimeCache::LocalTimeCache(OffsetSource offsetSource) : offsetSource_(std::move(offsetSource))
{}

QDateTime LocalTimeCache::fromUtc(const QDateTime &utc)
{
    const qint64 ms = utc.toMSecsSinceEpoch();
    // Rounds down, also before 1970: -60001 ms gives minute -2, where plain division would give
    // -1.
    const qint64 minute = ms >= 0 ? ms / 60000 : (ms - 59999) / 60000;
    int offsetSeconds;
    {
        std::lock_guard lock(mutex_);
        if (minute != minute_) {
            // Runs with the mutex held, so the source must not call back into this cache. The
            // minute is stored afterwards, so a source that throws is asked again next time.
            offsetSeconds_ = offsetSource_(utc);
            minute_ = minute;
        }
        offsetSeconds = offsetSeconds_;
    }
    return utc.toOffsetFromUtc(offsetSeconds);
}

LinuxClock::LinuxClock()
    : localTime_([](const QDateTime &utc) { return utc.toLocalTime().offsetFromUtc(); })
{}

QDateTime LinuxClock::now()
{
    return localTime_.fromUtc(QDateTime::currentDateTimeUtc());
}

double LinuxClock::measureClockRate()
{
    double mhz = 0;
#if defined(__x86_64__) || defined(__i386__)
    // Divided by the time that really passed: a late wake-up on a busy machine
    // must not raise the clock, and with it the cycle period.
    const auto startedAt = std::chrono::steady_clock::now();
    const uint64_t start = __rdtsc();
    // Holds up the calling thread for at least this long.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint64_t end = __rdtsc();
    const auto endedAt = std::chrono::steady_clock::now();
    mhz = clockRateFromTicks(
        end - start, std::chrono::duration<double, std::micro>(endedAt - startedAt).count());
#endif
    if (mhz < 1.0)
        mhz = nominalMhz();
    return mhz >= 1.0 ? mhz : kFallbackMhz;
}

} // namespace quovex::platform
