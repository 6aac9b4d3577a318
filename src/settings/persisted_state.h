#pragma once

#include <QString>
#include <array>

namespace quovex::settings {

/** The ping target list as stored: slots 1..100, [0] unused. */
using TargetList = std::array<QString, 101>;

/** What the store keeps of the running program besides the settings: read at
 *  start and handed to the monitor, collected from it again for every save. */
struct PersistedState {
    bool pinned = false; ///< saved only; loading goes to Settings::windowPinned
    QString startStamp;
    TargetList targetList;
    QString currentTarget = QStringLiteral("default");
};

} // namespace quovex::settings
