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
    /** Asks the user a yes/no question; true for yes. Empty: a question box
     *  whose default is no. */
    std::function<bool(const QString &question)> confirm;
    /** The connection journal's file, as the history page shows it. */
    QString journalPath;
    /** Switches the connection journal on or off at once (its setting is
     *  already changed). */
    std::function<void(bool on)> switchJournal;
    /** The running journal keeps its minute rows this many days. */
    std::function<void(int days)> setJournalDays;
    /** Deletes the journal's history; `done` gets an empty text, else why not,
     *  on the interface thread (or never, when the program ends first). */
    std::function<void(std::function<void(const QString &error)> done)> clearHistory;
    /** Starts, moves or stops the metrics exports as the settings
     *  "metrics-listen" and "metrics-textfile-dir" now say (already changed
     *  and saved); returns an empty text, else why an export could not start. */
    std::function<QString()> applyMetrics;
    /** A folder chosen by the user starting from `start`; an empty text when
     *  cancelled. Empty: the platform folder dialog. */
    std::function<QString(const QString &start)> chooseFolder;
    /** The maker's pages; an empty address makes its control do nothing. */
    QString downloadPageUrl;
    QString supportPageUrlGerman;
    QString supportPageUrlEnglish;
};

} // namespace quovex::presentation
