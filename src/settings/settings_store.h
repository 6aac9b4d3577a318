#pragma once

#include "settings/persisted_state.h"
#include "settings/settings.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <array>
#include <functional>

class QSettings;

namespace quovex::settings {

inline constexpr int kMinPingInterval = 1000;
inline constexpr int kMaxPingInterval = 30000;
inline constexpr int kMinExpertFontSize = 6, kMaxExpertFontSize = 35, kDefaultExpertFontSize = 14;
inline constexpr int kMinFontSize = 12, kMaxFontSize = 50, kDefaultFontSize = 18;
inline constexpr int kMaxInertia = 10, kDefaultInertia = 3;
inline constexpr int kMaxTransparency = 170, kDefaultTransparency = 50;
inline constexpr int kMaxHotkeyTextLength = 30;
inline constexpr int kMaxOptionsPage = 9; ///< the options window has pages 0..9
inline constexpr int kMinJournalDays = 1, kMaxJournalDays = 3650, kDefaultJournalDays = 400;
inline constexpr int kMaxNotifyAfterSeconds = 3600, kDefaultNotifyAfterSeconds = 10;

/** Organisation and application under which the store lives; on Linux the file is
 *  $XDG_CONFIG_HOME/Brightfold/Quovex.conf. */
inline constexpr char kOrganisation[] = "Brightfold";
inline constexpr char kApplication[] = "Quovex";

/** The value name of list slot n (1..100): "ping adress 01" … "ping adress 100". */
QString slotName(int n);

/** True when every character of `text` may be typed by the address hot key
 *  (blank * + - 0-9 < > ? A-Z a-z Ä Ö Ü ß ä ö ü). */
bool hotkeyTextValid(const QString &text);

/** The restart delay as loaded: a valid time below 00:00:05 (or no valid time at
 *  all) gives "00:00:30", one above 00:30:00 gives "00:30:00"; the result is
 *  always written "hh:nn:ss". */
QString checkedRestartDelay(const QString &text);

/** The start stamp: start date and time (short date, long time of the system
 *  locale) # program version "a.b.c.d" # system language name, at most seven
 *  characters, lower case. */
QString makeStartStamp(const QDateTime &start, const QString &systemLanguage);

/** The message for a hot key that cannot be bound: "Hotkey: F2 initialization failed". */
QString hotkeyErrorText(const QString &key);

/** What the store needs of the interface language; the language catalogue
 *  provides it, tests may provide their own. */
class LanguageSource {
public:
    virtual ~LanguageSource() = default;
    /** The system language name as read once at start, at most seven characters. */
    virtual QString systemLanguage() const = 0;
    /** Number of entries of the normal-mode display choice list (online or offline). */
    virtual int choiceCount(bool online) const = 0;
    /** Applies a "sprache" setting to the interface texts. */
    virtual void applyLanguage(const QString &language) = 0;
};

/** What loading and saving ask of the windows. Every member may stay empty; that
 *  effect is then skipped (a missing initHotkey counts as success). */
struct StoreEffects {
    std::function<bool()> initHotkey; ///< true when the hot key is registered
    std::function<void(const QString &)> message; ///< modal message; returns when closed
    std::function<void()> showTrayIcon;
    std::function<void()> hideStatusLabel; ///< hide the normal-mode status label
    std::function<void()> clearStatusLabel; ///< empty its text
    std::function<void(bool checked)> setLogMenuChecked; ///< check mark of the menu item
    std::function<void()> saveLog; ///< write the ping log
    /** Told why a save failed (all settings or the window values), once per
     *  series of failed saves: not again until a save has succeeded. */
    std::function<void(const QString &)> onSaveError;
};

/** The per-user settings store: loads into and saves from the settings and the
 *  program's persisted state (ping targets, start stamp, pinned window). The
 *  caller hands the loaded state to the monitor and collects it again for a
 *  save. Interface thread only.
 *
 *  Label colours and font sizes live in the settings only; the displays read them from
 *  there, and whoever changes one changes the field, since the save writes it. */
class SettingsStore {
public:
    /** `screen` is the primary screen's size, for the placement defaults;
     *  `language` supplies the display choice lists the loader checks against and
     *  applies the loaded language. The settings and the language must outlive
     *  the store. */
    SettingsStore(Settings &settings, LanguageSource &language, QSize screen);

    StoreEffects effects;
    QSize screenSize;
    /** Set by the diagnostics window: every save ends by removing the store again. */
    bool clearAfterSave = false;
    /** Folder of the program file, the preferred home of the log file. */
    QString programFolder;

    /** Sets every default, reads every stored value, applies the checks and
     *  effects. A value of the wrong kind stops the reading there and makes the
     *  result false; the checks run all the same. */
    bool load(PersistedState &state);
    /** Writes every value, removes the values of empty list slots, then writes the
     *  log when logging is on and removes the store when `clearAfterSave` is
     *  set. False when the store could not be written; the first failure of a
     *  series is reported on standard error and through `onSaveError`. */
    bool save(const PersistedState &state);
    /** Writes only the ten window values; false when the store could not be
     *  written, reported as for save(). */
    bool saveWindowPlacement();
    /** Removes the whole store; the outcome is not checked. */
    void clearStoredSettings();

    /** The start-up load: a store that fails to load is kept beside itself as
     *  "<file>.damaged", removed, and read once more; the checks and effects then
     *  run once on the result and the loaded language is applied. False when the
     *  stored file was damaged. List slots, the choice indexes and "ping adress akt" keep what
     *  the failed read had found. When no copy can be made the file is renamed
     *  instead; when that fails too, standard error says so once. */
    bool loadAtStart(PersistedState &state);

    /** Path of the store's file. */
    QString fileName() const;
    /** Where the log goes when its stored path is gone: the program folder when
     *  it is writable, else the per-user application data folder; ends in "/". */
    QString defaultLogFolder() const;

private:
    void setDefaults(PersistedState &state);
    /** Reads every stored value; false at the first value of the wrong kind. */
    bool readValues(PersistedState &state);
    void checkValues();
    /** Ends a series of failed saves, or reports the first failure of one. */
    bool noteSaveStatus(const QSettings &s);

    Settings &settings_;
    LanguageSource &language_;
    bool saveFailing_ = false;
};

} // namespace quovex::settings
