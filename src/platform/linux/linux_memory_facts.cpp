/*
 * Takes memory figures from the text of two /proc files, opened anew on each read(). Each figure
 * is looked up by itself, so one that is missing or malformed stays empty without affecting the
 * others; an unreadable file counts as an empty text.
 */
#include "platform/linux/linux_memory_facts.h"

#include <QFile>
#include <limits>

namespace quovex::platform {

namespace {
QByteArray readFile(const QString &path)
{
    QFile file(path);
    // /proc files report a size of 0; read until the end instead.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
} // namespace

std::optional<qint64> procKbValue(const QByteArray &text, const QByteArray &name)
{
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon) != name)
            continue;
        const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
        if (parts.size() != 2 || parts[1] != "kB")
            return std::nullopt;
        bool ok = false;
        const qint64 kb = parts[0].toLongLong(&ok);
        // The upper bound keeps the multiplication below from overflowing; a value of 16 gives
        // 16384 bytes.
        if (!ok || kb < 0 || kb > std::numeric_limits<qint64>::max() / 1024)
            return std::nullopt;
        return kb * 1024;
    }
    return std::nullopt;
}

LinuxMemoryFacts::LinuxMemoryFacts(QString meminfo, QString status)
    : meminfo_(std::move(meminfo)), status_(std::move(status))
{}

MemoryFigures LinuxMemoryFacts::read()
{
    MemoryFigures f;
    // Both system figures come from one reading of the file, so they belong together.
    const QByteArray meminfo = readFile(meminfo_);
    f.totalPhysical = procKbValue(meminfo, "MemTotal");
    f.availablePhysical = procKbValue(meminfo, "MemAvailable");
    f.processResident = procKbValue(readFile(status_), "VmRSS");
    return f;
}

} // namespace quovex::platform
