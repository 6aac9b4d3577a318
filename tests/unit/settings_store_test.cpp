#include "settings/settings_store.h"

#include "core/monitor.h"
#include "fakes.h"
#include "trace_capture.h"
#include "presentation/language.h"
#include "private_home.h"
#include "quovex_version.h"

#include <QScopeGuard>
#include <QtTest>
#include <memory>
#include <unistd.h>

using namespace quovex;
using settings::SettingsStore;

namespace {

/** A monitor with fakes, the English catalogue and a store on a 1920x1080 screen. */
struct Umgebung {
    testing::FakeClock clock;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    core::Monitor m{core::Services{clock, echo, resolver, workers}};
    presentation::Language sprache{QStringLiteral("English")};
    SettingsStore store{m, sprache, QSize(1920, 1080)};
};

std::unique_ptr<QSettings> speicher()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Brightfold"), QStringLiteral("Quovex"));
}

/** Puts values into the store as another program (or an older run) left them. */
void vorbelegen(const QVariantMap &werte)
{
    auto s = speicher();
    for (auto it = werte.begin(); it != werte.end(); ++it)
        s->setValue(it.key(), it.value());
    s->sync();
}

/** What the store holds under `name`, as text; a null text when it holds nothing. */
QString gespeichert(const QString &name)
{
    auto s = speicher();
    return s->contains(name) ? s->value(name).toString() : QString();
}

QStringList gespeicherteNamen()
{
    auto s = speicher();
    return s->allKeys();
}

QString slot(int n) { return settings::slotName(n); }

/** Every stored setting of a monitor as "name=value" lines, for whole comparisons. */
QStringList zustand(const core::Monitor &m)
{
    const settings::Settings &c = m.cfg;
    QStringList z;
    auto add = [&z](const char *n, const QVariant &v) { z << QString::fromLatin1(n) + '=' + v.toString(); };
    add("wel", c.window_exp_left); add("wet", c.window_exp_top);
    add("weh", c.window_exp_height); add("wew", c.window_exp_width);
    add("wnl", c.window_nor_left); add("wnt", c.window_nor_top);
    add("wnh", c.window_nor_height); add("wnw", c.window_nor_width);
    add("wol", c.window_opt_left); add("wot", c.window_opt_top);
    add("speed", c.sb_aktualisierungsgeschwindigkeit_ping_i); add("beep", c.ping_beep_b);
    add("hkon", c.hotkey_on_b); add("hkkey", c.hotkey_key_s);
    add("hkprae", c.hotkey_prae_s); add("hkpost", c.hotkey_post_s);
    add("auto", c.autostart_b); add("restart", c.restart_b); add("rsound", c.restartsound_b);
    add("sek", c.sb_neustart_niv_s); add("sprache", c.sprache_s); add("icon", c.icon_b);
    add("expert", c.expertenmodus_b); add("fix", c.fenster_fix_b);
    add("ontext", c.onlinetext_s); add("offtext", c.offlinetext_s);
    add("onliste", c.onlinetext_liste_i); add("offliste", c.offlinetext_liste_i);
    for (int i = 0; i < 8; ++i) {
        add("anz", c.anzeige_b[size_t(i)]);
        add("farbe", c.farbe_label[size_t(i)]);
    }
    add("fhg", c.farbe_hintergrund); add("fst", c.farbe_stift);
    add("fonhg", c.farbe_online_hintergrund); add("fonst", c.farbe_online_stift);
    add("foffhg", c.farbe_offline_hintergrund); add("foffst", c.farbe_offline_stift);
    add("efont", c.expert_font_size); add("font", c.font_size);
    add("traeg", c.traegheit_i); add("transp", c.transparenz_i);
    add("style", m.startstempel);
    for (int n = 1; n <= 100; ++n)
        add("slot", m.ping_liste_ipws[size_t(n)]);
    add("akt", m.ping_adresse_akt);
    add("loggen", c.loggen_b); add("logdir", c.logdir_s); add("logfile", c.logfile_s);
    add("regnor", c.register_nor_i); add("regexp", c.register_exp_i);
    return z;
}

} // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        Umgebung u;
        u.store.RegClean();
        QFile::remove(u.store.dateiName() + QStringLiteral(".damaged"));
        QVERIFY(!QFile::exists(u.store.dateiName()));
    }

    void speicherortUndNamen()
    {
        Umgebung u;
        QCOMPARE(u.store.dateiName(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Brightfold/Quovex.conf"));
        QCOMPARE(slot(1), QStringLiteral("ping adress 01"));
        QCOMPARE(slot(9), QStringLiteral("ping adress 09"));
        QCOMPARE(slot(10), QStringLiteral("ping adress 10"));
        QCOMPARE(slot(100), QStringLiteral("ping adress 100"));
    }

    void vorgabenEinesLeerenSpeichers_data()
    {
        QTest::addColumn<QSize>("bildschirm");
        QTest::addColumn<QList<int>>("fenster"); // rows 1..10
        QTest::newRow("full HD") << QSize(1920, 1080)
                                 << QList<int>{76, 688, 320, 640, 76, 912, 96, 192, 760, 340};
        QTest::newRow("1366x768") << QSize(1366, 768)
                                  << QList<int>{54, 490, 227, 455, 54, 649, 68, 136, 483, 184};
        QTest::newRow("screen smaller than the options window truncates toward zero")
            << QSize(300, 200) << QList<int>{12, 137, 50, 100, 12, 172, 15, 30, -50, -100};
    }
    void vorgabenEinesLeerenSpeichers()
    {
        QFETCH(QSize, bildschirm);
        QFETCH(QList<int>, fenster);
        Umgebung u;
        u.store.bildschirm = bildschirm;
        u.m.startphase_b = false;
        u.m.fixiert_b = true;
        u.m.letzte_geloggte_nr = 7;
        u.store.startLaden();
        QVERIFY(u.m.fehlermarke.isEmpty());
        QVERIFY(u.m.startphase_b);
        QVERIFY(!u.m.fixiert_b);
        QCOMPARE(u.m.letzte_geloggte_nr, 0);
        u.store.inispeichern();

        const QStringList namen = {"Window exp left", "Window exp top", "Window exp height",
                                   "Window exp width", "Window nor left", "Window nor top",
                                   "Window nor height", "Window nor width", "Window opt left",
                                   "Window opt top"};
        for (int i = 0; i < 10; ++i)
            QCOMPARE(gespeichert(namen[i]), QString::number(fenster[i]));
        const QList<QPair<QString, QString>> rest = {
            {"ping-speed", "2000"}, {"ping-beep", "0"}, {"Hotkey-on", "0"}, {"Hotkey-key", "F2"},
            {"Hotkey-prae", ""}, {"Hotkey-post", ""}, {"autostart", "1"}, {"restart", "0"},
            {"restartsound", "1"}, {"sekunden bis restart", "00:00:30"}, {"sprache", "System"},
            {"Icon", "1"}, {"Expertenmodus", "0"}, {"Fenster fix", "0"}, {"onlinetext", "on"},
            {"offlinetext", "off"}, {"onlinetext-Liste", "0"}, {"offlinetext-Liste", "0"},
            {"Anzeige loc IP", "1"}, {"Anzeige rip IP", "1"}, {"Anzeige wan IP", "1"},
            {"Anzeige pip IP", "1"}, {"Anzeige cur IP", "1"}, {"Anzeige max IP", "1"},
            {"Anzeige dur IP", "1"}, {"Anzeige min IP", "1"},
            {"Farbe loc IP", "128"}, {"Farbe rip IP", "128"}, {"Farbe wan IP", "255"},
            {"Farbe pip IP", "255"}, {"Farbe cur IP", "16777215"}, {"Farbe max IP", "255"},
            {"Farbe dur IP", "32768"}, {"Farbe min IP", "32768"}, {"Farbe Hintergrund", "0"},
            {"Farbe Stift", "128"}, {"Farbe online Hintergrund", "65280"},
            {"Farbe online Stift", "8388608"}, {"Farbe offline Hintergrund", "255"},
            {"Farbe offline Stift", "8388608"}, {"Expert Font Size", "14"}, {"Font Size", "18"},
            {"Trägheit", "3"}, {"Transparenz", "50"}, {"Style", ""}, {"ping adress akt", "default"},
            {"loggen", "0"}, {"LogDir", ""}, {"LogFile", ""}, {"Register_nor", "0"},
            {"Register_exp", "0"}, {"ping adress 100", "default"}};
        for (const auto &[name, wert] : rest)
            QVERIFY2(gespeichert(name) == wert, qPrintable(name + " = " + gespeichert(name)));
        // 61 rows and the one list slot that always holds the default target.
        QCOMPARE(gespeicherteNamen().size(), 62);
    }

    // One stored value, loaded and saved again: what the checks make of it.
    void pruefungenBeimLaden_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("wert");
        QTest::addColumn<QString>("erwartet");
        auto row = [](const char *what, const char *name, const QVariant &wert, const char *erwartet) {
            QTest::newRow(what) << QString::fromUtf8(name) << wert << QString::fromUtf8(erwartet);
        };
        row("ping-speed 500 rises to the minimum", "ping-speed", 500, "1000");
        row("ping-speed above 30000 is cut", "ping-speed", 30001, "30000");
        row("ping-speed 1200 stays", "ping-speed", 1200, "1200");
        row("restart delay of two seconds goes back to the default", "sekunden bis restart", "00:00:02", "00:00:30");
        row("restart delay of one hour is cut", "sekunden bis restart", "01:00:00", "00:30:00");
        row("restart delay 00:00:05 stays", "sekunden bis restart", "00:00:05", "00:00:05");
        row("restart delay 00:30:00 stays", "sekunden bis restart", "00:30:00", "00:30:00");
        row("restart delay that is no time loads as the default", "sekunden bis restart", "bald", "00:00:30");
        row("restart delay 25:00:00 is no time of day", "sekunden bis restart", "25:00:00", "00:00:30");
        row("restart delay without leading zeros is written in full", "sekunden bis restart", "0:1:0", "00:01:00");
        row("Trägheit 11 becomes 3", "Trägheit", 11, "3");
        row("Trägheit -1 becomes 3", "Trägheit", -1, "3");
        row("Trägheit 10 stays", "Trägheit", 10, "10");
        row("Transparenz 171 becomes 50", "Transparenz", 171, "50");
        row("Transparenz 170 stays", "Transparenz", 170, "170");
        row("Expert Font Size 5 becomes 14", "Expert Font Size", 5, "14");
        row("Expert Font Size 36 becomes 14", "Expert Font Size", 36, "14");
        row("Expert Font Size 35 stays", "Expert Font Size", 35, "35");
        row("Font Size 11 becomes 18", "Font Size", 11, "18");
        row("Font Size 51 becomes 18", "Font Size", 51, "18");
        row("Font Size 12 stays", "Font Size", 12, "12");
        row("Hotkey-prae of 31 allowed characters is cleared", "Hotkey-prae", QString(31, 'a'), "");
        row("Hotkey-prae of 30 allowed characters stays", "Hotkey-prae", QString(30, 'a'), QString(30, 'a').toUtf8().constData());
        row("Hotkey-prae with a percent sign is cleared", "Hotkey-prae", "IP: 50%", "");
        row("Hotkey-prae of umlauts, sharp s, blanks, hyphen, digits stays", "Hotkey-prae", "ÄÖÜ äöü ß-09*+<>?", "ÄÖÜ äöü ß-09*+<>?");
        row("Hotkey-post with a tab is cleared", "Hotkey-post", "a\tb", "");
        row("Hotkey-post with an accented letter is cleared", "Hotkey-post", "é", "");
        row("onlinetext-Liste 10 becomes 0", "onlinetext-Liste", 10, "0");
        row("onlinetext-Liste 9 stays", "onlinetext-Liste", 9, "9");
        row("onlinetext-Liste -1 becomes 0", "onlinetext-Liste", -1, "0");
        row("offlinetext-Liste 10 becomes 0", "offlinetext-Liste", 10, "0");
        row("Register_nor 8 becomes 0", "Register_nor", 8, "0");
        row("Register_nor 7 stays", "Register_nor", 7, "7");
        row("Register_exp -1 becomes 0", "Register_exp", -1, "0");
        row("any non-zero number is true", "ping-beep", 5, "1");
        row("colours keep their top byte as read", "Farbe Stift", -1, "-1");
        row("empty ping adress akt installs the default", "ping adress akt", "", "default");
        row("8.8.8.8 stays as the chosen target", "ping adress akt", "8.8.8.8", "8.8.8.8");
        row("a host name stays as the chosen target", "ping adress akt", "ziel.example", "ziel.example");
        row("text ends at its first zero character", "onlinetext", QString::fromUtf8("da\0hinter", 9), "da");
        row("text with commas comes back whole", "offlinetext", "weg, ganz weg", "weg, ganz weg");
    }
    void pruefungenBeimLaden()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, wert);
        QFETCH(QString, erwartet);
        vorbelegen({{name, wert}});
        Umgebung u;
        u.store.startLaden();
        QVERIFY(u.m.fehlermarke.isEmpty());
        QVERIFY(u.store.inispeichern());
        QCOMPARE(gespeichert(name), erwartet);
    }

    void zielNachDemLaden_data()
    {
        QTest::addColumn<QVariant>("akt"); // invalid: not stored
        QTest::addColumn<bool>("vorgabe");
        QTest::addColumn<QString>("ipws");
        QTest::newRow("missing installs the default target") << QVariant() << true << "";
        QTest::newRow("empty installs the default target") << QVariant("") << true << "";
        QTest::newRow("default installs the default target") << QVariant("default") << true << "";
        QTest::newRow("8.8.8.8 installs the default target") << QVariant("8.8.8.8") << true << "";
        QTest::newRow("Default in other case is a host name") << QVariant("Default") << false << "Default";
        QTest::newRow("an address becomes the target") << QVariant("192.0.2.7") << false << "192.0.2.7";
        QTest::newRow("a host name becomes the target") << QVariant("ziel.example") << false << "ziel.example";
    }
    void zielNachDemLaden()
    {
        QFETCH(QVariant, akt);
        QFETCH(bool, vorgabe);
        QFETCH(QString, ipws);
        if (akt.isValid())
            vorbelegen({{"ping adress akt", akt}});
        Umgebung u;
        u.m.ping_vorgabe_b = !vorgabe;
        u.store.startLaden();
        QCOMPARE(u.m.ping_vorgabe_b, vorgabe);
        QCOMPARE(u.m.ping_ipws, ipws);
        if (vorgabe) {
            QCOMPARE(u.m.cs_tracert.lock()->ping_ip, QStringLiteral("8.8.8.8"));
            QCOMPARE(u.m.cs_tracert.lock()->ping_ws, QStringLiteral("default"));
        } else {
            QVERIFY(u.m.cs_tracert.lock()->ping_ip.isEmpty());
        }
    }

    void listeLadenUndSpeichern()
    {
        vorbelegen({{slot(1), "eins.example"}, {slot(2), "default"}, {slot(3), "Default"},
                    {slot(4), "192.0.2.4"}, {slot(5), "alt.example"}, {slot(99), "default"}});
        Umgebung u;
        u.store.startLaden();
        QCOMPARE(u.m.ping_liste_ipws[1], QStringLiteral("eins.example"));
        QVERIFY(u.m.ping_liste_ipws[2].isEmpty());
        QCOMPARE(u.m.ping_liste_ipws[3], QStringLiteral("Default"));
        QVERIFY(u.m.ping_liste_ipws[99].isEmpty());
        QCOMPARE(u.m.ping_liste_ipws[100], QStringLiteral("default"));

        // The list has become shorter: slots 4 and 5 were emptied in this run.
        u.m.ping_liste_ipws[2] = QStringLiteral("zwei.example");
        u.m.ping_liste_ipws[4].clear();
        u.m.ping_liste_ipws[5].clear();
        QVERIFY(u.store.inispeichern());
        QStringList belegt;
        for (const QString &n : gespeicherteNamen())
            if (n.startsWith(QLatin1String("ping adress ")) && n != QLatin1String("ping adress akt"))
                belegt << n;
        belegt.sort();
        QCOMPARE(belegt, QStringList({slot(1), slot(2), slot(3), slot(100)}));
        Umgebung neu;
        neu.store.startLaden();
        QVERIFY(neu.m.ping_liste_ipws[4].isEmpty());
        QVERIFY(neu.m.ping_liste_ipws[5].isEmpty());
    }

    void aktuellesZielUeberlebtDenNeustart()
    {
        Umgebung u;
        u.store.startLaden();
        // Taken over in an earlier run; no test in this one.
        u.m.ping_adresse_akt = QStringLiteral("ziel.example");
        u.m.pingtest_start_ipws.clear();
        QVERIFY(u.store.inispeichern());
        Umgebung neu;
        neu.store.startLaden();
        QCOMPARE(neu.m.ping_ipws, QStringLiteral("ziel.example"));
        QVERIFY(!neu.m.ping_vorgabe_b);
    }

    void rundreiseAllerWerte()
    {
        Umgebung u;
        u.store.startLaden();
        settings::Settings &c = u.m.cfg;
        c.window_exp_left = -11; c.window_exp_top = 12; c.window_exp_height = 13; c.window_exp_width = 14;
        c.window_nor_left = 15; c.window_nor_top = 16; c.window_nor_height = 17; c.window_nor_width = 18;
        c.window_opt_left = 19; c.window_opt_top = 20;
        c.sb_aktualisierungsgeschwindigkeit_ping_i = 1500; c.ping_beep_b = true;
        c.hotkey_on_b = true; c.hotkey_key_s = "F11"; c.hotkey_prae_s = "vor ß"; c.hotkey_post_s = "<nach>";
        c.autostart_b = false; c.restart_b = true; c.restartsound_b = false;
        c.sb_neustart_niv_s = "00:12:34"; c.sprache_s = "deutsch"; c.icon_b = false;
        c.expertenmodus_b = true; u.m.fixiert_b = true;
        c.onlinetext_s = "da, wirklich"; c.offlinetext_s = "=weg"; c.onlinetext_liste_i = 9; c.offlinetext_liste_i = 3;
        for (size_t i = 0; i < 8; ++i) {
            c.anzeige_b[i] = i % 2 == 0;
            c.farbe_label[i] = 0x010203 * uint32_t(i + 1);
        }
        c.farbe_hintergrund = 0x111111; c.farbe_stift = 0x222222;
        c.farbe_online_hintergrund = 0x333333; c.farbe_online_stift = 0x444444;
        c.farbe_offline_hintergrund = 0x555555; c.farbe_offline_stift = 0xFFFFFF;
        c.expert_font_size = 6; c.font_size = 50; c.traegheit_i = 0; c.transparenz_i = 170;
        u.m.startstempel = "12/5/26 21:00:00#1.0.0.0#deutsch";
        for (int n = 1; n < 100; n += 7)
            u.m.ping_liste_ipws[size_t(n)] = QStringLiteral("ziel%1.example").arg(n);
        u.m.ping_adresse_akt = "192.0.2.1";
        QTemporaryDir logs;
        QFile log(logs.path() + "/mein.log");
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.close();
        c.loggen_b = true; c.logdir_s = logs.path() + '/'; c.logfile_s = "mein.log";
        c.register_nor_i = 7; c.register_exp_i = 2;
        QVERIFY(u.store.inispeichern());

        Umgebung neu;
        neu.store.startLaden();
        QStringList erwartet = zustand(u.m);
        // "Fenster fix" is saved from the live flag and loaded into the setting.
        erwartet.replace(erwartet.indexOf("fix=false"), "fix=true");
        QCOMPARE(zustand(neu.m), erwartet);
        QVERIFY(!neu.m.fixiert_b);
    }

    void falscheArtNimmtDenFehlerweg_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("wert");
        QTest::newRow("text under ping-speed") << "ping-speed" << QVariant("schnell");
        QTest::newRow("true instead of 1 for a flag") << "ping-beep" << QVariant("true");
        QTest::newRow("number beyond 32 bits") << "Transparenz" << QVariant("4294967296");
        QTest::newRow("hexadecimal colour") << "Farbe Stift" << QVariant("0xFF");
        QTest::newRow("empty number value") << "Font Size" << QVariant("");
        QTest::newRow("binary data under a text") << "sprache" << QVariant(QByteArray("\x01\x02", 2));
    }
    void falscheArtNimmtDenFehlerweg()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, wert);
        vorbelegen({{"Window exp left", 5}, {name, wert}, {"Register_exp", 3},
                    {"ping adress akt", "ziel.example"}, {"Hotkey-prae", "%"}});
        const QByteArray inhalt = [] {
            QFile f(Umgebung().store.dateiName());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        Umgebung u;
        u.store.iniladen();
        QCOMPARE(u.m.fehlermarke, QStringLiteral("iniladen"));
        QCOMPARE(u.m.cfg.window_exp_left, 5);   // read before the bad value
        QCOMPARE(u.m.cfg.register_exp_i, 0);    // after it: default
        QVERIFY(u.m.cfg.hotkey_prae_s.isEmpty());
        QCOMPARE(u.m.ping_liste_ipws[100], QStringLiteral("default")); // checks still ran

        Umgebung start;
        start.store.startLaden();
        QVERIFY(start.m.fehlermarke.isEmpty());
        QCOMPARE(start.m.cfg.window_exp_left, 1920 / 25);
        QCOMPARE(start.m.cfg.register_exp_i, 0);
        QVERIFY(!QFile::exists(start.store.dateiName()));
        QFile kopie(start.store.dateiName() + ".damaged");
        QVERIFY(kopie.open(QIODevice::ReadOnly));
        QCOMPARE(kopie.readAll(), inhalt);
    }

    void beschaedigteDateiOhneKopie_data()
    {
        QTest::addColumn<QString>("hindernis");
        QTest::addColumn<bool>("behalten"); // the damaged file is kept under the other name
        QTest::addColumn<int>("meldungen");
        QTest::newRow("copy fails: the file is renamed") << "unlesbar" << true << 0;
        QTest::newRow("neither copy nor rename: said once, then cleaned") << "ordner" << false << 1;
    }
    void beschaedigteDateiOhneKopie()
    {
        QFETCH(QString, hindernis);
        QFETCH(bool, behalten);
        QFETCH(int, meldungen);
        vorbelegen({{"Window exp left", 5}, {"ping-speed", "schnell"}});
        Umgebung u;
        const QString datei = u.store.dateiName();
        const QString kopie = datei + QStringLiteral(".damaged");
        if (hindernis == QLatin1String("unlesbar")) {
            if (::geteuid() == 0)
                QSKIP("root reads any file, so the copy cannot be made to fail this way");
            QFile::setPermissions(datei, QFileDevice::WriteOwner);
        } else {
            // A folder with content at the copy's place: no copy, no rename, no removal.
            QVERIFY(QDir().mkpath(kopie + QStringLiteral("/inhalt")));
        }
        testing::TraceCapture trace;
        u.store.startLaden();
        QVERIFY(u.m.fehlermarke.isEmpty());
        QVERIFY(!QFile::exists(datei));
        QCOMPARE(QFileInfo(kopie).isFile(), behalten);
        QCOMPARE(trace.starting(QStringLiteral("The damaged settings file")).size(), meldungen);
        QDir(kopie).removeRecursively();
    }

    void wirkungenBeimLaden_data()
    {
        QTest::addColumn<bool>("hotkeyOn");
        QTest::addColumn<bool>("registriert");
        QTest::addColumn<int>("versuche");
        QTest::addColumn<QStringList>("meldungen");
        QTest::newRow("hot key off: not registered") << false << false << 0 << QStringList();
        QTest::newRow("hot key registered: no message") << true << true << 1 << QStringList();
        QTest::newRow("hot key failing: one message")
            << true << false << 1 << QStringList{"Hotkey: F2 initialization failed"};
    }
    void wirkungenBeimLaden()
    {
        QFETCH(bool, hotkeyOn);
        QFETCH(bool, registriert);
        QFETCH(int, versuche);
        QFETCH(QStringList, meldungen);
        vorbelegen({{"Hotkey-on", hotkeyOn ? 1 : 0}, {"Icon", 0}, {"Farbe min IP", 42},
                    {"Expert Font Size", 99}, {"Font Size", 20}, {"loggen", 1}});
        Umgebung u;
        int aufrufe = 0, icon = 0, verborgen = 0, geleert = 0;
        QStringList gezeigt;
        bool haken = false;
        u.store.effects.Hotkey_initialisieren = [&] { ++aufrufe; return registriert; };
        u.store.effects.meldung = [&](const QString &t) { gezeigt << t; };
        u.store.effects.TaskBarAddIcon = [&] { ++icon; };
        u.store.effects.lonoffVerbergen = [&] { ++verborgen; };
        u.store.effects.lonoffTextLeeren = [&] { ++geleert; };
        u.store.effects.mloggenHaken = [&](bool h) { haken = h; };
        u.store.startLaden();
        QCOMPARE(aufrufe, versuche);
        QCOMPARE(gezeigt, meldungen);
        QCOMPARE(u.m.cfg.hotkey_on_b, hotkeyOn); // stays on after a failure
        QCOMPARE(icon, 1);
        QCOMPARE(verborgen, 1);
        QCOMPARE(geleert, 1);
        // Colours and font sizes reach the displays through cfg, which they read.
        QCOMPARE(u.m.cfg.farbe_label[7], settings::Farbe(42));
        QCOMPARE(u.m.cfg.farbe_label[0], settings::Farbe(0x000080));
        QCOMPARE(u.m.cfg.expert_font_size, 14);
        QCOMPARE(u.m.cfg.font_size, 20);
        QVERIFY(haken);
    }

    void beschaedigterSpeicherWirktNichtAufFenster()
    {
        // Hot key and tray icon come before the bad value and would be read.
        vorbelegen({{"Hotkey-on", 1}, {"Icon", 0}, {"loggen", 1}, {"Register_nor", "drei"}});
        Umgebung u;
        int hotkey = 0, icon = 0;
        QStringList gezeigt;
        bool haken = true;
        u.store.effects.Hotkey_initialisieren = [&] { ++hotkey; return false; };
        u.store.effects.meldung = [&](const QString &t) { gezeigt << t; };
        u.store.effects.TaskBarAddIcon = [&] { ++icon; };
        u.store.effects.mloggenHaken = [&](bool h) { haken = h; };
        u.store.startLaden();
        QCOMPARE(hotkey, 0);
        QCOMPARE(icon, 0);
        QVERIFY(gezeigt.isEmpty());
        QVERIFY(!haken);
        QVERIFY(!u.m.cfg.hotkey_on_b);
        QVERIFY(u.m.cfg.icon_b);
    }

    void logRegel_data()
    {
        QTest::addColumn<bool>("loggen");
        QTest::addColumn<bool>("dateiDa");
        QTest::addColumn<bool>("ordnerBeschreibbar");
        QTest::addColumn<QString>("ordner"); // "" stored, "programm" or "daten" expected
        QTest::newRow("logging off keeps a missing path") << false << false << true << "";
        QTest::newRow("existing file is kept") << true << true << true << "";
        QTest::newRow("missing file falls back to the program folder") << true << false << true << "programm";
        QTest::newRow("unwritable program folder falls back to the data folder") << true << false << false << "daten";
    }
    void logRegel()
    {
        QFETCH(bool, loggen);
        QFETCH(bool, dateiDa);
        QFETCH(bool, ordnerBeschreibbar);
        QFETCH(QString, ordner);
        QTemporaryDir logs, programm;
        const QString logDir = logs.path() + (dateiDa ? "/" : "/fehlt/");
        if (dateiDa) {
            QFile f(logDir + "alt.log");
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        vorbelegen({{"loggen", loggen ? 1 : 0}, {"LogDir", logDir}, {"LogFile", "alt.log"}});
        Umgebung u;
        u.store.programmOrdner = ordnerBeschreibbar ? programm.path() : programm.path() + "/gibtsnicht";
        u.store.startLaden();
        if (ordner.isEmpty()) {
            QCOMPARE(u.m.cfg.logdir_s, logDir);
            QCOMPARE(u.m.cfg.logfile_s, QStringLiteral("alt.log"));
            return;
        }
        const QString erwartet = ordner == "programm"
            ? programm.path() + '/'
            : qEnvironmentVariable("XDG_DATA_HOME") + "/Brightfold/Quovex/";
        QCOMPARE(u.m.cfg.logdir_s, erwartet);
        QCOMPARE(u.m.cfg.logfile_s, QStringLiteral("quovex.log"));
        QVERIFY(QFileInfo(erwartet).isDir());
    }

    void speichernMitLeerenDerRegistry()
    {
        Umgebung u;
        u.store.startLaden();
        int logs = 0;
        u.store.effects.Logdatei_speichern = [&logs] { ++logs; };
        u.m.cfg.loggen_b = true;
        u.m.cfg.traegheit_i = 9;
        u.store.registry_leeren_b = true;
        u.store.inispeichern();
        QCOMPARE(logs, 1);
        QVERIFY(!QFile::exists(u.store.dateiName()));
        QVERIFY(QFileInfo(QFileInfo(u.store.dateiName()).path()).isDir()); // parent stays
        Umgebung neu;
        neu.store.startLaden();
        QCOMPARE(neu.m.cfg.traegheit_i, 3);
    }

    void fensterlageAllein()
    {
        Umgebung u;
        u.store.startLaden();
        u.m.cfg.window_nor_left = 333;
        u.m.cfg.traegheit_i = 9;
        QVERIFY(u.store.fensterlageSpeichern());
        QStringList namen = gespeicherteNamen();
        namen.sort();
        QCOMPARE(namen, QStringList({"Window exp height", "Window exp left", "Window exp top",
                                     "Window exp width", "Window nor height", "Window nor left",
                                     "Window nor top", "Window nor width", "Window opt left",
                                     "Window opt top"}));
        QCOMPARE(gespeichert("Window nor left"), QStringLiteral("333"));
    }

    void unbeschreibbarerSpeicher()
    {
        Umgebung u;
        // A folder where the file should be: neither readable nor writable as a store.
        QVERIFY(QDir().mkpath(u.store.dateiName()));
        u.store.startLaden();
        QCOMPARE(u.m.cfg.sb_aktualisierungsgeschwindigkeit_ping_i, 2000);
        QVERIFY(!QFile::exists(u.store.dateiName() + ".damaged"));
        int logs = 0;
        u.store.effects.Logdatei_speichern = [&logs] { ++logs; };
        u.m.cfg.loggen_b = true;
        QVERIFY(!u.store.inispeichern());
        QCOMPARE(logs, 1);
        QVERIFY(!u.store.fensterlageSpeichern());
        QVERIFY(QDir(u.store.dateiName()).removeRecursively());
    }

    void speicherfehlerEinmalJeSerie()
    {
        Umgebung u;
        u.store.startLaden();
        QStringList meldungen;
        u.store.effects.speicherFehler = [&meldungen](const QString &text) { meldungen << text; };
        // A folder in place of the file makes every save fail.
        const auto unbeschreibbar = [&u](bool ja) {
            const QString datei = u.store.dateiName();
            if (!ja)
                return QDir(datei).removeRecursively();
            QFile::remove(datei);
            return QDir().mkpath(datei);
        };
        const auto aufraeumen = qScopeGuard([&unbeschreibbar] { unbeschreibbar(false); });

        // One report for a series, whether the whole store or only the window values failed.
        QVERIFY(unbeschreibbar(true));
        QVERIFY(!u.store.inispeichern());
        QVERIFY(!u.store.fensterlageSpeichern());
        QVERIFY(!u.store.inispeichern());
        QCOMPARE(meldungen.size(), 1);
        QVERIFY2(meldungen[0].contains(u.store.dateiName()), qPrintable(meldungen[0]));

        // A save that succeeds ends the series; the next failure is reported again.
        QVERIFY(unbeschreibbar(false));
        QVERIFY(u.store.fensterlageSpeichern());
        QVERIFY(unbeschreibbar(true));
        QVERIFY(!u.store.inispeichern());
        QCOMPARE(meldungen.size(), 2);
        QVERIFY(unbeschreibbar(false));
        QVERIFY(u.store.inispeichern());
        QVERIFY(unbeschreibbar(true));
        QVERIFY(!u.store.fensterlageSpeichern());
        QCOMPARE(meldungen.size(), 3);
    }

    void startstempel_data()
    {
        QTest::addColumn<QString>("systemsprache");
        QTest::addColumn<QString>("ende");
        const QString version = QStringLiteral("#%1.%2.%3.%4#")
                                    .arg(QUOVEX_VERSION_MAJOR).arg(QUOVEX_VERSION_MINOR)
                                    .arg(QUOVEX_VERSION_PATCH).arg(QUOVEX_VERSION_TWEAK);
        QTest::newRow("German") << "Deutsch" << version + "deutsch";
        QTest::newRow("name cut to seven characters") << "Nederlands" << version + "nederla";
    }
    void startstempel()
    {
        QFETCH(QString, systemsprache);
        QFETCH(QString, ende);
        const QDateTime start(QDate(2026, 12, 5), QTime(21, 7, 9));
        const QString stempel = settings::startstempel_bilden(start, systemsprache);
        QVERIFY2(stempel.endsWith(ende), qPrintable(stempel));
        QCOMPARE(stempel.count('#'), 2);
        QVERIFY(stempel.contains(QStringLiteral("21:07:09")));
    }
};

int main(int argc, char **argv)
{
    return quovex::testing::mitEigenemZuhause<SettingsStoreTest, QCoreApplication>(argc, argv);
}

#include "settings_store_test.moc"
