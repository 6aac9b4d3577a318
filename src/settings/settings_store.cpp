#include "settings/settings_store.h"

#include "core/hotkey_zeichen.h"
#include "core/monitor.h"
#include "diagnostics/trace.h"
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

const QString kNeustartVorgabe = QStringLiteral("00:00:30");
const QString kSlotPrefix = QStringLiteral("ping adress ");

using Liste = std::array<QString, 101>;

/** One stored value: where it is loaded into and, where different, saved from. */
struct Zeile {
    using Ziel = std::variant<int *, bool *, QString *, Farbe *, Liste *>;
    QString name;
    Ziel laden;
    Ziel speichern;
};

Zeile zeile(const char *name, Zeile::Ziel ziel)
{
    return {QString::fromUtf8(name), ziel, ziel};
}

/** Every row in load and save order; the first ten are the window values. */
std::vector<Zeile> tabelle(core::Monitor &m)
{
    Settings &c = m.cfg;
    std::vector<Zeile> t = {
        zeile("Window exp left", &c.window_exp_left),
        zeile("Window exp top", &c.window_exp_top),
        zeile("Window exp height", &c.window_exp_height),
        zeile("Window exp width", &c.window_exp_width),
        zeile("Window nor left", &c.window_nor_left),
        zeile("Window nor top", &c.window_nor_top),
        zeile("Window nor height", &c.window_nor_height),
        zeile("Window nor width", &c.window_nor_width),
        zeile("Window opt left", &c.window_opt_left),
        zeile("Window opt top", &c.window_opt_top),
        zeile("ping-speed", &c.sb_aktualisierungsgeschwindigkeit_ping_i),
        zeile("ping-beep", &c.ping_beep_b),
        zeile("Hotkey-on", &c.hotkey_on_b),
        zeile("Hotkey-key", &c.hotkey_key_s),
        zeile("Hotkey-prae", &c.hotkey_prae_s),
        zeile("Hotkey-post", &c.hotkey_post_s),
        zeile("autostart", &c.autostart_b),
        zeile("restart", &c.restart_b),
        zeile("restartsound", &c.restartsound_b),
        zeile("sekunden bis restart", &c.sb_neustart_niv_s),
        zeile("sprache", &c.sprache_s),
        zeile("Icon", &c.icon_b),
        zeile("Expertenmodus", &c.expertenmodus_b),
        {QStringLiteral("Fenster fix"), &c.fenster_fix_b, &m.fixiert_b},
        zeile("onlinetext", &c.onlinetext_s),
        zeile("offlinetext", &c.offlinetext_s),
        zeile("onlinetext-Liste", &c.onlinetext_liste_i),
        zeile("offlinetext-Liste", &c.offlinetext_liste_i),
    };
    for (size_t i = 0; i < kLabelNamen.size(); ++i)
        t.push_back({QStringLiteral("Anzeige %1 IP").arg(QLatin1String(kLabelNamen[i].speicher)),
                     &c.anzeige_b[i], &c.anzeige_b[i]});
    for (size_t i = 0; i < kLabelNamen.size(); ++i)
        t.push_back({QStringLiteral("Farbe %1 IP").arg(QLatin1String(kLabelNamen[i].speicher)),
                     &c.farbe_label[i], &c.farbe_label[i]});
    const std::vector<Zeile> rest = {
        zeile("Farbe Hintergrund", &c.farbe_hintergrund),
        zeile("Farbe Stift", &c.farbe_stift),
        zeile("Farbe online Hintergrund", &c.farbe_online_hintergrund),
        zeile("Farbe online Stift", &c.farbe_online_stift),
        zeile("Farbe offline Hintergrund", &c.farbe_offline_hintergrund),
        zeile("Farbe offline Stift", &c.farbe_offline_stift),
        zeile("Expert Font Size", &c.expert_font_size),
        zeile("Font Size", &c.font_size),
        zeile("Trägheit", &c.traegheit_i),
        zeile("Transparenz", &c.transparenz_i),
        zeile("Style", &m.startstempel),
        {QString(), &m.ping_liste_ipws, &m.ping_liste_ipws},
        // Saved from the target last chosen, so a target taken over in an earlier
        // run survives the next start even when it was not tested again.
        zeile("ping adress akt", &m.ping_adresse_akt),
        zeile("loggen", &c.loggen_b),
        zeile("LogDir", &c.logdir_s),
        zeile("LogFile", &c.logfile_s),
        zeile("Register_nor", &c.register_nor_i),
        zeile("Register_exp", &c.register_exp_i),
    };
    t.insert(t.end(), rest.begin(), rest.end());
    return t;
}

/** A number value: in the file, text that is a 32-bit decimal integer. */
bool leseZahl(const QVariant &v, int &aus)
{
    if (v.typeId() == QMetaType::Int) {
        aus = v.toInt();
        return true;
    }
    if (v.typeId() != QMetaType::QString)
        return false;
    bool ok = false;
    const int x = v.toString().toInt(&ok, 10);
    if (ok)
        aus = x;
    return ok;
}

bool leseText(const QVariant &v, QString &aus)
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
    aus = t;
    return true;
}

/** Reads one row into its target; false when a stored value has the wrong kind. */
struct Leser {
    QSettings &s;
    const QString &name;
    /** Integers, colours and flags are all number values; a flag is any non-zero. */
    template <typename T>
        requires std::is_arithmetic_v<T>
    bool operator()(T *ziel) const
    {
        int x = 0;
        if (!s.contains(name))
            return true;
        if (!leseZahl(s.value(name), x))
            return false;
        if constexpr (std::is_same_v<T, bool>)
            *ziel = x != 0;
        else
            *ziel = T(x);
        return true;
    }
    bool operator()(QString *ziel) const
    {
        return !s.contains(name) || leseText(s.value(name), *ziel);
    }
    bool operator()(Liste *liste) const
    {
        for (int n = 1; n <= 100; ++n) {
            const QString slot = slotName(n);
            if (s.contains(slot) && !leseText(s.value(slot), (*liste)[size_t(n)]))
                return false;
        }
        return true;
    }
};

bool lese(QSettings &s, const Zeile &z) { return std::visit(Leser{s, z.name}, z.laden); }

void schreibe(QSettings &s, const Zeile &z)
{
    struct Schreiber {
        QSettings &s;
        const QString &name;
        void operator()(int *q) const { s.setValue(name, *q); }
        void operator()(Farbe *q) const { s.setValue(name, int(int32_t(*q))); }
        void operator()(bool *q) const { s.setValue(name, *q ? 1 : 0); }
        void operator()(QString *q) const { s.setValue(name, *q); }
        void operator()(Liste *liste) const
        {
            // Empty slots are removed so that a list that has become shorter does
            // not come back at the next start.
            for (int n = 1; n <= 100; ++n) {
                const QString &eintrag = (*liste)[size_t(n)];
                if (eintrag.isEmpty())
                    s.remove(slotName(n));
                else
                    s.setValue(slotName(n), eintrag);
            }
        }
    };
    std::visit(Schreiber{s, z.name}, z.speichern);
}

std::unique_ptr<QSettings> oeffnen()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QLatin1String(kOrganisation), QLatin1String(kAnwendung));
}

} // namespace

QString slotName(int n)
{
    return kSlotPrefix + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

bool hotkeyZeichenOk(const QString &text)
{
    // The stored texts may not hold the full stop, which the hot key would type.
    return std::all_of(text.begin(), text.end(), [](QChar ch) {
        return ch != QLatin1Char('.') && core::hotkeyTippbar(ch);
    });
}

QString neustartZeitPruefen(const QString &text)
{
    QTime t;
    for (const char *format : {"HH:mm:ss", "H:m:s", "HH:mm", "H:m"}) {
        t = QTime::fromString(text.trimmed(), QLatin1String(format));
        if (t.isValid())
            break;
    }
    if (!t.isValid() || t < QTime(0, 0, 5))
        return kNeustartVorgabe;
    if (t > QTime(0, 30, 0))
        return QStringLiteral("00:30:00");
    return t.toString(QStringLiteral("HH:mm:ss"));
}

QString startstempel_bilden(const QDateTime &start, const QString &systemsprache)
{
    const QLocale locale;
    const QString zeit = locale.toString(start.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(start.time(), QLocale::LongFormat);
    return zeit + QLatin1Char('#') + QStringLiteral(QUOVEX_VERSION_TEXT) + QLatin1Char('#') + systemsprache.left(7).toLower();
}

QString hotkeyFehlerText(const QString &taste)
{
    return QStringLiteral("Hotkey: ") + taste + QStringLiteral(" initialization failed");
}

SettingsStore::SettingsStore(core::Monitor &monitor, SprachQuelle &sprache, QSize bildschirm_)
    : bildschirm(bildschirm_),
      programmOrdner(QCoreApplication::applicationDirPath()),
      m(monitor),
      sprache_(sprache)
{
}

QString SettingsStore::dateiName() const { return oeffnen()->fileName(); }

QString SettingsStore::logOrdner() const
{
    if (!programmOrdner.isEmpty() && QFileInfo(programmOrdner).isDir()
        && QFileInfo(programmOrdner).isWritable())
        return QDir(programmOrdner).absolutePath() + QLatin1Char('/');
    const QString ordner = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QLatin1Char('/') + QLatin1String(kOrganisation) + QLatin1Char('/')
        + QLatin1String(kAnwendung);
    QDir().mkpath(ordner);
    return ordner + QLatin1Char('/');
}

void SettingsStore::vorgaben()
{
    const int w = bildschirm.width(), h = bildschirm.height();
    Settings &c = m.cfg;
    const int onlineListe = c.onlinetext_liste_i, offlineListe = c.offlinetext_liste_i;
    c = Settings{};
    c.onlinetext_liste_i = onlineListe;
    c.offlinetext_liste_i = offlineListe;
    c.window_exp_left = w / 25;
    c.window_exp_top = h - ((w / 3) / 2) - (h / 15);
    c.window_exp_height = (w / 3) / 2;
    c.window_exp_width = w / 3;
    c.window_nor_left = w / 25;
    c.window_nor_top = h - ((w / 10) / 2) - (h / 15);
    c.window_nor_height = (w / 10) / 2;
    c.window_nor_width = w / 10;
    c.window_opt_left = (w - 400) / 2;
    c.window_opt_top = (h - 400) / 2;

    if (effects.lonoffVerbergen)
        effects.lonoffVerbergen();
    m.startphase_b = true;
    m.fixiert_b = false;
    m.letzte_geloggte_nr = 0;
}

bool SettingsStore::lesen()
{
    auto s = oeffnen();
    // A file that cannot be parsed is as unreadable as a value of the wrong kind.
    bool gelesen = s->status() != QSettings::FormatError;
    if (gelesen) {
        for (const Zeile &z : tabelle(m)) {
            if (!lese(*s, z)) {
                gelesen = false;
                break;
            }
        }
    }
    if (!gelesen) {
        m.fehlermarke = QStringLiteral("iniladen");
        debug_ausgabe(QStringLiteral("iniladen: unreadable value in ") + s->fileName(),
                      diagnostics::Kanal::Registry);
    }
    return gelesen;
}

void SettingsStore::iniladen()
{
    vorgaben();
    lesen();
    pruefen();
}

void SettingsStore::pruefen()
{
    Settings &c = m.cfg;
    for (QString *text : {&c.hotkey_prae_s, &c.hotkey_post_s}) {
        if (text->size() > hotkey_text_max || !hotkeyZeichenOk(*text))
            text->clear();
    }
    if (c.hotkey_on_b && effects.Hotkey_initialisieren && !effects.Hotkey_initialisieren()) {
        if (effects.meldung)
            effects.meldung(hotkeyFehlerText(c.hotkey_key_s));
    }
    if (!c.icon_b && effects.TaskBarAddIcon)
        effects.TaskBarAddIcon();

    if (c.sb_aktualisierungsgeschwindigkeit_ping_i < ping_intervall_min)
        c.sb_aktualisierungsgeschwindigkeit_ping_i = ping_intervall_min;
    if (c.sb_aktualisierungsgeschwindigkeit_ping_i > ping_intervall_max)
        c.sb_aktualisierungsgeschwindigkeit_ping_i = ping_intervall_max;
    c.sb_neustart_niv_s = neustartZeitPruefen(c.sb_neustart_niv_s);
    if (c.traegheit_i < 0 || c.traegheit_i > traegheit_max)
        c.traegheit_i = traegheit_vorgabe;
    if (c.transparenz_i < 0 || c.transparenz_i > transparenz_max)
        c.transparenz_i = transparenz_vorgabe;

    if (c.expert_font_size < expert_font_min || c.expert_font_size > expert_font_max)
        c.expert_font_size = expert_font_vorgabe;
    if (c.font_size < font_min || c.font_size > font_max)
        c.font_size = font_vorgabe;

    m.pingZielNachLaden();
    if (effects.lonoffTextLeeren)
        effects.lonoffTextLeeren();

    if (c.onlinetext_liste_i < 0 || c.onlinetext_liste_i >= sprache_.auswahlAnzahl(true))
        c.onlinetext_liste_i = 0;
    if (c.offlinetext_liste_i < 0 || c.offlinetext_liste_i >= sprache_.auswahlAnzahl(false))
        c.offlinetext_liste_i = 0;

    if (effects.mloggenHaken)
        effects.mloggenHaken(c.loggen_b);
    if (c.loggen_b && !QFileInfo(c.logdir_s + c.logfile_s).isFile()) {
        c.logdir_s = logOrdner();
        c.logfile_s = QStringLiteral("quovex.log");
    }

    // The options window can only show pages 0..7.
    if (c.register_nor_i < 0 || c.register_nor_i > register_max)
        c.register_nor_i = 0;
    if (c.register_exp_i < 0 || c.register_exp_i > register_max)
        c.register_exp_i = 0;
}

bool SettingsStore::inispeichern()
{
    debug_prozedur("inispeichern");
    bool ok = false;
    {
        auto s = oeffnen();
        for (const Zeile &z : tabelle(m))
            schreibe(*s, z);
        s->sync();
        ok = speicherErgebnis(*s);
    }
    // The ping log is written even when the settings could not be, so that a
    // broken store costs no results.
    if (m.cfg.loggen_b && effects.Logdatei_speichern)
        effects.Logdatei_speichern();
    if (registry_leeren_b)
        RegClean();
    return ok;
}

bool SettingsStore::fensterlageSpeichern()
{
    auto s = oeffnen();
    const std::vector<Zeile> t = tabelle(m);
    for (size_t i = 0; i < 10; ++i)
        schreibe(*s, t[i]);
    s->sync();
    return speicherErgebnis(*s);
}

bool SettingsStore::speicherErgebnis(const QSettings &s)
{
    if (s.status() == QSettings::NoError) {
        speicherFehlerserie_ = false;
        return true;
    }
    const QString grund = s.status() == QSettings::FormatError ? QStringLiteral("its contents cannot be read")
                                                               : QStringLiteral("it cannot be written");
    const QString text = QStringLiteral("The settings could not be saved in %1: %2.").arg(s.fileName(), grund);
    debug_ausgabe(text, diagnostics::Kanal::Registry);
    // A window moved again and again must not stack up boxes for one cause.
    if (!speicherFehlerserie_) {
        speicherFehlerserie_ = true;
        std::fprintf(stderr, "quovex: %s\n", qPrintable(text));
        if (effects.speicherFehler)
            effects.speicherFehler(text);
    }
    return false;
}

void SettingsStore::RegClean()
{
    auto s = oeffnen();
    s->clear();
    s->sync();
    QFile::remove(s->fileName());
}

void SettingsStore::startLaden()
{
    m.fehlermarke.clear();
    vorgaben();
    if (!lesen()) {
        // Keep the unreadable store for the user before it is removed.
        const QString datei = dateiName();
        const QString kopie = datei + QStringLiteral(".damaged");
        QFile::remove(kopie);
        if (!QFile::copy(datei, kopie) && !QFile::rename(datei, kopie)) {
            const QString text = QStringLiteral("The damaged settings file %1 could not be kept as %2; it is removed.")
                                     .arg(datei, kopie);
            debug_ausgabe(text, diagnostics::Kanal::Registry);
            std::fprintf(stderr, "quovex: %s\n", qPrintable(text));
        }
        RegClean();
        vorgaben();
        lesen();
    }
    // The checks and window effects run once, on what is finally loaded: a hot key
    // or tray icon taken from the damaged store would outlive its removal.
    pruefen();
    m.fehlermarke.clear();
    sprache_.spracheAnwenden(m.cfg.sprache_s);
}

} // namespace quovex::settings
