#include "core/monitor.h"
#include "core/ping_log.h"
#include "core/restart_step.h"
#include "diagnostics/trace.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_echo.h"
#include "platform/linux/linux_host_facts.h"
#include "platform/linux/linux_memory_facts.h"
#include "platform/linux/linux_network_info.h"
#include "platform/linux/linux_resolver.h"
#include "platform/linux/logind_reboot.h"
#include "platform/linux/qt_http_client.h"
#include "platform/linux/thread_workers.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/linux/x11_hotkey.h"
#include "platform/session_signals.h"
#include "platform/single_instance.h"
#include "presentation/app_icon.h"
#include "presentation/display_texts.h"
#include "presentation/language.h"
#include "presentation/main_window.h"
#include "presentation/restart_window.h"
#include "probes/echo_permission.h"
#include "settings/settings_store.h"

#include "quovex_links.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

using namespace quovex;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("BFS Quovex"));
    QGuiApplication::setDesktopFileName(QLatin1String(presentation::kDesktopId));
    QApplication::setWindowIcon(presentation::programmSymbol());
    // The window is a tool window, which Qt does not count; the stop paths quit.
    QApplication::setQuitOnLastWindowClosed(false);

    platform::SingleInstance instanz(QStringLiteral("Quovex"));
    if (!instanz.acquire()) {
        if (instanz.fehler().isEmpty())
            return 0; // the running instance has been asked to come to the front
        std::fprintf(stderr, "quovex: cannot make sure that only one instance runs: %s\n",
                     qPrintable(instanz.fehler()));
        return 1;
    }
    // Before any worker thread exists, so that they all inherit the handlers' setup.
    platform::SessionSignals sitzung;

    platform::LinuxClock uhr;
    platform::LinuxEchoService linuxEcho;
    // Without any echo socket the window only turns red; say why, once per run.
    std::function<void(const QString &)> meldung;
    probes::EchoRechteMelder echo(linuxEcho, [&meldung](const QString &text) {
        std::fprintf(stderr, "quovex: %s\n", qPrintable(text));
        if (meldung)
            meldung(text);
    });
    platform::LinuxResolver resolver;
    platform::ThreadWorkers workers;
    platform::QtHttpClient http;
    platform::LinuxNetworkInfo netz;
    // Read once; the host facts, the language and the start stamp share it.
    const QString systemsprache = presentation::systemspracheErmitteln();
    platform::LinuxHostFacts fakten([systemsprache] { return systemsprache; });
    core::Services dienste{uhr, echo, resolver, workers};
    dienste.http = &http;
    dienste.network = &netz;
    dienste.hostFacts = &fakten;
    core::Monitor m(dienste);
    m.FormCreate_init();

    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    const QSize bildschirm = screen->size();
    presentation::Language sprache(systemsprache);
    platform::X11Hotkey hotkey;
    presentation::TQuovex_main fenster(m, bildschirm);
    // Before start-up can wait on the user (the hot key's box): a log-out
    // meanwhile must not be read and dropped.
    fenster.startBeginnt();
    QObject::connect(&sitzung, &platform::SessionSignals::sitzungEndet, &fenster,
                     &presentation::TQuovex_main::sitzungsEnde);
    fenster.hotkeyDienstSetzen(&hotkey);
    sprache.angewendet = [&] { fenster.texte = presentation::anzeigeTexte(sprache); };
    sprache.set_program_language(m.cfg.sprache_s);

    settings::SettingsStore store(m, sprache, bildschirm);
    store.programmOrdner = QCoreApplication::applicationDirPath();
    store.effects.lonoffVerbergen = [&] { fenster.lonoffVerbergen(); };
    store.effects.lonoffTextLeeren = [&] { fenster.lonoffTextLeeren(); };
    store.effects.Hotkey_initialisieren = [&] { return fenster.Hotkey_initialisieren(); };
    // Modal: the loader goes on once the box is closed.
    store.effects.meldung = [](const QString &text) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("BFS Quovex"), text, QMessageBox::Ok);
        box.exec();
    };
    store.effects.TaskBarAddIcon = [&] { fenster.TaskBarAddIcon(); };
    store.effects.mloggenHaken = [&](bool an) { fenster.mloggenHaken(an); };
    store.effects.Logdatei_speichern = [&] { fenster.Logdatei_speichern(); };

    core::PingLog protokoll(m);
    presentation::WiederkehrendeMeldung logFehler(&fenster);
    presentation::WiederkehrendeMeldung speicherFehler(&fenster);
    store.effects.speicherFehler = [&speicherFehler](const QString &text) { speicherFehler.zeigen(text); };
    protokoll.fehlerMeldung = [&logFehler](const QString &text) { logFehler.zeigen(text); };
    m.hooks.logdateiSpeichern = [&protokoll] { protokoll.Logdatei_speichern(); };

    platform::LogindReboot logind;
    core::Neustart neustart(m, &logind);
    presentation::RestartFensterHalter neustartFenster(neustart, sprache, screen->geometry());
    neustart.umfeld.beepInfo = [] { QApplication::beep(); };
    neustart.umfeld.beepWarnung = [] { QApplication::beep(); };
    neustart.umfeld.b4Grundtext = [&fenster] { return fenster.texte.b4Text; };
    neustart.umfeld.testMeldung = [&fenster](const QString &text) {
        presentation::nichtModaleMeldung(text, &fenster);
    };
    neustart.umfeld.cbNeustart = [] {
        return diagnostics::TraceRouter::instance().wants(diagnostics::Kanal::neustart);
    };
    neustart.umfeld.diagnoseZeile = [](const QString &text) {
        debug_ausgabe(text, diagnostics::Kanal::neustart);
    };
    neustart.umfeld.optionenHakenAus = [&fenster] {
        if (fenster.optionen)
            fenster.optionen->neustartAbgeschaltet();
    };
    m.hooks.neustartSchritt = [&neustart] { neustart.schritt(); };
    fenster.diagnose.umgebung.form4Umschalten = [&neustart, &neustartFenster] {
        if (neustartFenster.fenster() && neustartFenster.fenster()->isVisible())
            neustart.fenster.verbergen();
        else
            neustart.fenster.zeigen();
    };
    fenster.diagnose.umgebung.erzwungenEnde = [&neustart] { neustart.zuruecksetzen(); };
    fenster.diagnoseZeile = [](const QString &text) { debug_ausgabe(text, diagnostics::Kanal::keiner); };
    store.startLaden(); // applies the loaded language

    QTimer timer1;
    QObject::connect(&timer1, &QTimer::timeout, [&m] { m.Timer1Timer(); });
    m.hooks.setTimerInterval = [&timer1](int ms) {
        if (ms <= 0)
            timer1.stop();
        else if (!timer1.isActive() || timer1.interval() != ms)
            timer1.start(ms); // the same interval again keeps the running timer's beat
    };
    m.hooks.anzeigeAktualisieren = [&fenster] { fenster.Anzeige_aktualisieren(); };
    m.hooks.inispeichern = [&store] { store.inispeichern(); };
    m.hooks.beep = [] { QApplication::beep(); };
    // Called on a worker; the box is shown by the interface thread. A worker that
    // calls this is still counted as outstanding, so the application outlives it.
    meldung = m.hooks.meldung = [](const QString &text) {
        QMetaObject::invokeMethod(qApp, [text] { presentation::nichtModaleMeldung(text, nullptr, true); },
                                  Qt::QueuedConnection);
    };
    fenster.fensterlageSchreiben = [&store] { store.fensterlageSpeichern(); };

    platform::LinuxMemoryFacts speicher;
    fenster.diagnose.speicher = &speicher;
    fenster.diagnose.umgebung.timer = &timer1;
    // Kept by the store, so that it outlives the diagnostics window.
    fenster.diagnose.umgebung.registryLeeren = [&store](bool an) { store.registry_leeren_b = an; };
    fenster.diagnose.umgebung.logSpeichern = [&m] {
        if (m.hooks.logdateiSpeichern)
            m.hooks.logdateiSpeichern();
    };
    platform::XdgAutostart autostart(QCoreApplication::applicationFilePath());
    platform::NicePrioritaet prioritaet;
    presentation::OptionenDienste &optionen = fenster.optionenDienste;
    optionen.sprache = &sprache;
    optionen.autostart = &autostart;
    optionen.prioritaet = &prioritaet;
    optionen.downloadSeite = QStringLiteral(QUOVEX_DOWNLOAD_URL);
    optionen.unterstuetzungDe = QStringLiteral(QUOVEX_SUPPORT_URL_DE);
    optionen.unterstuetzungEn = QStringLiteral(QUOVEX_SUPPORT_URL_EN);
    fenster.optionenHooks.Hotkey_initialisieren = [&] { return fenster.Hotkey_initialisieren(); };
    fenster.optionenHooks.TaskBarAddIcon = [&] { fenster.TaskBarAddIcon(); };
    fenster.optionenHooks.TaskBarRemoveIcon = [&] { fenster.TaskBarRemoveIcon(); };
    fenster.optionenHooks.debugmZeigen = [&] { fenster.debugmZeigen(); };

    fenster.Expertmodus();
    m.FormCreate_start();
    fenster.einblenden();
    fenster.setFixiert(m.fixiert_b);
    m.startstempel = settings::startstempel_bilden(uhr.now(), sprache.systemsprache);

    QObject::connect(&instanz, &platform::SingleInstance::raiseRequested, &fenster, [&fenster] {
        fenster.show();
        fenster.raise();
        fenster.activateWindow();
    });

    timer1.start(1000);
    fenster.startBeendet();
    const int rc = app.exec();
    // The options and diagnostics windows (left open at the session's end) go
    // before the monitor and the restart they point to.
    delete fenster.optionen.data();
    delete fenster.Quovex_debug();
    // The grab goes with the connection anyway, but a borrowed key code would not.
    hotkey.aufraeumen();
    // Workers still out (a page fetch may take 30 s) use the services above;
    // the settings are saved by now, so end without unwinding under them.
    if (workers.outstanding() > 0)
        _exit(rc);
    return rc;
}
