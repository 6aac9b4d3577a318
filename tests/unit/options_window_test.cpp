// The options window driven through its real controls on the offscreen
// platform: creation and its side effects, the bars, the ping target box and
// the target test through the monitor cycle, language and mode changes,
// colours, links and closing.

#include "fakes.h"
#include "presentation/display_texts.h"
#include "presentation/expert_display.h"
#include "presentation/language.h"
#include "presentation/main_window.h"
#include "presentation/options_window.h"
#include "sanitizer_skip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QWindow>
#include <QtTest>

using namespace quovex;
using namespace quovex::presentation;
using quovex::testing::answer;
using quovex::testing::ip4;

namespace {

const QSize kScreen(1920, 1080);

struct FakeAutostart : platform::Autostart {
    int geschrieben = 0, entfernt = 0;
    bool schreibtNicht = false, entferntNicht = false;
    bool eintragen() override { return ++geschrieben, !schreibtNicht; }
    bool entfernen() override { return ++entfernt, !entferntNicht; }
    QString fehler() const override { return QStringLiteral("quovex.desktop: Permission denied"); }
};

struct FakePrioritaet : platform::Prioritaet {
    bool erhoeht = false;
    int zurueck = 0;
    void erhoehen() override { erhoeht = true; }
    void zuruecksetzen() override { erhoeht = false, ++zurueck; }
};

/** A monitor over fakes, its main window and the options window's services. */
struct Fix {
    testing::FakeClock clock;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    core::Monitor m{core::Services{clock, echo, resolver, workers}};
    Language sprache{QStringLiteral("English")};
    TQuovex_main w{m, kScreen};
    FakeAutostart autostart;
    FakePrioritaet prio;
    QList<QUrl> geoeffnet;
    std::optional<QColor> farbAntwort;
    int beeps = 0, iconWeg = 0, iconDa = 0, hotkey = 0, debugm = 0, gespeichert = 0;
    bool hotkeyFrei = true;
    QList<int> intervalle;
    QStringList meldungen;

    Fix()
    {
        clock.ms = 100000;
        resolver.forward.insert(QStringLiteral("8.8.8.8"), {ip4(8, 8, 8, 8)});
        resolver.forward.insert(QStringLiteral("10.0.0.5"), {ip4(10, 0, 0, 5)});
        resolver.forward.insert(QStringLiteral("10.0.0.9"), {ip4(10, 0, 0, 9)});
        echo.replies[ip4(8, 8, 8, 8)] = answer(ip4(8, 8, 8, 8), 20);
        echo.replies[ip4(10, 0, 0, 5)] = answer(ip4(10, 0, 0, 5), 3);
        echo.fallback = {false, 0, platform::echo_status::ReqTimedOut, 0};
        m.hooks.beep = [this] { ++beeps; };
        m.hooks.inispeichern = [this] { ++gespeichert; };
        m.hooks.setTimerInterval = [this](int ms) { intervalle << ms; };
        m.FormCreate_init();
        m.pingZielNachLaden();
        m.FormCreate_start();
        m.startphase_b = false;
        sprache.angewendet = [this] { w.texte = anzeigeTexte(sprache); };
        sprache.set_program_language(QStringLiteral("System"));
        OptionenDienste &d = w.optionenDienste;
        d.sprache = &sprache;
        d.autostart = &autostart;
        d.prioritaet = &prio;
        d.oeffnen = [this](const QUrl &u) { geoeffnet << u; };
        d.farbWahl = [this](const QColor &) { return farbAntwort; };
        d.unterstuetzungEn = QStringLiteral("https://example.invalid/support");
        d.meldung = [this](const QString &t) { meldungen << t; };
        OptionenHooks &h = w.optionenHooks;
        h.TaskBarRemoveIcon = [this] { ++iconWeg; };
        h.TaskBarAddIcon = [this] { ++iconDa; };
        h.Hotkey_initialisieren = [this] { return ++hotkey, m.cfg.hotkey_on_b && hotkeyFrei; };
        h.debugmZeigen = [this] { ++debugm; };
        auto &c = m.cfg;
        c.window_exp_width = 600;
        c.window_exp_height = 300;
        c.window_nor_width = 200;
        c.window_nor_height = 100;
        c.window_opt_left = 100;
        c.window_opt_top = 100;
    }
    ~Fix() { delete w.optionen.data(); }

    TQuovex_options *oeffnen()
    {
        w.Expertmodus();
        w.MOptionenClick();
        return w.optionen;
    }
    template <typename T>
    T *c(const char *name) const
    {
        T *t = w.optionen->findChild<T *>(QLatin1String(name));
        if (!t)
            qFatal("no control %s", name);
        return t;
    }
    QTabWidget *pg() const { return w.optionen->PG; }
    QComboBox *ziel() const { return c<QComboBox>("co_pingadr"); }
    QStringList eintraege() const
    {
        QStringList l;
        for (int i = 0; i < ziel()->count(); ++i)
            l << ziel()->itemText(i);
        return l;
    }
    /** One cycle after `ms`; every worker it started answers at once. */
    void zyklus(uint32_t ms = 1500)
    {
        clock.advance(ms);
        m.Timer1Timer();
        workers.runAll();
    }
    void klick(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2)); }
};

QStringList sichtbareTabs(QTabWidget *pg)
{
    QStringList l;
    for (int i = 0; i < pg->count(); ++i)
        if (pg->isTabVisible(i))
            l << pg->widget(i)->objectName();
    return l;
}

} // namespace

class OptionsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void pagesPerMode_data();
    void pagesPerMode();
    void creation_data();
    void creation();
    void menuTogglesAndPlaces();
    void pingIntervalBar();
    void restartBar();
    void targetBoxKeys_data();
    void targetBoxKeys();
    void targetTest_data();
    void targetTest();
    void defaultChoices_data();
    void defaultChoices();
    void languageRefillsBothWindows();
    void systemLine_data();
    void systemLine();
    void expertFontRedrawsAtOnce();
    void modeSwitchRemembersPages();
    void modeSwitchWhileImmovable_data();
    void modeSwitchWhileImmovable();
    void coloursAndSwitches();
    void textChoices();
    void linksAndHiddenStrips();
    void closingStoresPlaceListAndPage();
    void leavingSaves_data();
    void leavingSaves();
    void failedSwitchesShowWhatIsTrue_data();
    void failedSwitchesShowWhatIsTrue();
};

void OptionsWindowTest::pagesPerMode_data()
{
    QTest::addColumn<bool>("expert");
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("normal") << false << QStringList{"ts_all", "ts_ip", "ts_anz_nor", "ts_unt"};
    QTest::newRow("expert") << true
                            << QStringList{"ts_all", "ts_ip", "ts_pin", "ts_anz_exp", "ts_sys", "ts_tas", "ts_unt"};
}

void OptionsWindowTest::pagesPerMode()
{
    QFETCH(bool, expert);
    QFETCH(QStringList, tabs);
    Fix f;
    f.m.cfg.expertenmodus_b = expert;
    TQuovex_options *o = f.oeffnen();
    QVERIFY(o && o->isVisible());
    QCOMPARE(sichtbareTabs(f.pg()), tabs);
    QCOMPARE(o->windowTitle(), QString("BFS Quovex"));
    QVERIFY(o->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(o->minimumSize(), o->maximumSize());
    QCOMPARE(f.c<QCheckBox>("cb_exp_ans")->isChecked(), expert);
    QVERIFY(f.m.optionen_offen_b);
}

void OptionsWindowTest::creation_data()
{
    QTest::addColumn<int>("pingSpeed");
    QTest::addColumn<QString>("restart");
    QTest::addColumn<bool>("beep");
    QTest::addColumn<bool>("autostart");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("registerExp");
    // expected
    QTest::addColumn<int>("pingBar");
    QTest::addColumn<int>("pingAfter");
    QTest::addColumn<int>("restartBar");
    QTest::addColumn<QString>("restartAfter");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("iconRemoved");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("page");

    QTest::newRow("defaults") << 2000 << "00:00:30" << false << true << true << 100 << 0
                              << 7 << 2000 << 4 << "00:00:30" << 0 << 1 << 1 << 100 << 0;
    QTest::newRow("1200 ms goes to 1000, not 100") << 1200 << "00:00:30" << false << true << true << 100 << 0
                                                   << 5 << 1000 << 4 << "00:00:30" << 0 << 1 << 1 << 100 << 0;
    QTest::newRow("15 s goes to 20 s, not 5 s") << 2000 << "00:00:15" << false << true << true << 100 << 0
                                                << 7 << 2000 << 3 << "00:00:20" << 0 << 1 << 1 << 100 << 0;
    QTest::newRow("01:30 is step 8") << 2000 << "00:01:30" << false << true << true << 100 << 0
                                     << 7 << 2000 << 8 << "00:01:30" << 0 << 1 << 1 << 100 << 0;
    QTest::newRow("beep, no autostart, tray icon") << 2000 << "00:00:30" << true << false << false << 100 << 0
                                                   << 7 << 2000 << 4 << "00:00:30" << 1 << 0 << 0 << 100 << 0;
    QTest::newRow("left -5 centres") << 2000 << "00:00:30" << false << true << true << -5 << 0
                                     << 7 << 2000 << 4 << "00:00:30" << 0 << 1 << 1 << 760 << 0;
    QTest::newRow("stored page 4") << 2000 << "00:00:30" << false << true << true << 100 << 4
                                   << 7 << 2000 << 4 << "00:00:30" << 0 << 1 << 1 << 100 << 4;
    QTest::newRow("stored page 9 opens page 0") << 2000 << "00:00:30" << false << true << true << 100 << 9
                                                << 7 << 2000 << 4 << "00:00:30" << 0 << 1 << 1 << 100 << 0;
    QTest::newRow("stored page 3 is not shown in expert mode")
        << 2000 << "00:00:30" << false << true << true << 100 << 3
        << 7 << 2000 << 4 << "00:00:30" << 0 << 1 << 1 << 100 << 0;
}

void OptionsWindowTest::creation()
{
    QFETCH(int, pingSpeed);
    QFETCH(QString, restart);
    QFETCH(bool, beep);
    QFETCH(bool, autostart);
    QFETCH(bool, icon);
    QFETCH(int, left);
    QFETCH(int, registerExp);
    Fix f;
    auto &c = f.m.cfg;
    c.expertenmodus_b = true;
    c.sb_aktualisierungsgeschwindigkeit_ping_i = pingSpeed;
    c.sb_neustart_niv_s = restart;
    c.ping_beep_b = beep;
    c.autostart_b = autostart;
    c.icon_b = icon;
    c.window_opt_left = left;
    c.register_exp_i = registerExp;
    f.oeffnen();

    QTEST(f.c<QScrollBar>("sb_aktualisierungsgeschwindigkeit_ping")->value(), "pingBar");
    QTEST(c.sb_aktualisierungsgeschwindigkeit_ping_i, "pingAfter");
    QTEST(f.c<QScrollBar>("sb_neustart_niv")->value(), "restartBar");
    QTEST(c.sb_neustart_niv_s, "restartAfter");
    QTEST(f.beeps, "beeps");
    QTEST(f.autostart.geschrieben, "entries");
    QCOMPARE(f.autostart.entfernt, 0);
    QTEST(f.iconWeg, "iconRemoved");
    QCOMPARE(f.iconDa, 0);
    QTEST(c.window_opt_left, "x");
    QTEST(f.pg()->currentIndex(), "page");
    QVERIFY(f.pg()->isTabVisible(f.pg()->currentIndex()));
    QVERIFY(!f.w.optionen->optionen_init_b);
}

void OptionsWindowTest::menuTogglesAndPlaces()
{
    Fix f;
    TQuovex_options *o = f.oeffnen();
    QVERIFY(o->isVisible());
    f.m.menu_auf = 5;
    f.w.MOptionenClick();
    QVERIFY(!o->isVisible());
    QCOMPARE(f.m.menu_auf, 0u);
    f.m.cfg.window_opt_left = 1800; // beyond the screen's right edge − 200
    f.w.MOptionenClick();
    QCOMPARE(f.w.optionen.data(), o);
    QVERIFY(o->isVisible());
    QCOMPARE(f.m.cfg.window_opt_left, 760);
}

void OptionsWindowTest::pingIntervalBar()
{
    Fix f;
    f.m.cfg.expertenmodus_b = true;
    f.m.timer_intervall_basis = 1000;
    f.oeffnen();
    auto *sb = f.c<QScrollBar>("sb_aktualisierungsgeschwindigkeit_ping");
    auto *wert = f.c<QLabel>("l_aktualisierungsgeschwindigkeit_ping_wert");
    auto *warnung = f.c<QLabel>("i_aktualisierungsgeschwindigkeit");
    QCOMPARE(wert->text(), QString("2.00 s"));
    QVERIFY(warnung->text().isEmpty());

    sb->setValue(1);
    QCOMPARE(f.m.cfg.sb_aktualisierungsgeschwindigkeit_ping_i, 100);
    QCOMPARE(wert->text(), QString("0.10 s"));
    QCOMPARE(wert->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(warnung->text(), QString("High CPU - usage !!!"));
    QVERIFY(f.prio.erhoeht);
    QCOMPARE(f.m.timer_intervall, 100);
    QCOMPARE(f.intervalle.last(), 100);

    sb->setValue(5);
    QCOMPARE(wert->text(), QString("1.00 s"));
    QVERIFY(wert->palette().color(QPalette::WindowText) != QColor(255, 0, 0));
    QVERIFY(warnung->text().isEmpty());
    QVERIFY(!f.prio.erhoeht);
    QCOMPARE(f.m.timer_intervall, 1000);

    // Keys do not move the bar; a double click on the value jumps.
    sb->setFocus();
    QTest::keyClick(sb, Qt::Key_Right);
    QCOMPARE(sb->value(), 5);
    QTest::mouseDClick(wert, Qt::LeftButton);
    QCOMPARE(sb->value(), 1);
    QTest::mouseDClick(wert, Qt::LeftButton);
    QCOMPARE(sb->value(), 20);
    QCOMPARE(f.m.cfg.sb_aktualisierungsgeschwindigkeit_ping_i, 30000);
}

void OptionsWindowTest::restartBar()
{
    Fix f;
    f.m.cfg.expertenmodus_b = true;
    f.oeffnen();
    auto *sb = f.c<QScrollBar>("sb_neustart_niv");
    auto *wert = f.c<QLabel>("l_neustart_wert");
    QVERIFY(!sb->isEnabled()); // "restart" is off
    for (auto [pos, text, setting] : {std::tuple{1, "05 s", "00:00:05"}, std::tuple{7, "01:00 min", "00:01:00"},
                                      std::tuple{13, "30:00 min", "00:30:00"}}) {
        sb->setValue(pos);
        QCOMPARE(wert->text(), QString(text));
        QCOMPARE(f.m.cfg.sb_neustart_niv_s, QString(setting));
    }
    f.c<QCheckBox>("cb_neustart_niv")->click();
    QVERIFY(f.m.cfg.restart_b);
    QVERIFY(sb->isEnabled() && wert->isEnabled() && f.c<QCheckBox>("cb_neustart_sound")->isEnabled());
    // The countdown window switches the restart off.
    f.w.optionen->neustartAbgeschaltet();
    QVERIFY(!f.m.cfg.restart_b);
    QVERIFY(!sb->isEnabled() && !f.c<QCheckBox>("cb_neustart_niv")->isChecked());
}

void OptionsWindowTest::targetBoxKeys_data()
{
    QTest::addColumn<QStringList>("liste");
    QTest::addColumn<QString>("getippt");
    QTest::addColumn<int>("taste");
    QTest::addColumn<QStringList>("danach");
    QTest::addColumn<QString>("text");
    QTest::newRow("enter appends the trimmed text") << QStringList{"a.test"} << " 10.0.0.1 " << int(Qt::Key_Return)
                                                    << QStringList{"a.test", "10.0.0.1"} << "10.0.0.1";
    QTest::newRow("enter on a case variant") << QStringList{"a.test"} << "A.TEST" << int(Qt::Key_Enter)
                                             << QStringList{"a.test"} << "A.TEST";
    QTest::newRow("enter de-duplicates") << QStringList{"A", "B", "A", "C"} << "D" << int(Qt::Key_Return)
                                         << QStringList{"B", "A", "C", "D"} << "D";
    QTest::newRow("delete the second of three") << QStringList{"A", "B", "C"} << "B" << int(Qt::Key_Delete)
                                                << QStringList{"A", "C"} << "A";
    QTest::newRow("delete on default") << QStringList{"default", "A"} << "default" << int(Qt::Key_Delete)
                                       << QStringList{"default", "A"} << "default";
    QTest::newRow("delete on the only entry") << QStringList{"A"} << "A" << int(Qt::Key_Delete)
                                              << QStringList{"A"} << "A";
    QTest::newRow("delete on unknown text") << QStringList{"A", "B"} << "xy" << int(Qt::Key_Delete)
                                            << QStringList{"A", "B"} << "xy";
    QTest::newRow("typing changes no entry") << QStringList{"A", "B"} << "xy" << int(Qt::Key_Z)
                                             << QStringList{"A", "B"} << "xyz";
}

void OptionsWindowTest::targetBoxKeys()
{
    QFETCH(QStringList, liste);
    QFETCH(QString, getippt);
    QFETCH(int, taste);
    QFETCH(QStringList, danach);
    QFETCH(QString, text);
    Fix f;
    f.m.cfg.expertenmodus_b = true;
    f.m.cfg.register_exp_i = 2;
    for (auto &s : f.m.ping_liste_ipws)
        s.clear();
    for (int i = 0; i < liste.size(); ++i)
        f.m.ping_liste_ipws[size_t(i + 1)] = liste[i];
    f.oeffnen();
    QComboBox *box = f.ziel();
    box->lineEdit()->setFocus();
    box->setEditText(getippt);
    box->lineEdit()->setCursorPosition(0);
    QTest::keyClick(box->lineEdit(), Qt::Key(taste));
    if (taste == Qt::Key_Z)
        box->setEditText(box->currentText()); // the key went to the text's start
    QCOMPARE(f.eintraege(), danach);
    if (taste != Qt::Key_Z)
        QCOMPARE(box->currentText(), text);
    else
        QCOMPARE(box->currentText(), QString("z") + getippt);
    for (int slot = 1; slot <= 7; ++slot)
        QCOMPARE(f.m.ping_liste_ipws[size_t(slot)], slot - 1 < danach.size() ? danach[slot - 1] : QString());
}

void OptionsWindowTest::targetTest_data()
{
    QTest::addColumn<QString>("ziel");
    QTest::addColumn<QString>("meldung");
    QTest::addColumn<bool>("uebernommen");
    QTest::newRow("answers") << "10.0.0.5" << "OK - 10.0.0.5 " << true;
    QTest::newRow("silent") << "10.0.0.9" << "10.0.0.9: IP_REQ_TIMED_OUT" << false;
}

void OptionsWindowTest::targetTest()
{
    QFETCH(QString, ziel);
    QFETCH(QString, meldung);
    QFETCH(bool, uebernommen);
    Fix f;
    f.m.cfg.expertenmodus_b = true;
    f.m.cfg.register_exp_i = 2;
    f.oeffnen();
    auto *knopf = f.c<QLabel>("btn_pingip_test");
    auto *status = f.c<QLineEdit>("e_status");
    f.ziel()->setEditText(QStringLiteral(" ") + ziel);
    f.klick(knopf);
    QVERIFY(!knopf->isEnabled());
    QCOMPARE(status->text(), QString("  is tested...") + ziel);
    QCOMPARE(f.m.pingtest_status_i, 1);
    QCOMPARE(f.ziel()->currentText(), ziel);
    QVERIFY(f.eintraege().contains(ziel));

    f.zyklus(); // the test runs and hands back
    f.zyklus(); // its outcome is shown
    QCOMPARE(status->text(), meldung);
    QCOMPARE(f.m.ping_ipws == ziel, uebernommen);
    QVERIFY(!knopf->isEnabled());
    const int gespeichert = f.gespeichert;
    f.zyklus(uebernommen ? 2100 : 3100);
    QVERIFY(knopf->isEnabled());
    QCOMPARE(f.gespeichert, gespeichert + 1);

    f.echo.requests.clear();
    f.zyklus(2500);
    QVERIFY(!f.echo.requests.empty());
    QCOMPARE(f.echo.requests.back().destination, uebernommen ? ip4(10, 0, 0, 5) : ip4(8, 8, 8, 8));
}

void OptionsWindowTest::defaultChoices_data()
{
    QTest::addColumn<QString>("eingabe");
    QTest::addColumn<QString>("box");
    QTest::newRow("empty") << "  " << "default";
    QTest::newRow("default") << "default" << "default";
    QTest::newRow("8.8.8.8") << "8.8.8.8" << "8.8.8.8";
}

void OptionsWindowTest::defaultChoices()
{
    QFETCH(QString, eingabe);
    QFETCH(QString, box);
    Fix f;
    f.m.cfg.expertenmodus_b = true;
    f.oeffnen();
    f.m.ping_vorgabe_b = false;
    f.m.ping_adresse_akt = QStringLiteral("10.0.0.5");
    f.ziel()->setEditText(eingabe);
    f.klick(f.c<QLabel>("btn_pingip_test"));
    QVERIFY(f.m.ping_vorgabe_b);
    QCOMPARE(f.m.pingtest_status_i, 0);
    QCOMPARE(f.m.ping_adresse_akt, QString("10.0.0.5"));
    QVERIFY(f.c<QLabel>("btn_pingip_test")->isEnabled());
    QCOMPARE(f.ziel()->currentText(), box);
    f.echo.requests.clear();
    f.zyklus(2500);
    QCOMPARE(f.echo.requests.back().destination, ip4(8, 8, 8, 8));
}

void OptionsWindowTest::languageRefillsBothWindows()
{
    Fix f;
    f.m.cfg.expertenmodus_b = true;
    f.m.cfg.register_exp_i = 5;
    // Equal times: the display refresh leaves the labels alone.
    for (int i = 1990; i <= 2000; ++i) {
        f.m.pingwertea[size_t(i)].rtt = 20;
        f.m.pingwertea[size_t(i)].nr = i;
    }
    f.oeffnen();
    f.w.Anzeige_aktualisieren();
    QCOMPARE(f.w.expertAnsicht().labels[Lanzlip].hint, QString("IP of the currently used network connection"));
    f.c<QScrollBar>("sb_aktualisierungsgeschwindigkeit_ping")->setValue(9);

    f.c<QComboBox>("co_sprache")->setCurrentIndex(1); // "deutsch"
    QCOMPARE(f.m.cfg.sprache_s, QString("deutsch"));
    QCOMPARE(f.pg()->tabText(0), QString("Allgemein "));
    QCOMPARE(f.c<QCheckBox>("cb_exp_ans")->text(), QString("Expertenmodus"));
    QCOMPARE(f.c<QCheckBox>("cb_autostart")->text(), QString("automatisch"));
    QCOMPARE(f.pg()->currentIndex(), 5);
    QCOMPARE(f.c<QScrollBar>("sb_aktualisierungsgeschwindigkeit_ping")->value(), 9);
    QCOMPARE(f.m.cfg.sb_aktualisierungsgeschwindigkeit_ping_i, 2500);
    QCOMPARE(f.w.expertAnsicht().labels[Lanzlip].hint, QString("IP der genutzten Netzwerkverbindung"));
    QCOMPARE(f.m.text_aktuell_online, QString("aktuell online"));
}

void OptionsWindowTest::systemLine_data()
{
    QTest::addColumn<QString>("sprache");
    QTest::addColumn<QString>("distribution");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("feld");
    QTest::newRow("named distribution")
        << "english" << "Debian GNU/Linux 12 (bookworm)" << "System version: "
        << "Linux 6.1, Debian GNU/Linux 12 (bookworm), English";
    QTest::newRow("no distribution named") << "english" << "" << "System version: " << "Linux 6.1, English";
    QTest::newRow("German") << "deutsch" << "Fedora Linux 39" << "Systemversion: " << "Linux 6.1, Fedora Linux 39, English";
}

// The version line says which system it reads and shows what it read.
void OptionsWindowTest::systemLine()
{
    QFETCH(QString, sprache);
    QFETCH(QString, distribution);
    Fix f;
    f.m.winversion_major = 6;
    f.m.winversion_minor = 1;
    f.m.distribution = distribution;
    f.m.systemsprache = QStringLiteral("English");
    f.m.cfg.sprache_s = sprache;
    f.sprache.set_program_language(sprache);
    f.oeffnen();
    QTEST(f.c<QLabel>("l_winvers")->text(), "label");
    QTEST(f.c<QLineEdit>("e_winvers")->text(), "feld");
}

void OptionsWindowTest::expertFontRedrawsAtOnce()
{
    Fix f;
    f.m.cfg.expertenmodus_b = true;
    f.oeffnen();
    f.w.Anzeige_aktualisieren();
    const int vorher = f.w.expertAnsicht().labels[Lanzlip].rect.height();
    f.c<QScrollBar>("sb_exp_font")->setValue(30);
    QCOMPARE(f.m.cfg.expert_font_size, 30);
    QVERIFY(f.w.expertAnsicht().labels[Lanzlip].rect.height() > vorher);
    f.c<QScrollBar>("sb_exp_transparent")->setValue(100);
    QCOMPARE(f.m.cfg.transparenz_i, 100);
}

void OptionsWindowTest::modeSwitchRemembersPages()
{
    Fix f;
    f.m.cfg.register_exp_i = 4;
    f.oeffnen();
    f.pg()->setCurrentIndex(3);
    auto *cb = f.c<QCheckBox>("cb_exp_ans");
    cb->click();
    QVERIFY(f.m.cfg.expertenmodus_b);
    QVERIFY(cb->isChecked());
    QCOMPARE(f.m.cfg.register_nor_i, 3);
    QCOMPARE(f.pg()->currentIndex(), 4);
    QVERIFY(f.pg()->isTabVisible(2) && !f.pg()->isTabVisible(3));
    cb->click();
    QVERIFY(!f.m.cfg.expertenmodus_b);
    QCOMPARE(f.m.cfg.register_exp_i, 4);
    QCOMPARE(f.pg()->currentIndex(), 3);
}

void OptionsWindowTest::modeSwitchWhileImmovable_data()
{
    QTest::addColumn<bool>("expert");
    QTest::newRow("normal to expert") << false;
    QTest::newRow("expert to normal") << true;
}

// An immovable window takes the new mode's place and size and stays immovable
// there: a move from outside (the window manager confirming the new place, or
// the user) goes back to the new place, not to the old mode's.
void OptionsWindowTest::modeSwitchWhileImmovable()
{
    QUOVEX_SKIP_UNDER_TSAN("Qt moves and shows the window with work in its own pooled threads");
    QFETCH(bool, expert);
    Fix f;
    auto &c = f.m.cfg;
    c.expertenmodus_b = expert;
    c.window_nor_left = c.window_nor_top = 100;
    c.window_exp_left = 300;
    c.window_exp_top = 200;
    f.oeffnen();
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    f.w.setFixiert(true);
    f.c<QCheckBox>("cb_exp_ans")->click();
    QCOMPARE(c.expertenmodus_b, !expert);
    const QRect neu = expert ? QRect(100, 100, 200, 100) : QRect(300, 200, 600, 300);
    QCOMPARE(f.w.geometry(), neu);
    QVERIFY(f.m.fixiert_b);
    f.w.move(neu.topLeft() + QPoint(40, 40));
    // The move back and the window system's answers to each move run out.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(f.w.pos(), neu.topLeft());
    QCOMPARE(f.w.minimumSize(), neu.size());
    QCOMPARE(f.w.maximumSize(), neu.size());
}

void OptionsWindowTest::coloursAndSwitches()
{
    Fix f;
    f.m.cfg.expertenmodus_b = true;
    f.oeffnen();
    auto &c = f.m.cfg;
    auto *hg = f.c<QLabel>("btn_exp_hgfarbe");
    const settings::Farbe vorher = c.farbe_hintergrund;
    f.farbAntwort.reset(); // cancelled
    f.klick(hg);
    QCOMPARE(c.farbe_hintergrund, vorher);
    f.farbAntwort = QColor(255, 0, 0);
    f.klick(hg);
    QCOMPARE(c.farbe_hintergrund, settings::Farbe(0x0000FF));
    for (const char *name : {"btn_exp_hgfarbe", "btn_exp_stiftfarbe", "btn_anz_lip_farbe", "btn_anz_rip_farbe",
                             "btn_anz_wip_farbe", "btn_anz_pip_farbe", "btn_anz_cur_farbe", "btn_anz_max_farbe",
                             "btn_anz_dur_farbe", "btn_anz_min_farbe"})
        QCOMPARE(f.c<QLabel>(name)->palette().color(QPalette::Window), QColor(255, 0, 0));
    f.farbAntwort = QColor(0, 0, 255);
    f.klick(f.c<QLabel>("btn_anz_cur_farbe"));
    QCOMPARE(c.farbe_label[Lanzcur], settings::Farbe(0xFF0000));
    QCOMPARE(f.c<QLabel>("btn_anz_cur_farbe")->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    f.c<QCheckBox>("cb_anz_cur")->click();
    QVERIFY(!c.anzeige_b[Lanzcur]);
    QVERIFY(f.c<QLabel>("btn_anz_cur_farbe")->isHidden());

    f.c<QCheckBox>("cb_autostart")->click();
    QCOMPARE(f.autostart.entfernt, 1);
    QVERIFY(!c.autostart_b);
    f.c<QCheckBox>("cb_systrayicon")->click();
    QCOMPARE(f.iconDa, 1);
    QVERIFY(!c.icon_b);
    f.c<QCheckBox>("cb_mitstandardton")->click();
    QCOMPARE(f.beeps, 1);

    auto *hotkey = f.c<QCheckBox>("cb_waniphotkey");
    QVERIFY(!f.c<QComboBox>("co_waniphotkeyauswahl")->isEnabled());
    const int vorherHotkey = f.hotkey;
    hotkey->click();
    QVERIFY(c.hotkey_on_b);
    QVERIFY(f.c<QLineEdit>("e_waniphotkeyvor")->isEnabled());
    QCOMPARE(f.hotkey, vorherHotkey + 1);
    f.c<QComboBox>("co_waniphotkeyauswahl")->setCurrentIndex(3);
    QCOMPARE(c.hotkey_key_s, QString("F5"));
    QVERIFY(c.hotkey_on_b);
    QCOMPARE(f.hotkey, vorherHotkey + 3);
}

void OptionsWindowTest::textChoices()
{
    Fix f;
    f.oeffnen();
    auto *box = f.c<QComboBox>("co_onlinetext");
    auto *eigen = f.c<QLineEdit>("e_onlinetext");
    QCOMPARE(box->count(), 10);
    box->lineEdit()->setFocus();
    QTest::keyClicks(box->lineEdit(), "x");
    QCOMPARE(f.m.cfg.onlinetext_liste_i, -1);
    QVERIFY(!eigen->isEnabled());
    box->setCurrentIndex(1);
    QCOMPARE(f.m.cfg.onlinetext_liste_i, 1);
    QVERIFY(eigen->isEnabled());
    eigen->setText(QStringLiteral("mein Text"));
    QCOMPARE(f.m.cfg.onlinetext_s, QString("mein Text"));
}

void OptionsWindowTest::linksAndHiddenStrips()
{
    Fix f;
    f.m.ipadressev4 = QStringLiteral("192.168.1.20");
    f.m.routerwanip = QStringLiteral("<script>"); // not an address: no link
    f.oeffnen();
    f.klick(f.c<QLabel>("l_ipadressev4"));
    f.klick(f.c<QLabel>("l_routerwanipv4"));
    f.klick(f.c<QLabel>("i_logo")); // no download page configured
    f.klick(f.c<QLabel>("p_logo_eng"));
    QCOMPARE(f.geoeffnet, (QList<QUrl>{QUrl("http://192.168.1.20"), QUrl("https://example.invalid/support")}));
    f.m.menu_auf = 9;
    f.klick(f.c<QLabel>("L_debug"));
    f.klick(f.c<QLabel>("Label6"));
    QCOMPARE(f.debugm, 2);
    QCOMPARE(f.m.menu_auf, 0u);
}

void OptionsWindowTest::closingStoresPlaceListAndPage()
{
    Fix f;
    f.m.cfg.expertenmodus_b = true;
    f.oeffnen();
    QPointer<TQuovex_options> o = f.w.optionen;
    f.pg()->setCurrentIndex(4);
    // More targets than the store keeps.
    QStringList viele;
    for (int i = 1; i <= 105; ++i)
        viele << QStringLiteral("h%1.test").arg(i);
    f.ziel()->clear();
    f.ziel()->addItems(viele);
    f.c<QScrollBar>("sb_aktualisierungsgeschwindigkeit_ping")->setValue(1);
    QVERIFY(f.prio.erhoeht);
    o->move(210, 220);
    o->close();
    QCOMPARE(f.m.cfg.register_exp_i, 4);
    QCOMPARE(f.m.cfg.register_nor_i, 0);
    QCOMPARE(f.m.cfg.window_opt_left, o->pos().x());
    QVERIFY(!f.prio.erhoeht);
    QCOMPARE(f.m.ping_liste_ipws[1], QString("h1.test"));
    QCOMPARE(f.m.ping_liste_ipws[100], QString("h100.test"));
    QTRY_VERIFY(!o);
    QVERIFY(!f.w.optionen);
    QVERIFY(!f.m.optionen_offen_b);
    QVERIFY(!f.m.hooks.statusZeile);
}

void OptionsWindowTest::leavingSaves_data()
{
    QTest::addColumn<int>("weg");
    QTest::addColumn<bool>("seiteUebernommen");
    QTest::newRow("close button") << 0 << true;
    QTest::newRow("closed by the window manager") << 1 << true;
    QTest::newRow("hidden through the menu") << 2 << false;
}

void OptionsWindowTest::leavingSaves()
{
    QFETCH(int, weg);
    QFETCH(bool, seiteUebernommen);
    Fix f;
    f.m.cfg.expertenmodus_b = true;
    f.oeffnen();
    QPointer<TQuovex_options> o = f.w.optionen;
    QVERIFY(o && o->windowHandle());
    QList<bool> beepBeimSpeichern;
    QList<int> seiteBeimSpeichern;
    f.m.hooks.inispeichern = [&] {
        beepBeimSpeichern << f.m.cfg.ping_beep_b;
        seiteBeimSpeichern << f.m.cfg.register_exp_i;
    };
    f.c<QCheckBox>("cb_mitstandardton")->click();
    f.pg()->setCurrentIndex(4);
    QVERIFY(beepBeimSpeichern.isEmpty()); // a change alone does not save

    if (weg == 0)
        o->close();
    else if (weg == 1)
        o->windowHandle()->close();
    else
        f.w.MOptionenClick();
    QVERIFY(!o || o->isHidden());
    // Saved once, with what the window changed and, when it closed, what it
    // hands back on closing.
    QCOMPARE(beepBeimSpeichern, QList<bool>{true});
    QCOMPARE(seiteBeimSpeichern, QList<int>{seiteUebernommen ? 4 : 0});
}

void OptionsWindowTest::failedSwitchesShowWhatIsTrue_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("anBeimOeffnen");
    QTest::addColumn<bool>("scheitertSchonBeimOeffnen");
    QTest::addColumn<bool>("tasteWechseln"); // else the box is clicked
    QTest::addColumn<bool>("danachAn");
    QTest::addColumn<QString>("meldung");
    const QString grund = QStringLiteral("quovex.desktop: Permission denied");
    QTest::newRow("autostart entry not written") << "cb_autostart" << false << false << false << false
                                                  << "Autostart entry not written: " + grund;
    QTest::newRow("autostart entry not written at opening") << "cb_autostart" << true << true << false << false
                                                             << "Autostart entry not written: " + grund;
    QTest::newRow("autostart entry not removed") << "cb_autostart" << true << false << false << true
                                                  << "Autostart entry not removed: " + grund;
    QTest::newRow("hot key not bound") << "cb_waniphotkey" << false << false << false << false
                                       << "Hotkey: F2 initialization failed";
    QTest::newRow("hot key not bound at opening") << "cb_waniphotkey" << true << true << false << false
                                                  << "Hotkey: F2 initialization failed";
    QTest::newRow("other hot key not bound") << "cb_waniphotkey" << true << false << true << false
                                             << "Hotkey: F5 initialization failed";
}

void OptionsWindowTest::failedSwitchesShowWhatIsTrue()
{
    QFETCH(QString, box);
    QFETCH(bool, anBeimOeffnen);
    QFETCH(bool, scheitertSchonBeimOeffnen);
    QFETCH(bool, tasteWechseln);
    Fix f;
    auto &c = f.m.cfg;
    const bool autostart = box == QLatin1String("cb_autostart");
    bool &wert = autostart ? c.autostart_b : c.hotkey_on_b;
    const auto scheitern = [&f, autostart](bool ja) {
        if (autostart)
            f.autostart.schreibtNicht = f.autostart.entferntNicht = ja;
        else
            f.hotkeyFrei = !ja;
    };
    wert = anBeimOeffnen;
    scheitern(scheitertSchonBeimOeffnen);
    f.oeffnen();
    auto *haken = f.c<QCheckBox>(qPrintable(box));
    if (!scheitertSchonBeimOeffnen) {
        QVERIFY(f.meldungen.isEmpty());
        scheitern(true);
        if (tasteWechseln)
            f.c<QComboBox>("co_waniphotkeyauswahl")->setCurrentIndex(3);
        else
            haken->click();
    }

    QTEST(haken->isChecked(), "danachAn");
    QTEST(wert, "danachAn");
    QFETCH(QString, meldung);
    QCOMPARE(f.meldungen, QStringList{meldung});
    if (!autostart) {
        // A key that cannot be bound leaves the choice of another one open.
        auto *taste = f.c<QComboBox>("co_waniphotkeyauswahl");
        QVERIFY(taste->isEnabled());
        QVERIFY(!f.c<QLineEdit>("e_waniphotkeyvor")->isEnabled());
        scheitern(false);
        taste->setCurrentIndex(5);
        haken->click();
        QVERIFY(haken->isChecked() && c.hotkey_on_b);
        QCOMPARE(c.hotkey_key_s, QString("F7"));
        QCOMPARE(f.meldungen.size(), 1);
    }
}

QTEST_MAIN(OptionsWindowTest)
#include "options_window_test.moc"
