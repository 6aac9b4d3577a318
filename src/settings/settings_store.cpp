#include "settings/settings_store.h"

#include "core/hotkey_characters.h"
#include "diagnostics/trace.h"
#include "metrics/listen_address.h"
#include "quovex_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTime>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

namespace quovex::settings {

namespace {

const QString kDefaultRestartDelay = QStringLiteral("00:00:30");
const QString kSlotPrefix = QStringLiteral("ping adress ");

using SlotList = TargetList;

/** One stored value: where it is loaded into and, where different, saved from. */
struct Row {
    using Target = std::variant<int *, bool *, QString *, Color *, SlotList *>;
    QString name;
    Target loadInto;
    Target saveFrom;
};

Row row(const char *name, Row::Target target)
{
    return {QString::fromUtf8(name), target, target};
}

/** Every row in load and save order; the first ten are the window values. */
std::vector<Row> rows(Settings &c, PersistedState &m)
{
    std::vector<Row> t = {
        row("Window exp left", &c.expertWindowLeft),
        row("Window exp top", &c.expertWindowTop),
        row("Window exp height", &c.expertWindowHeight),
        row("Window exp width", &c.expertWindowWidth),
        row("Window nor left", &c.normalWindowLeft),
        row("Window nor top", &c.normalWindowTop),
        row("Window nor height", &c.normalWindowHeight),
        row("Window nor width", &c.normalWindowWidth),
        row("Window opt left", &c.optionsWindowLeft),
        row("Window opt top", &c.optionsWindowTop),
        row("ping-speed", &c.pingInterval),
        row("ping-beep", &c.pingBeep),
        row("Hotkey-on", &c.hotkeyEnabled),
        row("Hotkey-key", &c.hotkeyKey),
        row("Hotkey-prae", &c.hotkeyPrefix),
        row("Hotkey-post", &c.hotkeySuffix),
        row("autostart", &c.autostart),
        row("restart", &c.restartEnabled),
        row("restartsound", &c.restartSound),
        row("sekunden bis restart", &c.restartDelay),
        row("sprache", &c.language),
        row("Icon", &c.hideTrayIcon),
        row("Expertenmodus", &c.expertMode),
        {QStringLiteral("Fenster fix"), &c.windowPinned, &m.pinned},
        row("onlinetext", &c.onlineText),
        row("offlinetext", &c.offlineText),
        row("onlinetext-Liste", &c.onlineTextChoice),
        row("offlinetext-Liste", &c.offlineTextChoice),
    };
    for (size_t i = 0; i < kLabelNames.size(); ++i)
        t.push_back({QStringLiteral("Anzeige %1 IP").arg(QLatin1String(kLabelNames[i].storedName)),
                     &c.labelShown[i], &c.labelShown[i]});
    for (size_t i = 0; i < kLabelNames.size(); ++i)
        t.push_back({QStringLiteral("Farbe %1 IP").arg(QLatin1String(kLabelNames[i].storedName)),
                     &c.labelColor[i], &c.labelColor[i]});
    const std::vector<Row> rest = {
        row("Farbe Hintergrund", &c.backgroundColor),
        row("Farbe Stift", &c.penColor),
        row("Farbe online Hintergrund", &c.onlineBackgroundColor),
        row("Farbe online Stift", &c.onlinePenColor),
        row("Farbe offline Hintergrund", &c.offlineBackgroundColor),
        row("Farbe offline Stift", &c.offlinePenColor),
        row("Expert Font Size", &c.expertFontSize),
        row("Font Size", &c.fontSize),
        row("Trägheit", &c.inertia),
        row("Transparenz", &c.transparency),
        row("Style", &m.startStamp),
        {QString(), &m.targetList, &m.targetList},
        // Saved from the target last chosen, so a target taken over in an earlier
        // run survives the next start even when it was not tested again.
        row("ping adress akt", &m.currentTarget),
        row("loggen", &c.logging),
        row("LogDir", &c.logDir),
        row("LogFile", &c.logFile),
        row("Register_nor", &c.normalOptionsPage),
        row("Register_exp", &c.expertOptionsPage),
        row("journal", &c.journalEnabled),
        row("journal-days", &c.journalDays),
        row("notify", &c.notificationsEnabled),
        row("notify-after-s", &c.notifyAfterSeconds),
        row("metrics-listen", &c.metricsListen),
        row("metrics-textfile-dir", &c.metricsTextfileDir),
    };
    t.insert(t.end(), rest.begin(), rest.end());
    return t;
}

/** A number value: in the file, text that is a 32-bit decimal integer. */
bool readNumber(const QVariant &v, int &out)
{
    if (v.typeId() == QMetaType::Int) {
        out = v.toInt();
        return true;
    }
    if (v.typeId() != QMetaType::QString)
        return false;
    bool ok = false;
    const int x = v.toString().toInt(&ok, 10);
    if (ok)
        out = x;
    return ok;
}

bool readText(const QVariant &v, QString &out)
{
    QString t;
    if (v.typeId() == QMetaType::QString)
        t = v.toString();
    else if (v.typeId() == QMetaType::QStringList)
        t = v.toStringList().join(QLatin1String(", ")); // an unquoted text with commas
    else if (!v.isValid())
        t.clear();
    else
        return false;
    const qsizetype null = t.indexOf(QChar(0));
    if (null >= 0)
        t.truncate(null);
    out = t;
    return true;
}

/** Reads one row into its target; false when a stored value has the wrong kind. */
struct Reader {
    QSettings &s;
    const QString &name;
    /** Integers, colours and flags are all number values; a flag is any non-zero. */
    template <typename T>
    requires std::is_arithmetic_v<T>
    bool operator()(T *target) const
    {
        int x = 0;
        if (!s.contains(name))
            return true;
        if (!readNumber(s.value(name), x))
            return false;
        if constexpr (std::is_same_v<T, bool>)
            *target = x != 0;
        else
            *target = T(x);
        return true;
    }
    bool operator()(QString *target) const
    {
        return !s.contains(name) || readText(s.value(name), *target);
    }
    bool operator()(SlotList *list) const
    {
        for (int n = 1; n <= 100; ++n) {
            const QString slot = slotName(n);
            if (s.contains(slot) && !readText(s.value(slot), (*list)[size_t(n)]))
                return false;
        }
        return true;
    }
};

bool readRow(QSettings &s, const Row &z)
{
    return std::visit(Reader{s, z.name}, z.loadInto);
}

void writeRow(QSettings &s, const Row &z)
{
    struct Writer {
        QSettings &s;
        const QString &name;
        void operator()(int *q) const { s.setValue(name, *q); }
        void operator()(Color *q) const { s.setValue(name, int(int32_t(*q))); }
        void operator()(bool *q) const { s.setValue(name, *q ? 1 : 0); }
        void operator()(QString *q) const { s.setValue(name, *q); }
        void operator()(SlotList *list) const
        {
            // Empty slots are removed so that a list that has become shorter does
            // not come back at the next start.
            for (int n = 1; n <= 100; ++n) {
                const QString &entry = (*list)[size_t(n)];
                if (entry.isEmpty())
                    s.remove(slotName(n));
                else
                    s.setValue(slotName(n), entry);
            }
        }
    };
    std::visit(Writer{s, z.name}, z.saveFrom);
}

std::unique_ptr<QSettings> openStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QLatin1String(kOrganisation), QLatin1String(kApplication));
}

} // namespace

QString slotName(int n)
{
    return kSlotPrefix + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

bool hotkeyTextValid(const QString &text)
{
    // The stored texts may not hold the full stop, which the hot key would type.
    return std::all_of(text.begin(), text.end(),
                       [](QChar ch) { return ch != QLatin1Char('.') && core::hotkeyCanType(ch); });
}

QString checkedRestartDelay(const QString &text)
{
    QTime t;
    for (const char *format : {"HH:mm:ss", "H:m:s", "HH:mm", "H:m"}) {
        t = QTime::fromString(text.trimmed(), QLatin1String(format));
        if (t.isValid())
            break;
    }
    if (!t.isValid() || t < QTime(0, 0, 5))
        return kDefaultRestartDelay;
    if (t > QTime(0, 30, 0))
        return QStringLiteral("00:30:00");
    return t.toString(QStringLiteral("HH:mm:ss"));
}

QString makeStartStamp(const QDateTime &start, const QString &systemLanguage)
{
    const QLocale locale;
    const QString dateTime = locale.toString(start.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                             + locale.toString(start.time(), QLocale::LongFormat);
    return dateTime + QLatin1Char('#') + QStringLiteral(QUOVEX_VERSION_TEXT) + QLatin1Char('#')
           + systemLanguage.left(7).toLower();
}

QString hotkeyErrorText(const QString &key)
{
    return QStringLiteral("Hotkey: ") + key + QStringLiteral(" initialization failed");
}

SettingsStore::SettingsStore(Settings &settings, LanguageSource &language, QSize screen)
    : screenSize(screen), programFolder(QCoreApplication::applicationDirPath()),
      settings_(settings), language_(language)
{}

QString SettingsStore::fileName() const
{
    return openStore()->fileName();
}

QString SettingsStore::defaultLogFolder() const
{
    if (!programFolder.isEmpty() && QFileInfo(programFolder).isDir()
        && QFileInfo(programFolder).isWritable())
        return QDir(programFolder).absolutePath() + QLatin1Char('/');
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + QLatin1Char('/') + QLatin1String(kOrganisation) + QLatin1Char('/')
                           + QLatin1String(kApplication);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/');
}

void SettingsStore::setDefaults(PersistedState &state)
{
    const int w = screenSize.width(), h = screenSize.height();
    Settings &c = settings_;
    const int onlineChoice = c.onlineTextChoice, offlineChoice = c.offlineTextChoice;
    c = Settings{};
    c.onlineTextChoice = onlineChoice;
    c.offlineTextChoice = offlineChoice;
    c.expertWindowLeft = w / 25;
    c.expertWindowTop = h - ((w / 3) / 2) - (h / 15);
    c.expertWindowHeight = (w / 3) / 2;
    c.expertWindowWidth = w / 3;
    c.normalWindowLeft = w / 25;
    c.normalWindowTop = h - ((w / 10) / 2) - (h / 15);
    c.normalWindowHeight = (w / 10) / 2;
    c.normalWindowWidth = w / 10;
    c.optionsWindowLeft = (w - 400) / 2;
    c.optionsWindowTop = (h - 400) / 2;

    if (effects.hideStatusLabel)
        effects.hideStatusLabel();
    state.pinned = false;
}

bool SettingsStore::readValues(PersistedState &state)
{
    auto s = openStore();
    // A file that cannot be parsed is as unreadable as a value of the wrong kind.
    bool readOk = s->status() != QSettings::FormatError;
    if (readOk) {
        for (const Row &z : rows(settings_, state)) {
            if (!readRow(*s, z)) {
                readOk = false;
                break;
            }
        }
    }
    if (!readOk) {
        trace(QStringLiteral("iniladen: unreadable value in ") + s->fileName(),
              diagnostics::Channel::StoredSettings);
    }
    return readOk;
}

bool SettingsStore::load(PersistedState &state)
{
    setDefaults(state);
    const bool ok = readValues(state);
    checkValues();
    return ok;
}

void SettingsStore::checkValues()
{
    Settings &c = settings_;
    for (QString *text : {&c.hotkeyPrefix, &c.hotkeySuffix}) {
        if (text->size() > kMaxHotkeyTextLength || !hotkeyTextValid(*text))
            text->clear();
    }
    if (c.hotkeyEnabled && effects.initHotkey && !effects.initHotkey()) {
        if (effects.message)
            effects.message(hotkeyErrorText(c.hotkeyKey));
    }
    if (!c.hideTrayIcon && effects.showTrayIcon)
        effects.showTrayIcon();

    if (c.pingInterval < kMinPingInterval)
        c.pingInterval = kMinPingInterval;
    if (c.pingInterval > kMaxPingInterval)
        c.pingInterval = kMaxPingInterval;
    c.restartDelay = checkedRestartDelay(c.restartDelay);
    if (c.inertia < 0 || c.inertia > kMaxInertia)
        c.inertia = kDefaultInertia;
    if (c.transparency < 0 || c.transparency > kMaxTransparency)
        c.transparency = kDefaultTransparency;

    if (c.expertFontSize < kMinExpertFontSize || c.expertFontSize > kMaxExpertFontSize)
        c.expertFontSize = kDefaultExpertFontSize;
    if (c.fontSize < kMinFontSize || c.fontSize > kMaxFontSize)
        c.fontSize = kDefaultFontSize;

    if (effects.clearStatusLabel)
        effects.clearStatusLabel();

    if (c.onlineTextChoice < 0 || c.onlineTextChoice >= language_.choiceCount(true))
        c.onlineTextChoice = 0;
    if (c.offlineTextChoice < 0 || c.offlineTextChoice >= language_.choiceCount(false))
        c.offlineTextChoice = 0;

    if (effects.setLogMenuChecked)
        effects.setLogMenuChecked(c.logging);
    if (c.logging && !QFileInfo(c.logDir + c.logFile).isFile()) {
        c.logDir = defaultLogFolder();
        c.logFile = QStringLiteral("quovex.log");
    }

    // A page the options window does not have opens its first page.
    if (c.normalOptionsPage < 0 || c.normalOptionsPage > kMaxOptionsPage)
        c.normalOptionsPage = 0;
    if (c.expertOptionsPage < 0 || c.expertOptionsPage > kMaxOptionsPage)
        c.expertOptionsPage = 0;
    if (c.journalDays < kMinJournalDays || c.journalDays > kMaxJournalDays)
        c.journalDays = kDefaultJournalDays;
    if (c.notifyAfterSeconds < 0 || c.notifyAfterSeconds > kMaxNotifyAfterSeconds)
        c.notifyAfterSeconds = kDefaultNotifyAfterSeconds;
    // A value the exports cannot use switches its export off rather than
    // failing later.
    if (!metrics::parseListenAddress(c.metricsListen))
        c.metricsListen.clear();
    if (!QDir::isAbsolutePath(c.metricsTextfileDir))
        c.metricsTextfileDir.clear();
}

bool SettingsStore::save(const PersistedState &state)
{
    traceProcedure("inispeichern");
    bool ok = false;
    {
        auto s = openStore();
        PersistedState saved = state;
        for (const Row &z : rows(settings_, saved))
            writeRow(*s, z);
        s->sync();
        ok = noteSaveStatus(*s);
    }
    // The ping log is written even when the settings could not be, so that a
    // broken store costs no results.
    if (settings_.logging && effects.saveLog)
        effects.saveLog();
    if (clearAfterSave)
        clearStoredSettings();
    return ok;
}

bool SettingsStore::saveWindowPlacement()
{
    auto s = openStore();
    PersistedState unused;
    const std::vector<Row> t = rows(settings_, unused);
    for (size_t i = 0; i < 10; ++i)
        writeRow(*s, t[i]);
    s->sync();
    return noteSaveStatus(*s);
}

bool SettingsStore::noteSaveStatus(const QSettings &s)
{
    if (s.status() == QSettings::NoError) {
        saveFailing_ = false;
        return true;
    }
    const QString reason = s.status() == QSettings::FormatError
                               ? QStringLiteral("its contents cannot be read")
                               : QStringLiteral("it cannot be written");
    const QString text
        = QStringLiteral("The settings could not be saved in %1: %2.").arg(s.fileName(), reason);
    trace(text, diagnostics::Channel::StoredSettings);
    // A window moved again and again must not stack up boxes for one cause.
    if (!saveFailing_) {
        saveFailing_ = true;
        std::fprintf(stderr, "quovex: %s\n", qPrintable(text));
        if (effects.onSaveError)
            effects.onSaveError(text);
    }
    return false;
}

void SettingsStore::clearStoredSettings()
{
    auto s = openStore();
    s->clear();
    s->sync();
    QFile::remove(s->fileName());
}

bool SettingsStore::loadAtStart(PersistedState &state)
{
    setDefaults(state);
    const bool readOk = readValues(state);
    if (!readOk) {
        // Keep the unreadable store for the user before it is removed.
        const QString file = fileName();
        const QString copy = file + QStringLiteral(".damaged");
        QFile::remove(copy);
        if (!QFile::copy(file, copy) && !QFile::rename(file, copy)) {
            const QString text
                = QStringLiteral(
                      "The damaged settings file %1 could not be kept as %2; it is removed.")
                      .arg(file, copy);
            trace(text, diagnostics::Channel::StoredSettings);
            std::fprintf(stderr, "quovex: %s\n", qPrintable(text));
        }
        clearStoredSettings();
        setDefaults(state);
        readValues(state);
    }
    // The checks and window effects run once, on what is finally loaded: a hot key
    // or tray icon taken from the damaged store would outlive its removal.
    checkValues();
    language_.applyLanguage(settings_.language);
    return readOk;
}

} // namespace quovex::settings
