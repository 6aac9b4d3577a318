#include "application.h"

#include "command_line.h"
#include "diagnostics/trace.h"
#include "presentation/app_icon.h"
#include "presentation/display_texts.h"

#include "quovex_links.h"
#include "quovex_version.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSystemTrayIcon>
#include <cstdio>
#include <unistd.h>

namespace quovex::app {

namespace {

/** What the user is told also goes to standard error, for a start from a terminal or a log. */
void toStandardError(const QString &text)
{
    std::fprintf(stderr, "quovex: %s\n", qPrintable(text));
}

} // namespace

void TimerCycle::setInterval(int ms)
{
    if (ms <= 0)
        timer_.stop();
    else if (!timer_.isActive() || timer_.interval() != ms)
        timer_.start(ms); // the same interval again keeps the running timer's beat
}

Application::Application() : instance_(QStringLiteral("Quovex"))
{}

Application::~Application() = default;

int Application::run()
{
    QApplication::setApplicationDisplayName(QStringLiteral("BFS Quovex"));
    QGuiApplication::setDesktopFileName(QLatin1String(presentation::kDesktopId));
    QApplication::setWindowIcon(presentation::programIcon());
    // The window is a tool window, which Qt does not count; the stop paths quit.
    QApplication::setQuitOnLastWindowClosed(false);

    if (!instance_.acquire()) {
        if (instance_.error().isEmpty())
            return 0; // the running instance has been asked to come to the front
        std::fprintf(stderr, "quovex: cannot make sure that only one instance runs: %s\n",
                     qPrintable(instance_.error()));
        return 1;
    }
    // Before any worker thread exists, so that they all inherit the handlers' setup.
    session_ = std::make_unique<platform::SessionSignals>();

    createMonitor();
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    createWindows(*screen);
    createStore(screen->size());
    createRestart(*screen);
    store_->loadAtStart(persisted_); // applies the loaded language
    monitor_->applyPersisted(persisted_);
    connectMonitor();
    connectDiagnostics();
    connectOptions();
    createJournal();
    createMetrics();

    core::Monitor &m = *monitor_;
    presentation::MainWindow &mainWindow = *mainWindow_;
    mainWindow.applyExpertMode();
    m.start();
    // The rest of the start follows the fade-in, inside the event loop.
    mainWindow.fadeIn([this, &m, &mainWindow] {
        mainWindow.setPinned(m.pinned());
        m.setStartStamp(settings::makeStartStamp(clock_.now(), language_->systemLanguageName));

        QObject::connect(&instance_, &platform::SingleInstance::raiseRequested, &mainWindow,
                         [&mainWindow] {
                             mainWindow.show();
                             mainWindow.raise();
                             mainWindow.activateWindow();
                         });

        cycleTimer_.start(1000);
        mainWindow.finishStartUp();
    });
    return finish(QApplication::exec());
}

void Application::createMonitor()
{
    // Without any echo socket the window only turns red; say why, once per run.
    echo_
        = std::make_unique<probes::EchoPermissionReporter>(linuxEcho_, [this](const QString &text) {
              toStandardError(text);
              if (showMessage_)
                  showMessage_(text);
          });
    // Read once; the host facts, the language and the start stamp share it.
    systemLanguage_ = presentation::detectSystemLanguage();
    hostFacts_ = std::make_unique<platform::LinuxHostFacts>(
        [language = systemLanguage_] { return language; });
    core::Services services{clock_, *echo_, resolver_, workers_};
    services.http = &http_;
    services.network = &network_;
    services.hostFacts = hostFacts_.get();
    monitor_ = std::make_unique<core::Monitor>(services);
    monitor_->initialize();
}

void Application::createWindows(const QScreen &screen)
{
    language_ = std::make_unique<presentation::Language>(systemLanguage_);
    mainWindow_ = std::make_unique<presentation::MainWindow>(*monitor_, screen.size());
    presentation::MainWindow &mainWindow = *mainWindow_;
    // Before start-up can wait on the user (the hot key's box): a log-out
    // meanwhile must not be read and dropped.
    mainWindow.beginStartUp();
    QObject::connect(session_.get(), &platform::SessionSignals::sessionEnding, &mainWindow,
                     &presentation::MainWindow::endSession);
    mainWindow.setHotkeyService(&hotkey_);
    mainWindow.historyServices.language = language_.get();
    language_->onApplied = [this] { mainWindow_->texts = presentation::displayTexts(*language_); };
    language_->setProgramLanguage(monitor_->settings().language);
}

void Application::createStore(QSize screenSize)
{
    presentation::MainWindow &mainWindow = *mainWindow_;
    store_
        = std::make_unique<settings::SettingsStore>(monitor_->settings(), *language_, screenSize);
    settings::SettingsStore &store = *store_;
    store.programFolder = QCoreApplication::applicationDirPath();
    store.effects.hideStatusLabel = [&mainWindow] { mainWindow.hideStatusLabel(); };
    store.effects.clearStatusLabel = [&mainWindow] { mainWindow.clearStatusText(); };
    store.effects.initHotkey = [&mainWindow] { return mainWindow.bindHotkey(); };
    // Modal: the loader goes on once the box is closed.
    store.effects.message = [](const QString &text) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("BFS Quovex"), text, QMessageBox::Ok);
        box.exec();
    };
    store.effects.showTrayIcon = [&mainWindow] { mainWindow.showTrayIcon(); };
    store.effects.setLogMenuChecked = [&mainWindow](bool on) { mainWindow.setLogChecked(on); };
    store.effects.saveLog = [&mainWindow] { mainWindow.writeLog(); };

    pingLog_ = std::make_unique<core::PingLog>(*monitor_);
    logErrors_ = std::make_unique<presentation::RecurringWarning>(&mainWindow);
    saveErrors_ = std::make_unique<presentation::RecurringWarning>(&mainWindow);
    store.effects.onSaveError = [this](const QString &text) { saveErrors_->show(text); };
    pingLog_->onWriteError = [this](const QString &text) { logErrors_->show(text); };
    monitor_->setLogWriter([this] { pingLog_->save(); });
}

void Application::createRestart(const QScreen &screen)
{
    presentation::MainWindow &mainWindow = *mainWindow_;
    restart_ = std::make_unique<core::RestartStep>(*monitor_, &logind_);
    core::RestartStep &restart = *restart_;
    restartWindow_ = std::make_unique<presentation::RestartWindowHolder>(restart, *language_,
                                                                         screen.geometry());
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
    monitor_->setRestartStep(&restart);
}

void Application::connectMonitor()
{
    core::Monitor &m = *monitor_;
    QObject::connect(&cycleTimer_, &QTimer::timeout, &m.notifier(), [&m] { m.tick(); });
    m.setCycleTimer(&cycle_);
    QObject::connect(&m.notifier(), &core::MonitorNotifier::displayChanged, mainWindow_.get(),
                     &presentation::MainWindow::updateDisplay);
    QObject::connect(&m.notifier(), &core::MonitorNotifier::beepRequested, qApp,
                     [] { QApplication::beep(); });
    m.setSettingsSaver([this] { store_->save(monitor_->persistedState()); });
    // Called on a worker; the box is shown by the interface thread. A worker that
    // calls this is still counted as outstanding, so the application outlives it.
    showMessage_ = [](const QString &text) {
        QMetaObject::invokeMethod(
            qApp, [text] { presentation::showNonModalMessage(text, nullptr, true); },
            Qt::QueuedConnection);
    };
    m.setMessageHandler(showMessage_);
    mainWindow_->writeGeometry = [this] { store_->saveWindowPlacement(); };
}

void Application::connectDiagnostics()
{
    presentation::MainWindow &mainWindow = *mainWindow_;
    auto &environment = mainWindow.debugServices.environment;
    environment.toggleRestartWindow = [this] {
        if (restartWindow_->window() && restartWindow_->window()->isVisible())
            restart_->window.hide();
        else
            restart_->window.show();
    };
    environment.onForcedEnded = [this] { restart_->reset(); };
    mainWindow.diagnosticsLine
        = [](const QString &text) { trace(text, diagnostics::Channel::None); };
    mainWindow.debugServices.memoryFacts = &memoryFacts_;
    environment.timer = &cycleTimer_;
    // Kept by the store, so that it outlives the diagnostics window.
    environment.setClearAfterSave = [this](bool on) { store_->clearAfterSave = on; };
    environment.saveLog = [this] { monitor_->saveLog(); };
}

void Application::connectOptions()
{
    presentation::MainWindow &mainWindow = *mainWindow_;
    autostart_ = std::make_unique<platform::XdgAutostart>(QCoreApplication::applicationFilePath());
    presentation::OptionsServices &options = mainWindow.optionsServices;
    options.language = language_.get();
    options.autostart = autostart_.get();
    options.priority = &priority_;
    options.downloadPageUrl = QStringLiteral(QUOVEX_DOWNLOAD_URL);
    options.supportPageUrlGerman = QStringLiteral(QUOVEX_SUPPORT_URL_DE);
    options.supportPageUrlEnglish = QStringLiteral(QUOVEX_SUPPORT_URL_EN);
    options.bindHotkey = [&mainWindow] { return mainWindow.bindHotkey(); };
    options.showTrayIcon = [&mainWindow](bool shown) {
        if (shown)
            mainWindow.showTrayIcon();
        else
            mainWindow.hideTrayIcon();
    };
    options.journalPath = journalPath();
    options.switchJournal = [this](bool on) { switchJournal(on); };
    options.setJournalDays = [this](int days) {
        if (journal_)
            journal_->setKeepDays(days);
    };
    options.clearHistory = [this](journal::JournalWriter::ClearDone done) {
        if (journal_)
            journal_->clear(std::move(done));
    };
    options.applyMetrics = [this] { return applyMetrics(); };
}

void Application::createJournal()
{
    journal_ = std::make_unique<journal::JournalSwitch>(clock_, monitor_->notifier(), workers_,
                                                        journalPath());
    QObject::connect(journal_.get(), &journal::JournalSwitch::problem, mainWindow_.get(),
                     [this](const QString &text) {
                         toStandardError(text);
                         presentation::showNonModalMessage(text, mainWindow_.get(), true);
                     });
    QObject::connect(journal_.get(), &journal::JournalSwitch::recovered, &toStandardError);
    switchJournal(monitor_->settings().journalEnabled);
}

void Application::switchJournal(bool on)
{
    if (!journal_ || on == journal_->isOn())
        return;
    if (!on) {
        outageNotifier_.reset();
        desktopNotifications_.reset();
        journal_->switchOff();
        updateGatewayWitness();
        mainWindow_->historyServices.journalPath.clear();
        return;
    }
    mainWindow_->historyServices.journalPath = journal_->path();
    journal_->switchOn(monitor_->settings().journalDays);
    updateGatewayWitness();
    createOutageNotifier();
}

void Application::updateGatewayWitness()
{
    monitor_->setGatewayWitness((journal_ && journal_->isOn()) || (metrics_ && metrics_->anyOn()));
}

void Application::createMetrics()
{
    metrics_ = std::make_unique<metrics::MetricsExports>(clock_, monitor_->notifier(), workers_,
                                                         QStringLiteral(QUOVEX_VERSION_TEXT));
    metricsErrors_ = std::make_unique<presentation::RecurringWarning>(mainWindow_.get());
    metrics_->textfile().onProblem = [this](const QString &text) {
        toStandardError(text);
        metricsErrors_->show(text);
    };
    metrics_->textfile().onRecovered = toStandardError;
    // Told once here; later changes come from the options page, which shows
    // the text itself.
    const QString error = applyMetrics();
    if (!error.isEmpty()) {
        toStandardError(error);
        presentation::showNonModalMessage(error, mainWindow_.get(), true);
    }
}

QString Application::applyMetrics()
{
    if (!metrics_)
        return {};
    const settings::Settings &s = monitor_->settings();
    const QString error = metrics_->apply(s.metricsListen, s.metricsTextfileDir);
    updateGatewayWitness();
    return error;
}

void Application::createOutageNotifier()
{
    core::Monitor &m = *monitor_;
    presentation::MainWindow &mainWindow = *mainWindow_;
    desktopNotifications_ = std::make_unique<platform::DbusDesktopNotifications>(
        QString::fromLatin1(presentation::kDesktopId));
    journal::OutageNotifierHooks hooks;
    hooks.enabled = [&m] { return m.settings().notificationsEnabled; };
    hooks.delaySeconds = [&m] { return m.settings().notifyAfterSeconds; };
    hooks.inStartUp = [&m] { return m.inStartUp(); };
    hooks.text = [this](const QString &key) { return language_->text(key); };
    hooks.trayIconOn = [&mainWindow] {
        return mainWindow.trayIcon() && mainWindow.trayIcon()->isVisible();
    };
    hooks.trayMessage = [&mainWindow](const QString &title, const QString &body) {
        if (QSystemTrayIcon *tray = mainWindow.trayIcon())
            tray->showMessage(title, body);
    };
    outageNotifier_ = std::make_unique<journal::OutageNotifier>(desktopNotifications_.get(),
                                                                clock_, std::move(hooks));
    journal::JournalRecorder *recorder = journal_->recorder();
    QObject::connect(recorder, &journal::JournalRecorder::outageStarted,
                     outageNotifier_.get(), &journal::OutageNotifier::onOutageStarted);
    QObject::connect(recorder, &journal::JournalRecorder::outageUpdated,
                     outageNotifier_.get(), &journal::OutageNotifier::onOutageUpdated);
    QObject::connect(recorder, &journal::JournalRecorder::outageEnded,
                     outageNotifier_.get(), &journal::OutageNotifier::onOutageEnded);
}

int Application::finish(int rc)
{
    // Stale figures would lie: the endpoint stops and the file goes.
    if (metrics_)
        metrics_->finish(2000);
    // The minute begun so far goes into the journal; a disk that does not
    // take it within two seconds must not hold up the end, and a writing
    // thread still busy must not meet the process's own teardown.
    if (journal_ && !journal_->finish(2000))
        _exit(rc);
    // The options and diagnostics windows (left open at the session's end) go
    // before the monitor and the restart they point to.
    delete mainWindow_->optionsWindow.data();
    delete mainWindow_->debugWindow();
    delete mainWindow_->historyWindow.data();
    // The grab goes with the connection anyway, but a borrowed key code would not.
    hotkey_.cleanUp();
    // Workers still out (a page fetch may take 30 s) use the services above;
    // the settings are saved by now, so end without unwinding under them.
    if (workers_.outstanding() > 0)
        _exit(rc);
    return rc;
}

} // namespace quovex::app
