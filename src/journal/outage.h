#pragma once

#include <QString>
#include <optional>

namespace quovex::journal {

/** Where a loss of the connection lies, judged by the gateway as a witness. */
enum class OutageScope {
    Internet, ///< the gateway kept answering while the target did not
    Local,    ///< the gateway stopped answering too, or the default route is gone
    Unknown,  ///< the gateway never answered an echo, so it cannot tell
};

/** The stored word for a scope ("internet", "local", "unknown"). */
inline QString scopeName(OutageScope scope)
{
    switch (scope) {
    case OutageScope::Internet:
        return QStringLiteral("internet");
    case OutageScope::Local:
        return QStringLiteral("local");
    case OutageScope::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

/** One loss of the connection. Times are milliseconds since the epoch (UTC). */
struct Outage {
    qint64 id = 0; ///< row id once stored; 0 before
    qint64 startMs = 0;
    std::optional<qint64> endMs; ///< empty while it lasts
    QString target;
    OutageScope scope = OutageScope::Unknown;
    /** Closed at a later start of the program with the last time it was known
     *  to be running, rather than by an answer. */
    bool closedAtRestart = false;
};

} // namespace quovex::journal
