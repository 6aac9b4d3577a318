#pragma once

#include "platform/memory_facts.h"

#include <QString>

namespace quovex::platform {

/** MemTotal and MemAvailable of /proc/meminfo, VmRSS of /proc/self/status.
 *  The paths are parameters so that a test can hand in files of its own. */
class LinuxMemoryFacts : public MemoryFacts {
public:
    explicit LinuxMemoryFacts(QString meminfo = QStringLiteral("/proc/meminfo"),
                              QString status = QStringLiteral("/proc/self/status"));
    MemoryFigures read() override;

private:
    QString meminfo_;
    QString status_;
};

/** The value of a "Name:   1234 kB" line of a /proc file, in bytes; empty when
 *  the line is missing or malformed. */
std::optional<qint64> procKbValue(const QByteArray &text, const QByteArray &name);

} // namespace quovex::platform
