#pragma once

#include "core/monitor.h"
#include "core/ping_log.h"
#include "core/restart_step.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_echo.h"
#include "platform/linux/linux_host_facts.h"
#include "platform/linux/linux_memory_facts.h"
#include "platform/linux/linux_network_info.h"
#include "platform/linux/linux_resolver.h"
#include "platform/linux/logind_reboot.h"
#include "platform/linux/qt_http_client.h"
#include "platform/linux/thread_workers.h"
#include "platform/linux/x11_hotkey.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/session_signals.h"
#include "platform/single_instance.h"
#include "presentation/language.h"
#include "presentation/main_window.h"
#include "journal/journal_recorder.h"
#include "journal/journal_switch.h"
#include "journal/outage_notifier.h"
#include "metrics/metrics_exports.h"
#include "platform/linux/dbus_desktop_notifications.h"
#include "presentation/restart_window.h"
#include "probes/echo_permission.h"
#include "settings/persisted_state.h"
#include "settings/settings_store.h"

#include <QTimer>
#include <functional>
#include <memory>

namespace quovex::app {

/** Runs the cycle on a QTimer. */
class TimerCycle : public core::CycleTimer {
public:
    explicit TimerCycle(QTimer &timer) : timer_(timer) {}
    void setInterval(int ms) override;

private:
    QTimer &timer_;
};

/** The program: owns the Linux services, the monitor, the windows and the store,
 *  and connects them. Members are declared in the order they are needed, so
 *  they go in the reverse order: the windows before the monitor they show, the
 *  monitor before the services it uses. */
class Application {
public:
    Application();
    ~Application();
    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;

    /** Sets everything up, runs the event loop and returns the exit code. */
    int run();

private:
    void createMonitor();
    void createWindows(const QScreen &screen);
    void createStore(QSize screenSize);
    void createRestart(const QScreen &screen);
    void connectMonitor();
    void connectDiagnostics();
    void connectOptions();
    /** The connection journal, when the settings keep one. */
    void createJournal();
    /** The journal on or off while the program runs, with the gateway
     *  witness and the notifications that go with it. */
    void switchJournal(bool on);
    /** Desktop notifications of outages that last, fed by the journal. */
    void createOutageNotifier();
    /** The metrics collector, and the exports the settings switch on. */
    void createMetrics();
    /** Starts, moves or stops the metrics exports as the settings say; an
     *  empty text, else why an export could not start. */
    QString applyMetrics();
    /** The gateway is watched while the journal or a metrics export needs it. */
    void updateGatewayWitness();
    /** What runs after the event loop: the windows that point into the monitor
     *  go first; workers still out end with the process. */
    int finish(int rc);

    platform::SingleInstance instance_;
    std::unique_ptr<platform::SessionSignals> session_;

    platform::LinuxClock clock_;
    platform::LinuxEchoService linuxEcho_;
    /** Shows a message to the user from any thread. */
    std::function<void(const QString &)> showMessage_;
    std::unique_ptr<probes::EchoPermissionReporter> echo_;
    platform::LinuxResolver resolver_;
    platform::ThreadWorkers workers_;
    platform::QtHttpClient http_;
    platform::LinuxNetworkInfo network_;
    QString systemLanguage_;
    std::unique_ptr<platform::LinuxHostFacts> hostFacts_;
    std::unique_ptr<core::Monitor> monitor_;
    /** The journal's writing thread and the recorder that feeds it from the
     *  monitor, switched with the setting. */
    std::unique_ptr<journal::JournalSwitch> journal_;
    /** Follows the monitor from the start; its exports run as the settings say. */
    std::unique_ptr<metrics::MetricsExports> metrics_;

    std::unique_ptr<presentation::Language> language_;
    platform::X11Hotkey hotkey_;
    std::unique_ptr<presentation::MainWindow> mainWindow_;
    /** Tell the desktop of outages; they go before the window their tray
     *  fallback uses. None while the journal is off. */
    std::unique_ptr<platform::DbusDesktopNotifications> desktopNotifications_;
    std::unique_ptr<journal::OutageNotifier> outageNotifier_;
    settings::PersistedState persisted_;
    std::unique_ptr<settings::SettingsStore> store_;
    std::unique_ptr<core::PingLog> pingLog_;
    std::unique_ptr<presentation::RecurringWarning> logErrors_;
    std::unique_ptr<presentation::RecurringWarning> saveErrors_;
    std::unique_ptr<presentation::RecurringWarning> metricsErrors_;
    platform::LogindReboot logind_;
    std::unique_ptr<core::RestartStep> restart_;
    std::unique_ptr<presentation::RestartWindowHolder> restartWindow_;
    QTimer cycleTimer_;
    TimerCycle cycle_{cycleTimer_};
    platform::LinuxMemoryFacts memoryFacts_;
    std::unique_ptr<platform::XdgAutostart> autostart_;
    platform::NicePriority priority_;
};

} // namespace quovex::app
