#pragma once

#include "platform/autostart.h"

#include <QColor>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace quovex::presentation {

class Language;

/** What the options window needs besides the monitor. Every member may stay
 *  empty; the effect is then skipped. */
struct OptionsServices {
    Language *language = nullptr;
    platform::Autostart *autostart = nullptr;
    platform::Priority *priority = nullptr;
    /** Opens an address in the default browser. */
    std::function<void(const QUrl &)> openUrl;
    /** A colour chosen by the user starting from `start`; nothing when cancelled.
     *  Empty: the platform colour dialog. */
    std::function<std::optional<QColor>(const QColor &start)> colorDialog;
    /** Tells the user why a switch did not take (autostart entry, hot key).
     *  Empty: a box that does not block. */
    std::function<void(const QString &)> message;
    /** Releases the address hot key, then binds the key the settings name when
     *  it is switched on; true when a key is bound now. */
    std::function<bool()> bindHotkey;
    /** Shows (true) or removes (false) the program's icon in the notification area. */
    std::function<void(bool shown)> showTrayIcon;
    /** The maker's pages; an empty address makes its control do nothing. */
    QString downloadPageUrl;
    QString supportPageUrlGerman;
    QString supportPageUrlEnglish;
};

} // namespace quovex::presentation
