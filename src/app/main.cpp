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
    QApplication::setWindowIcon(presentation::programIcon());
    // The window is a tool window, which Qt does not count; the stop paths quit.
    QApplication::setQuitOnLastWindowClosed(false);

    platform::SingleInstance instance(QStringLiteral("Quovex"));
    if (!instance.acquire()) {
        if (instance.error().isEmpty())
            return 0; // the running instance has been asked to come to the front
        std::fprintf(stderr, "quovex: cannot make sure that only one instance runs: %s\n",
                     qPrintable(instance.error()));
        return 1;
    }
    // Before any worker thread exists, so that they all inherit the handlers' setup.
    platform::SessionSignals session;

    platform::LinuxClock systemClock;
    platform::LinuxEchoService linuxEcho;
    // Without any echo socket the window only turns red; say why, once per run.
    std::function<void(const QString &)> showMessage;
    probes::EchoPermissionReporter echo(linuxEcho, [&showMessage](const QString &text) {
        std::fprintf(stderr, "quovex: %s\n", qPrintable(text));
        if (showMessage)
            showMessage(text);
    });
    platform::LinuxResolver resolver;
    platform::ThreadWorkers workers;
    platform::QtHttpClient http;
    platform::LinuxNetworkInfo network;
    // Read once; the host facts, the language and the start stamp share it.
    const QString systemLanguage = presentation::detectSystemLanguage();
    platform::LinuxHostFacts hostFacts([systemLanguage] { return systemLanguage; });
    core::Services services{systemClock, echo, resolver, workers};
    services.http = &http;
    services.network = &network;
    services.hostFacts = &hostFacts;
    core::Monitor m(services);
    m.initialize();

    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    const QSize screenSize = screen->size();
    presentation::Language language(systemLanguage);
    platform::X11Hotkey hotkey;
    presentation::MainWindow mainWindow(m, screenSize);
    // Before start-up can wait on the user (the hot key's box): a log-out
    // meanwhile must not be read and dropped.
    mainWindow.beginStartUp();
    QObject::connect(&session, &platform::SessionSignals::sessionEnding, &mainWindow,
                     &presentation::MainWindow::endSession);
    mainWindow.setHotkeyService(&hotkey);
    language.onApplied = [&] { mainWindow.texts = presentation::displayTexts(language); };
    language.setProgramLanguage(m.cfg.language);

    settings::SettingsStore store(m, language, screenSize);
    store.programFolder = QCoreApplication::applicationDirPath();
    store.effects.hideStatusLabel = [&] { mainWindow.hideStatusLabel(); };
    store.effects.clearStatusLabel = [&] { mainWindow.clearStatusText(); };
    store.effects.initHotkey = [&] { return mainWindow.bindHotkey(); };
    // Modal: the loader goes on once the box is closed.
    store.effects.message = [](const QString &text) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("BFS Quovex"), text, QMessageBox::Ok);
        box.exec();
    };
    store.effects.showTrayIcon = [&] { mainWindow.showTrayIcon(); };
    store.effects.setLogMenuChecked = [&](bool on) { mainWindow.setLogChecked(on); };
    store.effects.saveLog = [&] { mainWindow.writeLog(); };

    core::PingLog pingLog(m);
    presentation::RecurringWarning logErrors(&mainWindow);
    presentation::RecurringWarning saveErrors(&mainWindow);
    store.effects.onSaveError = [&saveErrors](const QString &text) { saveErrors.show(text); };
    pingLog.onWriteError = [&logErrors](const QString &text) { logErrors.show(text); };
    m.hooks.saveLog = [&pingLog] { pingLog.save(); };

    platform::LogindReboot logind;
    core::RestartStep restart(m, &logind);
    presentation::RestartWindowHolder restartWindow(restart, language, screen->geometry());
    restart.environment.beepInfo = [] { QApplication::beep(); };
    restart.environment.beepWarning = [] { QApplication::beep(); };
    restart.environment.countdownCaption = [&mainWindow] { return mainWindow.texts.countdownText; };
    restart.environment.testMessage = [&mainWindow](const QString &text) {
        presentation::showNonModalMessage(text, &mainWindow);
    };
    restart.environment.restartSwitchOn
        = [] { return diagnostics::TraceRouter::instance().wants(diagnostics::Channel::Restart); };
    restart.environment.diagnosticsLine
        = [](const QString &text) { trace(text, diagnostics::Channel::Restart); };
    restart.environment.uncheckOptionsRestart = [&mainWindow] {
        if (mainWindow.optionsWindow)
            mainWindow.optionsWindow->onRestartSwitchedOff();
    };
    m.hooks.restartStep = [&restart] { restart.step(); };
    mainWindow.debugServices.environment.toggleRestartWindow = [&restart, &restartWindow] {
        if (restartWindow.window() && restartWindow.window()->isVisible())
            restart.window.hide();
        else
            restart.window.show();
    };
    mainWindow.debugServices.environment.onForcedEnded = [&restart] { restart.reset(); };
    mainWindow.diagnosticsLine
        = [](const QString &text) { trace(text, diagnostics::Channel::None); };
    store.loadAtStart(); // applies the loaded language

    QTimer cycleTimer;
    QObject::connect(&cycleTimer, &QTimer::timeout, [&m] { m.tick(); });
    m.hooks.setTimerInterval = [&cycleTimer](int ms) {
        if (ms <= 0)
            cycleTimer.stop();
        else if (!cycleTimer.isActive() || cycleTimer.interval() != ms)
            cycleTimer.start(ms); // the same interval again keeps the running timer's beat
    };
    m.hooks.updateDisplay = [&mainWindow] { mainWindow.updateDisplay(); };
    m.hooks.saveSettings = [&store] { store.save(); };
    m.hooks.beep = [] { QApplication::beep(); };
    // Called on a worker; the box is shown by the interface thread. A worker that
    // calls this is still counted as outstanding, so the application outlives it.
    showMessage = m.hooks.message = [](const QString &text) {
        QMetaObject::invokeMethod(
            qApp, [text] { presentation::showNonModalMessage(text, nullptr, true); },
            Qt::QueuedConnection);
    };
    mainWindow.writeGeometry = [&store] { store.saveWindowPlacement(); };

    platform::LinuxMemoryFacts memoryFacts;
    mainWindow.debugServices.memoryFacts = &memoryFacts;
    mainWindow.debugServices.environment.timer = &cycleTimer;
    // Kept by the store, so that it outlives the diagnostics window.
    mainWindow.debugServices.environment.setClearAfterSave
        = [&store](bool on) { store.clearAfterSave = on; };
    mainWindow.debugServices.environment.saveLog = [&m] {
        if (m.hooks.saveLog)
            m.hooks.saveLog();
    };
    platform::XdgAutostart autostart(QCoreApplication::applicationFilePath());
    platform::NicePriority priority;
    presentation::OptionsServices &options = mainWindow.optionsServices;
    options.language = &language;
    options.autostart = &autostart;
    options.priority = &priority;
    options.downloadPageUrl = QStringLiteral(QUOVEX_DOWNLOAD_URL);
    options.supportPageUrlGerman = QStringLiteral(QUOVEX_SUPPORT_URL_DE);
    options.supportPageUrlEnglish = QStringLiteral(QUOVEX_SUPPORT_URL_EN);
    mainWindow.optionsHooks.bindHotkey = [&] { return mainWindow.bindHotkey(); };
    mainWindow.optionsHooks.showTrayIcon = [&] { mainWindow.showTrayIcon(); };
    mainWindow.optionsHooks.hideTrayIcon = [&] { mainWindow.hideTrayIcon(); };
    mainWindow.optionsHooks.showDebugItem = [&] { mainWindow.showDebugItem(); };

    mainWindow.applyExpertMode();
    m.start();
    mainWindow.fadeIn();
    mainWindow.setPinned(m.pinned);
    m.startStamp = settings::makeStartStamp(systemClock.now(), language.systemLanguageName);

    QObject::connect(&instance, &platform::SingleInstance::raiseRequested, &mainWindow,
                     [&mainWindow] {
                         mainWindow.show();
                         mainWindow.raise();
                         mainWindow.activateWindow();
                     });

    cycleTimer.start(1000);
    mainWindow.finishStartUp();
    const int rc = app.exec();
    // The options and diagnostics windows (left open at the session's end) go
    // before the monitor and the restart they point to.
    delete mainWindow.optionsWindow.data();
    delete mainWindow.debugWindow();
    // The grab goes with the connection anyway, but a borrowed key code would not.
    hotkey.cleanUp();
    // Workers still out (a page fetch may take 30 s) use the services above;
    // the settings are saved by now, so end without unwinding under them.
    if (workers.outstanding() > 0)
        _exit(rc);
    return rc;
}
