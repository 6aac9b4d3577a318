#include "platform/linux/linux_memory_facts.h"

#include <QFile>
#include <limits>

namespace quovex::platform {

namespace {
QByteArray lesen(const QString &pfad)
{
    QFile datei(pfad);
    // /proc files report a size of 0; read until the end instead.
    if (!datei.open(QIODevice::ReadOnly))
        return {};
    return datei.readAll();
}
} // namespace

std::optional<qint64> procKbWert(const QByteArray &text, const QByteArray &name)
{
    for (const QByteArray &zeile : text.split('\n')) {
        const qsizetype doppelpunkt = zeile.indexOf(':');
        if (doppelpunkt < 0 || zeile.left(doppelpunkt) != name)
            continue;
        const QList<QByteArray> teile = zeile.mid(doppelpunkt + 1).simplified().split(' ');
        if (teile.size() != 2 || teile[1] != "kB")
            return std::nullopt;
        bool ok = false;
        const qint64 kb = teile[0].toLongLong(&ok);
        if (!ok || kb < 0 || kb > std::numeric_limits<qint64>::max() / 1024)
            return std::nullopt;
        return kb * 1024;
    }
    return std::nullopt;
}

LinuxMemoryFacts::LinuxMemoryFacts(QString meminfo, QString status)
    : meminfo_(std::move(meminfo)), status_(std::move(status))
{
}

MemoryFigures LinuxMemoryFacts::read()
{
    MemoryFigures f;
    const QByteArray meminfo = lesen(meminfo_);
    f.totalPhysical = procKbWert(meminfo, "MemTotal");
    f.availablePhysical = procKbWert(meminfo, "MemAvailable");
    f.processResident = procKbWert(lesen(status_), "VmRSS");
    return f;
}

} // namespace quovex::platform
