#pragma once

#include "core/ping_result.h"

#include <QString>
#include <functional>

namespace quovex::core {

class Monitor;

/** One log line of a ping: nr TAB zeit TAB rtt TAB [wanip] TAB ip TAB (ws) TAB
 *  status TAB bemerkung, ended by CR LF. */
QString logLine(const PingResult &p);

/** The ping log: appends the history's records not yet written to the file
 *  "LogDir" + "LogFile", in ascending ping number. Interface thread only. */
class PingLog {
public:
    explicit PingLog(Monitor &monitor);

    /** Told the system's error text when a write fails; called once per streak of
     *  failed writes, not again until a write has succeeded. */
    std::function<void(const QString &error)> onWriteError;

    /** Appends every history record newer than `lastLoggedNumber`. Only a batch
     *  that reached the file moves `lastLoggedNumber` on, so a failed batch is
     *  written again by the next call; a failed write leaves the file as it was.
     *  True when everything pending is in the file. */
    bool save();

    /** Whether the last write failed. */
    bool failing() const { return failing_; }

private:
    Monitor &monitor_;
    bool failing_ = false;
};

} // namespace quovex::core
