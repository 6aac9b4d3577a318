#include "settings/settings_store.h"

#include "core/monitor.h"
#include "fakes.h"
#include "trace_capture.h"
#include "presentation/language.h"
#include "private_home.h"
#include "quovex_version.h"
#include "settings/persisted_state.h"
#include "state_builder.h"

#include <QScopeGuard>
#include <QtTest>
#include <memory>
#include <unistd.h>

using namespace quovex;
using settings::SettingsStore;
using testing::StateBuilder;

namespace {

/** A monitor with fakes, the English catalogue and a store on a 1920x1080 screen,
 *  loaded and saved the way the program does it. */
struct Environment {
    testing::FakeClock clock;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    core::Monitor m{core::Services{clock, echo, resolver, workers}};
    presentation::Language language{QStringLiteral("English")};
    SettingsStore store{m.settings(), language, QSize(1920, 1080)};
    /** What the last load read. */
    settings::PersistedState loaded;

    /** The start-up load, handed to the monitor; false when the stored file was damaged. */
    bool loadAtStart()
    {
        const bool ok = store.loadAtStart(loaded);
        m.applyPersisted(loaded);
        return ok;
    }
    /** A plain load, handed to the monitor; false at a value of the wrong kind. */
    bool load()
    {
        const bool ok = store.load(loaded);
        m.applyPersisted(loaded);
        return ok;
    }
    bool save() { return store.save(m.persistedState()); }
};

std::unique_ptr<QSettings> storedSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Brightfold"), QStringLiteral("Quovex"));
}

/** Puts values into the store as another program (or an older run) left them. */
void preset(const QVariantMap &values)
{
    auto s = storedSettings();
    for (auto it = values.begin(); it != values.end(); ++it)
        s->setValue(it.key(), it.value());
    s->sync();
}

/** What the store holds under `name`, as text; a null text when it holds nothing. */
QString storedValue(const QString &name)
{
    auto s = storedSettings();
    return s->contains(name) ? s->value(name).toString() : QString();
}

QStringList storedNames()
{
    auto s = storedSettings();
    return s->allKeys();
}

QString slot(int n)
{
    return settings::slotName(n);
}

/** Every stored setting as "name=value" lines, for whole comparisons. */
QStringList state(const settings::Settings &c, const settings::PersistedState &p)
{
    QStringList z;
    auto add = [&z](const char *n, const QVariant &v) {
        z << QString::fromLatin1(n) + '=' + v.toString();
    };
    add("wel", c.expertWindowLeft);
    add("wet", c.expertWindowTop);
    add("weh", c.expertWindowHeight);
    add("wew", c.expertWindowWidth);
    add("wnl", c.normalWindowLeft);
    add("wnt", c.normalWindowTop);
    add("wnh", c.normalWindowHeight);
    add("wnw", c.normalWindowWidth);
    add("wol", c.optionsWindowLeft);
    add("wot", c.optionsWindowTop);
    add("speed", c.pingInterval);
    add("beep", c.pingBeep);
    add("hkon", c.hotkeyEnabled);
    add("hkkey", c.hotkeyKey);
    add("hkprae", c.hotkeyPrefix);
    add("hkpost", c.hotkeySuffix);
    add("auto", c.autostart);
    add("restart", c.restartEnabled);
    add("rsound", c.restartSound);
    add("sek", c.restartDelay);
    add("sprache", c.language);
    add("icon", c.hideTrayIcon);
    add("expert", c.expertMode);
    add("fix", c.windowPinned);
    add("ontext", c.onlineText);
    add("offtext", c.offlineText);
    add("onliste", c.onlineTextChoice);
    add("offliste", c.offlineTextChoice);
    for (int i = 0; i < 8; ++i) {
        add("anz", c.labelShown[size_t(i)]);
        add("farbe", c.labelColor[size_t(i)]);
    }
    add("fhg", c.backgroundColor);
    add("fst", c.penColor);
    add("fonhg", c.onlineBackgroundColor);
    add("fonst", c.onlinePenColor);
    add("foffhg", c.offlineBackgroundColor);
    add("foffst", c.offlinePenColor);
    add("efont", c.expertFontSize);
    add("font", c.fontSize);
    add("traeg", c.inertia);
    add("transp", c.transparency);
    add("style", p.startStamp);
    for (int n = 1; n <= 100; ++n)
        add("slot", p.targetList[size_t(n)]);
    add("akt", p.currentTarget);
    add("loggen", c.logging);
    add("logdir", c.logDir);
    add("logfile", c.logFile);
    add("regnor", c.normalOptionsPage);
    add("regexp", c.expertOptionsPage);
    return z;
}

} // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        Environment u;
        u.store.clearStoredSettings();
        QFile::remove(u.store.fileName() + QStringLiteral(".damaged"));
        QVERIFY(!QFile::exists(u.store.fileName()));
    }

    void storeLocationAndNames()
    {
        Environment u;
        QCOMPARE(u.store.fileName(), qEnvironmentVariable("XDG_CONFIG_HOME")
                                         + QStringLiteral("/Brightfold/Quovex.conf"));
        QCOMPARE(slot(1), QStringLiteral("ping adress 01"));
        QCOMPARE(slot(9), QStringLiteral("ping adress 09"));
        QCOMPARE(slot(10), QStringLiteral("ping adress 10"));
        QCOMPARE(slot(100), QStringLiteral("ping adress 100"));
    }

    void defaultsOfAnEmptyStore_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QList<int>>("window"); // rows 1..10
        QTest::newRow("full HD") << QSize(1920, 1080)
                                 << QList<int>{76, 688, 320, 640, 76, 912, 96, 192, 760, 340};
        QTest::newRow("1366x768") << QSize(1366, 768)
                                  << QList<int>{54, 490, 227, 455, 54, 649, 68, 136, 483, 184};
        QTest::newRow("screen smaller than the options window truncates toward zero")
            << QSize(300, 200) << QList<int>{12, 137, 50, 100, 12, 172, 15, 30, -50, -100};
    }
    void defaultsOfAnEmptyStore()
    {
        QFETCH(QSize, screen);
        QFETCH(QList<int>, window);
        Environment u;
        u.store.screenSize = screen;
        // The start values are the monitor's own; the store only clears the pinned flag.
        u.loaded.pinned = true;
        QVERIFY(u.loadAtStart());
        QVERIFY(u.m.inStartUp());
        QVERIFY(!u.loaded.pinned);
        QVERIFY(!u.m.pinned());
        QCOMPARE(u.m.pings().lastLogged(), 0);
        u.save();

        const QStringList names
            = {"Window exp left", "Window exp top", "Window exp height", "Window exp width",
               "Window nor left", "Window nor top", "Window nor height", "Window nor width",
               "Window opt left", "Window opt top"};
        for (int i = 0; i < 10; ++i)
            QCOMPARE(storedValue(names[i]), QString::number(window[i]));
        const QList<QPair<QString, QString>> rest = {{"ping-speed", "2000"},
                                                     {"ping-beep", "0"},
                                                     {"Hotkey-on", "0"},
                                                     {"Hotkey-key", "F2"},
                                                     {"Hotkey-prae", ""},
                                                     {"Hotkey-post", ""},
                                                     {"autostart", "1"},
                                                     {"restart", "0"},
                                                     {"restartsound", "1"},
                                                     {"sekunden bis restart", "00:00:30"},
                                                     {"sprache", "System"},
                                                     {"Icon", "1"},
                                                     {"Expertenmodus", "0"},
                                                     {"Fenster fix", "0"},
                                                     {"onlinetext", "on"},
                                                     {"offlinetext", "off"},
                                                     {"onlinetext-Liste", "0"},
                                                     {"offlinetext-Liste", "0"},
                                                     {"Anzeige loc IP", "1"},
                                                     {"Anzeige rip IP", "1"},
                                                     {"Anzeige wan IP", "1"},
                                                     {"Anzeige pip IP", "1"},
                                                     {"Anzeige cur IP", "1"},
                                                     {"Anzeige max IP", "1"},
                                                     {"Anzeige dur IP", "1"},
                                                     {"Anzeige min IP", "1"},
                                                     {"Farbe loc IP", "128"},
                                                     {"Farbe rip IP", "128"},
                                                     {"Farbe wan IP", "255"},
                                                     {"Farbe pip IP", "255"},
                                                     {"Farbe cur IP", "16777215"},
                                                     {"Farbe max IP", "255"},
                                                     {"Farbe dur IP", "32768"},
                                                     {"Farbe min IP", "32768"},
                                                     {"Farbe Hintergrund", "0"},
                                                     {"Farbe Stift", "128"},
                                                     {"Farbe online Hintergrund", "65280"},
                                                     {"Farbe online Stift", "8388608"},
                                                     {"Farbe offline Hintergrund", "255"},
                                                     {"Farbe offline Stift", "8388608"},
                                                     {"Expert Font Size", "14"},
                                                     {"Font Size", "18"},
                                                     {"Trägheit", "3"},
                                                     {"Transparenz", "50"},
                                                     {"Style", ""},
                                                     {"ping adress akt", "default"},
                                                     {"loggen", "0"},
                                                     {"LogDir", ""},
                                                     {"LogFile", ""},
                                                     {"Register_nor", "0"},
                                                     {"Register_exp", "0"},
                                                     {"journal", "1"},
                                                     {"journal-days", "400"},
                                                     {"notify", "1"},
                                                     {"notify-after-s", "10"},
                                                     {"metrics-listen", ""},
                                                     {"metrics-textfile-dir", ""},
                                                     {"ping adress 100", "default"}};
        for (const auto &[name, value] : rest)
            QVERIFY2(storedValue(name) == value, qPrintable(name + " = " + storedValue(name)));
        // 67 rows and the one list slot that always holds the default target.
        QCOMPARE(storedNames().size(), 68);
    }

    // One stored value, loaded and saved again: what the checks make of it.
    void checksOnLoad_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *what, const char *name, const QVariant &value,
                      const char *expected) {
            QTest::newRow(what) << QString::fromUtf8(name) << value << QString::fromUtf8(expected);
        };
        row("ping-speed 500 rises to the minimum", "ping-speed", 500, "1000");
        row("ping-speed above 30000 is cut", "ping-speed", 30001, "30000");
        row("ping-speed 1200 stays", "ping-speed", 1200, "1200");
        row("restart delay of two seconds goes back to the default", "sekunden bis restart",
            "00:00:02", "00:00:30");
        row("restart delay of one hour is cut", "sekunden bis restart", "01:00:00", "00:30:00");
        row("restart delay 00:00:05 stays", "sekunden bis restart", "00:00:05", "00:00:05");
        row("restart delay 00:30:00 stays", "sekunden bis restart", "00:30:00", "00:30:00");
        row("restart delay that is no time loads as the default", "sekunden bis restart", "bald",
            "00:00:30");
        row("restart delay 25:00:00 is no time of day", "sekunden bis restart", "25:00:00",
            "00:00:30");
        row("restart delay without leading zeros is written in full", "sekunden bis restart",
            "0:1:0", "00:01:00");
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
        row("Hotkey-prae of 30 allowed characters stays", "Hotkey-prae", QString(30, 'a'),
            QString(30, 'a').toUtf8().constData());
        row("Hotkey-prae with a percent sign is cleared", "Hotkey-prae", "IP: 50%", "");
        row("journal-days 0 becomes 400", "journal-days", 0, "400");
        row("journal-days above ten years becomes 400", "journal-days", 3651, "400");
        row("journal-days 1 stays", "journal-days", 1, "1");
        row("notify-after-s -1 becomes 10", "notify-after-s", -1, "10");
        row("notify-after-s above an hour becomes 10", "notify-after-s", 3601, "10");
        row("notify-after-s 0 stays", "notify-after-s", 0, "0");
        row("metrics-listen on an IPv4 address stays", "metrics-listen", "127.0.0.1:9101",
            "127.0.0.1:9101");
        row("metrics-listen on a bracketed IPv6 address stays", "metrics-listen", "[::1]:9101",
            "[::1]:9101");
        row("metrics-listen on localhost stays", "metrics-listen", "localhost:65535",
            "localhost:65535");
        row("metrics-listen without a port is off", "metrics-listen", "127.0.0.1", "");
        row("metrics-listen on port 0 is off", "metrics-listen", "127.0.0.1:0", "");
        row("metrics-listen on port 65536 is off", "metrics-listen", "127.0.0.1:65536", "");
        row("metrics-listen on a host name is off", "metrics-listen", "metrics.example:9101", "");
        row("metrics-listen on IPv6 without brackets is off", "metrics-listen", "::1:9101", "");
        row("metrics-listen on a short IPv4 form is off", "metrics-listen", "127.1:9101", "");
        row("metrics-listen on an octet above 255 is off", "metrics-listen", "10.0.0.256:9101",
            "");
        row("metrics-listen with a blank is off", "metrics-listen", " 127.0.0.1:9101", "");
        row("metrics-textfile-dir absolute stays", "metrics-textfile-dir",
            "/var/lib/prometheus/node-exporter", "/var/lib/prometheus/node-exporter");
        row("metrics-textfile-dir relative is off", "metrics-textfile-dir", "node-exporter", "");
        row("Hotkey-prae of umlauts, sharp s, blanks, hyphen, digits stays", "Hotkey-prae",
            "ÄÖÜ äöü ß-09*+<>?", "ÄÖÜ äöü ß-09*+<>?");
        row("Hotkey-post with a tab is cleared", "Hotkey-post", "a\tb", "");
        row("Hotkey-post with an accented letter is cleared", "Hotkey-post", "é", "");
        row("onlinetext-Liste 10 becomes 0", "onlinetext-Liste", 10, "0");
        row("onlinetext-Liste 9 stays", "onlinetext-Liste", 9, "9");
        row("onlinetext-Liste -1 becomes 0", "onlinetext-Liste", -1, "0");
        row("offlinetext-Liste 10 becomes 0", "offlinetext-Liste", 10, "0");
        row("Register_nor 10 becomes 0", "Register_nor", 10, "0");
        row("Register_nor 9 (monitoring) stays", "Register_nor", 9, "9");
        row("Register_exp 8 (history) stays", "Register_exp", 8, "8");
        row("Register_exp -1 becomes 0", "Register_exp", -1, "0");
        row("any non-zero number is true", "ping-beep", 5, "1");
        row("colours keep their top byte as read", "Farbe Stift", -1, "-1");
        row("empty ping adress akt installs the default", "ping adress akt", "", "default");
        row("8.8.8.8 stays as the chosen target", "ping adress akt", "8.8.8.8", "8.8.8.8");
        row("a host name stays as the chosen target", "ping adress akt", "ziel.example",
            "ziel.example");
        row("text ends at its first zero character", "onlinetext",
            QString::fromUtf8("da\0hinter", 9), "da");
        row("text with commas comes back whole", "offlinetext", "weg, ganz weg", "weg, ganz weg");
    }
    void checksOnLoad()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        preset({{name, value}});
        Environment u;
        QVERIFY(u.loadAtStart());
        QVERIFY(u.save());
        QCOMPARE(storedValue(name), expected);
    }

    void targetAfterLoad_data()
    {
        QTest::addColumn<QVariant>("current"); // invalid: not stored
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<QString>("target");
        QTest::newRow("missing installs the default target") << QVariant() << true << "";
        QTest::newRow("empty installs the default target") << QVariant("") << true << "";
        QTest::newRow("default installs the default target") << QVariant("default") << true << "";
        QTest::newRow("8.8.8.8 installs the default target") << QVariant("8.8.8.8") << true << "";
        QTest::newRow("Default in other case is a host name")
            << QVariant("Default") << false << "Default";
        QTest::newRow("an address becomes the target")
            << QVariant("192.0.2.7") << false << "192.0.2.7";
        QTest::newRow("a host name becomes the target")
            << QVariant("ziel.example") << false << "ziel.example";
    }
    void targetAfterLoad()
    {
        QFETCH(QVariant, current);
        QFETCH(bool, isDefault);
        QFETCH(QString, target);
        if (current.isValid())
            preset({{"ping adress akt", current}});
        Environment u;
        if (isDefault) {
            // Start from another target, so that the load has to install the default.
            settings::PersistedState before;
            before.currentTarget = QStringLiteral("vorher.example");
            u.m.applyPersisted(before);
        }
        QCOMPARE(u.m.target().usingDefault(), !isDefault);
        u.loadAtStart();
        QCOMPARE(u.m.target().usingDefault(), isDefault);
        QCOMPARE(u.m.target().target(), target);
        if (isDefault) {
            QCOMPARE(u.m.target().pingAddress(), QStringLiteral("8.8.8.8"));
            QCOMPARE(u.m.target().pingHostName(), QStringLiteral("default"));
        } else {
            QVERIFY(u.m.target().pingAddress().isEmpty());
        }
    }

    void listLoadAndSave()
    {
        preset({{slot(1), "eins.example"},
                {slot(2), "default"},
                {slot(3), "Default"},
                {slot(4), "192.0.2.4"},
                {slot(5), "alt.example"},
                {slot(99), "default"}});
        Environment u;
        u.loadAtStart();
        QCOMPARE(u.m.target().list()[1], QStringLiteral("eins.example"));
        QVERIFY(u.m.target().list()[2].isEmpty());
        QCOMPARE(u.m.target().list()[3], QStringLiteral("Default"));
        QVERIFY(u.m.target().list()[99].isEmpty());
        QCOMPARE(u.m.target().list()[100], QStringLiteral("default"));

        // The list has become shorter: slots 4 and 5 were emptied in this run.
        settings::TargetList list = u.m.target().list();
        list[2] = QStringLiteral("zwei.example");
        list[4].clear();
        list[5].clear();
        u.m.setTargetList(list);
        QVERIFY(u.save());
        QStringList taken;
        for (const QString &n : storedNames())
            if (n.startsWith(QLatin1String("ping adress "))
                && n != QLatin1String("ping adress akt"))
                taken << n;
        taken.sort();
        QCOMPARE(taken, QStringList({slot(1), slot(2), slot(3), slot(100)}));
        Environment fresh;
        fresh.loadAtStart();
        QVERIFY(fresh.m.target().list()[4].isEmpty());
        QVERIFY(fresh.m.target().list()[5].isEmpty());
    }

    void currentTargetSurvivesTheRestart()
    {
        Environment u;
        u.loadAtStart();
        // Taken over in an earlier run; no test in this one.
        StateBuilder::setCurrentTarget(u.m, QStringLiteral("ziel.example"));
        QVERIFY(u.m.targetTest().testedTarget().isEmpty());
        QVERIFY(u.save());
        Environment fresh;
        fresh.loadAtStart();
        QCOMPARE(fresh.m.target().target(), QStringLiteral("ziel.example"));
        QVERIFY(!fresh.m.target().usingDefault());
    }

    void roundTripOfAllValues()
    {
        Environment u;
        u.loadAtStart();
        settings::Settings &c = u.m.settings();
        c.expertWindowLeft = -11;
        c.expertWindowTop = 12;
        c.expertWindowHeight = 13;
        c.expertWindowWidth = 14;
        c.normalWindowLeft = 15;
        c.normalWindowTop = 16;
        c.normalWindowHeight = 17;
        c.normalWindowWidth = 18;
        c.optionsWindowLeft = 19;
        c.optionsWindowTop = 20;
        c.pingInterval = 1500;
        c.pingBeep = true;
        c.hotkeyEnabled = true;
        c.hotkeyKey = "F11";
        c.hotkeyPrefix = "vor ß";
        c.hotkeySuffix = "<nach>";
        c.autostart = false;
        c.restartEnabled = true;
        c.restartSound = false;
        c.restartDelay = "00:12:34";
        c.language = "deutsch";
        c.hideTrayIcon = false;
        c.expertMode = true;
        u.m.setPinned(true);
        c.onlineText = "da, wirklich";
        c.offlineText = "=weg";
        c.onlineTextChoice = 9;
        c.offlineTextChoice = 3;
        for (size_t i = 0; i < 8; ++i) {
            c.labelShown[i] = i % 2 == 0;
            c.labelColor[i] = 0x010203 * uint32_t(i + 1);
        }
        c.backgroundColor = 0x111111;
        c.penColor = 0x222222;
        c.onlineBackgroundColor = 0x333333;
        c.onlinePenColor = 0x444444;
        c.offlineBackgroundColor = 0x555555;
        c.offlinePenColor = 0xFFFFFF;
        c.expertFontSize = 6;
        c.fontSize = 50;
        c.inertia = 0;
        c.transparency = 170;
        u.m.setStartStamp("12/5/26 21:00:00#1.0.0.0#deutsch");
        settings::TargetList list = u.m.target().list();
        for (int n = 1; n < 100; n += 7)
            list[size_t(n)] = QStringLiteral("ziel%1.example").arg(n);
        u.m.setTargetList(list);
        StateBuilder::setCurrentTarget(u.m, "192.0.2.1");
        QTemporaryDir logs;
        QFile log(logs.path() + "/mein.log");
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.close();
        c.logging = true;
        c.logDir = logs.path() + '/';
        c.logFile = "mein.log";
        c.normalOptionsPage = 7;
        c.expertOptionsPage = 2;
        QVERIFY(u.save());

        Environment fresh;
        fresh.loadAtStart();
        QStringList expected = state(u.m.settings(), u.m.persistedState());
        // "Fenster fix" is saved from the live flag and loaded into the setting.
        expected.replace(expected.indexOf("fix=false"), "fix=true");
        QCOMPARE(state(fresh.m.settings(), fresh.loaded), expected);
        QVERIFY(!fresh.loaded.pinned);
        QVERIFY(!fresh.m.pinned());
    }

    void wrongKindTakesTheErrorPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text under ping-speed") << "ping-speed" << QVariant("schnell");
        QTest::newRow("true instead of 1 for a flag") << "ping-beep" << QVariant("true");
        QTest::newRow("number beyond 32 bits") << "Transparenz" << QVariant("4294967296");
        QTest::newRow("hexadecimal colour") << "Farbe Stift" << QVariant("0xFF");
        QTest::newRow("empty number value") << "Font Size" << QVariant("");
        QTest::newRow("binary data under a text")
            << "sprache" << QVariant(QByteArray("\x01\x02", 2));
    }
    void wrongKindTakesTheErrorPath()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        preset({{"Window exp left", 5},
                {name, value},
                {"Register_exp", 3},
                {"ping adress akt", "ziel.example"},
                {"Hotkey-prae", "%"}});
        const QByteArray content = [] {
            QFile f(Environment().store.fileName());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        Environment u;
        QVERIFY(!u.load());
        QCOMPARE(u.m.settings().expertWindowLeft, 5); // read before the bad value
        QCOMPARE(u.m.settings().expertOptionsPage, 0); // after it: default
        QVERIFY(u.m.settings().hotkeyPrefix.isEmpty());
        QCOMPARE(u.m.target().list()[100], QStringLiteral("default")); // checks still ran

        Environment start;
        QVERIFY(!start.loadAtStart()); // the damage is reported
        QCOMPARE(start.m.settings().expertWindowLeft, 1920 / 25);
        QCOMPARE(start.m.settings().expertOptionsPage, 0);
        QVERIFY(!QFile::exists(start.store.fileName()));
        QFile copy(start.store.fileName() + ".damaged");
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), content);
    }

    void damagedFileWithoutCopy_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("kept"); // the damaged file is kept under the other name
        QTest::addColumn<int>("messages");
        QTest::newRow("copy fails: the file is renamed") << "unlesbar" << true << 0;
        QTest::newRow("neither copy nor rename: said once, then cleaned") << "ordner" << false << 1;
    }
    void damagedFileWithoutCopy()
    {
        QFETCH(QString, obstacle);
        QFETCH(bool, kept);
        QFETCH(int, messages);
        preset({{"Window exp left", 5}, {"ping-speed", "schnell"}});
        Environment u;
        const QString file = u.store.fileName();
        const QString copy = file + QStringLiteral(".damaged");
        if (obstacle == QLatin1String("unlesbar")) {
            if (::geteuid() == 0)
                QSKIP("root reads any file, so the copy cannot be made to fail this way");
            QFile::setPermissions(file, QFileDevice::WriteOwner);
        } else {
            // A folder with content at the copy's place: no copy, no rename, no removal.
            QVERIFY(QDir().mkpath(copy + QStringLiteral("/inhalt")));
        }
        testing::TraceCapture trace;
        QVERIFY(!u.loadAtStart()); // the damage is reported
        QVERIFY(!QFile::exists(file));
        QCOMPARE(QFileInfo(copy).isFile(), kept);
        QCOMPARE(trace.starting(QStringLiteral("The damaged settings file")).size(), messages);
        QDir(copy).removeRecursively();
    }

    void effectsOnLoad_data()
    {
        QTest::addColumn<bool>("hotkeyOn");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("hot key off: not registered") << false << false << 0 << QStringList();
        QTest::newRow("hot key registered: no message") << true << true << 1 << QStringList();
        QTest::newRow("hot key failing: one message")
            << true << false << 1 << QStringList{"Hotkey: F2 initialization failed"};
    }
    void effectsOnLoad()
    {
        QFETCH(bool, hotkeyOn);
        QFETCH(bool, registered);
        QFETCH(int, attempts);
        QFETCH(QStringList, messages);
        preset({{"Hotkey-on", hotkeyOn ? 1 : 0},
                {"Icon", 0},
                {"Farbe min IP", 42},
                {"Expert Font Size", 99},
                {"Font Size", 20},
                {"loggen", 1}});
        Environment u;
        int calls = 0, icon = 0, hidden = 0, cleared = 0;
        QStringList shown;
        bool checkBox = false;
        u.store.effects.initHotkey = [&] {
            ++calls;
            return registered;
        };
        u.store.effects.message = [&](const QString &t) { shown << t; };
        u.store.effects.showTrayIcon = [&] { ++icon; };
        u.store.effects.hideStatusLabel = [&] { ++hidden; };
        u.store.effects.clearStatusLabel = [&] { ++cleared; };
        u.store.effects.setLogMenuChecked = [&](bool h) { checkBox = h; };
        u.loadAtStart();
        QCOMPARE(calls, attempts);
        QCOMPARE(shown, messages);
        QCOMPARE(u.m.settings().hotkeyEnabled, hotkeyOn); // stays on after a failure
        QCOMPARE(icon, 1);
        QCOMPARE(hidden, 1);
        QCOMPARE(cleared, 1);
        // Colours and font sizes reach the displays through the settings, which they read.
        QCOMPARE(u.m.settings().labelColor[7], settings::Color(42));
        QCOMPARE(u.m.settings().labelColor[0], settings::Color(0x000080));
        QCOMPARE(u.m.settings().expertFontSize, 14);
        QCOMPARE(u.m.settings().fontSize, 20);
        QVERIFY(checkBox);
    }

    void damagedStoreDoesNotAffectWindow()
    {
        // Hot key and tray icon come before the bad value and would be read.
        preset({{"Hotkey-on", 1}, {"Icon", 0}, {"loggen", 1}, {"Register_nor", "drei"}});
        Environment u;
        int hotkey = 0, icon = 0;
        QStringList shown;
        bool checkBox = true;
        u.store.effects.initHotkey = [&] {
            ++hotkey;
            return false;
        };
        u.store.effects.message = [&](const QString &t) { shown << t; };
        u.store.effects.showTrayIcon = [&] { ++icon; };
        u.store.effects.setLogMenuChecked = [&](bool h) { checkBox = h; };
        u.loadAtStart();
        QCOMPARE(hotkey, 0);
        QCOMPARE(icon, 0);
        QVERIFY(shown.isEmpty());
        QVERIFY(!checkBox);
        QVERIFY(!u.m.settings().hotkeyEnabled);
        QVERIFY(u.m.settings().hideTrayIcon);
    }

    void logRule_data()
    {
        QTest::addColumn<bool>("logging");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<QString>("folder"); // "" stored, "programm" or "daten" expected
        QTest::newRow("logging off keeps a missing path") << false << false << true << "";
        QTest::newRow("existing file is kept") << true << true << true << "";
        QTest::newRow("missing file falls back to the program folder")
            << true << false << true << "programm";
        QTest::newRow("unwritable program folder falls back to the data folder")
            << true << false << false << "daten";
    }
    void logRule()
    {
        QFETCH(bool, logging);
        QFETCH(bool, fileExists);
        QFETCH(bool, folderWritable);
        QFETCH(QString, folder);
        QTemporaryDir logs, program;
        const QString logDir = logs.path() + (fileExists ? "/" : "/fehlt/");
        if (fileExists) {
            QFile f(logDir + "alt.log");
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        preset({{"loggen", logging ? 1 : 0}, {"LogDir", logDir}, {"LogFile", "alt.log"}});
        Environment u;
        u.store.programFolder = folderWritable ? program.path() : program.path() + "/gibtsnicht";
        u.loadAtStart();
        if (folder.isEmpty()) {
            QCOMPARE(u.m.settings().logDir, logDir);
            QCOMPARE(u.m.settings().logFile, QStringLiteral("alt.log"));
            return;
        }
        const QString expected
            = folder == "programm" ? program.path() + '/'
                                   : qEnvironmentVariable("XDG_DATA_HOME") + "/Brightfold/Quovex/";
        QCOMPARE(u.m.settings().logDir, expected);
        QCOMPARE(u.m.settings().logFile, QStringLiteral("quovex.log"));
        QVERIFY(QFileInfo(expected).isDir());
    }

    void saveWithClearingStoredSettings()
    {
        Environment u;
        u.loadAtStart();
        int logs = 0;
        u.store.effects.saveLog = [&logs] { ++logs; };
        u.m.settings().logging = true;
        u.m.settings().inertia = 9;
        u.store.clearAfterSave = true;
        u.save();
        QCOMPARE(logs, 1);
        QVERIFY(!QFile::exists(u.store.fileName()));
        QVERIFY(QFileInfo(QFileInfo(u.store.fileName()).path()).isDir()); // parent stays
        Environment fresh;
        fresh.loadAtStart();
        QCOMPARE(fresh.m.settings().inertia, 3);
    }

    void windowPlaceAlone()
    {
        Environment u;
        u.loadAtStart();
        u.m.settings().normalWindowLeft = 333;
        u.m.settings().inertia = 9;
        QVERIFY(u.store.saveWindowPlacement());
        QStringList names = storedNames();
        names.sort();
        QCOMPARE(names, QStringList({"Window exp height", "Window exp left", "Window exp top",
                                     "Window exp width", "Window nor height", "Window nor left",
                                     "Window nor top", "Window nor width", "Window opt left",
                                     "Window opt top"}));
        QCOMPARE(storedValue("Window nor left"), QStringLiteral("333"));
    }

    void unwritableStore()
    {
        Environment u;
        // A folder where the file should be: neither readable nor writable as a store.
        QVERIFY(QDir().mkpath(u.store.fileName()));
        u.loadAtStart();
        QCOMPARE(u.m.settings().pingInterval, 2000);
        QVERIFY(!QFile::exists(u.store.fileName() + ".damaged"));
        int logs = 0;
        u.store.effects.saveLog = [&logs] { ++logs; };
        u.m.settings().logging = true;
        QVERIFY(!u.save());
        QCOMPARE(logs, 1);
        QVERIFY(!u.store.saveWindowPlacement());
        QVERIFY(QDir(u.store.fileName()).removeRecursively());
    }

    void saveErrorOncePerSeries()
    {
        Environment u;
        u.loadAtStart();
        QStringList messages;
        u.store.effects.onSaveError = [&messages](const QString &text) { messages << text; };
        // A folder in place of the file makes every save fail.
        const auto makeUnwritable = [&u](bool yes) {
            const QString file = u.store.fileName();
            if (!yes)
                return QDir(file).removeRecursively();
            QFile::remove(file);
            return QDir().mkpath(file);
        };
        const auto cleanUp = qScopeGuard([&makeUnwritable] { makeUnwritable(false); });

        // One report for a series, whether the whole store or only the window values failed.
        QVERIFY(makeUnwritable(true));
        QVERIFY(!u.save());
        QVERIFY(!u.store.saveWindowPlacement());
        QVERIFY(!u.save());
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(u.store.fileName()), qPrintable(messages[0]));

        // A save that succeeds ends the series; the next failure is reported again.
        QVERIFY(makeUnwritable(false));
        QVERIFY(u.store.saveWindowPlacement());
        QVERIFY(makeUnwritable(true));
        QVERIFY(!u.save());
        QCOMPARE(messages.size(), 2);
        QVERIFY(makeUnwritable(false));
        QVERIFY(u.save());
        QVERIFY(makeUnwritable(true));
        QVERIFY(!u.store.saveWindowPlacement());
        QCOMPARE(messages.size(), 3);
    }

    void startStamp_data()
    {
        QTest::addColumn<QString>("systemLanguage");
        QTest::addColumn<QString>("end");
        const QString version = QStringLiteral("#%1.%2.%3.%4#")
                                    .arg(QUOVEX_VERSION_MAJOR)
                                    .arg(QUOVEX_VERSION_MINOR)
                                    .arg(QUOVEX_VERSION_PATCH)
                                    .arg(QUOVEX_VERSION_TWEAK);
        QTest::newRow("German") << "Deutsch" << version + "deutsch";
        QTest::newRow("name cut to seven characters") << "Nederlands" << version + "nederla";
    }
    void startStamp()
    {
        QFETCH(QString, systemLanguage);
        QFETCH(QString, end);
        const QDateTime start(QDate(2026, 12, 5), QTime(21, 7, 9));
        const QString stamp = settings::makeStartStamp(start, systemLanguage);
        QVERIFY2(stamp.endsWith(end), qPrintable(stamp));
        QCOMPARE(stamp.count('#'), 2);
        QVERIFY(stamp.contains(QStringLiteral("21:07:09")));
    }
};

int main(int argc, char **argv)
{
    return quovex::testing::withOwnHome<SettingsStoreTest, QCoreApplication>(argc, argv);
}

#include "settings_store_test.moc"
