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
        return mhzAusCpuinfo(cpuinfo.readAll());
    return 0;
}

} // namespace

double mhzAusCpuinfo(const QByteArray &cpuinfo)
{
    // The first processor's line "cpu MHz\t\t: 2400.000".
    for (const QByteArray &zeile : cpuinfo.split('\n')) {
        if (!zeile.startsWith("cpu MHz"))
            continue;
        const qsizetype doppelpunkt = zeile.indexOf(':');
        if (doppelpunkt < 0)
            continue;
        const QByteArray wert = zeile.mid(doppelpunkt + 1).trimmed();
        qsizetype ende = 0;
        while (ende < wert.size() && ((wert[ende] >= '0' && wert[ende] <= '9') || wert[ende] == '.'))
            ++ende;
        if (ende == 0)
            continue;
        bool ok = false;
        const double mhz = wert.left(ende).toDouble(&ok);
        return ok ? mhz : 0;
    }
    return 0;
}

double taktAusMessung(uint64_t ticks, double mikrosekunden)
{
    return mikrosekunden > 0 ? double(ticks) / mikrosekunden : 0.0;
}

uint32_t LinuxClock::zeitMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    return uint32_t(ms);
}

Ortszeit::Ortszeit(Versatz versatz) : versatz_(std::move(versatz)) {}

QDateTime Ortszeit::aus(const QDateTime &utc)
{
    const qint64 ms = utc.toMSecsSinceEpoch();
    const qint64 minute = ms >= 0 ? ms / 60000 : (ms - 59999) / 60000;
    int sekunden;
    {
        std::lock_guard lock(mutex_);
        if (minute != minute_) {
            sekunden_ = versatz_(utc);
            minute_ = minute;
        }
        sekunden = sekunden_;
    }
    return utc.toOffsetFromUtc(sekunden);
}

LinuxClock::LinuxClock()
    : ortszeit_([](const QDateTime &utc) { return utc.toLocalTime().offsetFromUtc(); })
{
}

QDateTime LinuxClock::now() { return ortszeit_.aus(QDateTime::currentDateTimeUtc()); }

double LinuxClock::cpuTaktMessen()
{
    double mhz = 0;
#if defined(__x86_64__) || defined(__i386__)
    // Divided by the time that really passed: a late wake-up on a busy machine
    // must not raise the clock, and with it the cycle period.
    const auto anfang = std::chrono::steady_clock::now();
    const uint64_t start = __rdtsc();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint64_t end = __rdtsc();
    const auto ende = std::chrono::steady_clock::now();
    mhz = taktAusMessung(end - start, std::chrono::duration<double, std::micro>(ende - anfang).count());
#endif
    if (mhz < 1.0)
        mhz = nominalMhz();
    return mhz >= 1.0 ? mhz : kFallbackMhz;
}

} // namespace quovex::platform
