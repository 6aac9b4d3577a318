#include "core/restart_step.h"

#include "core/monitor.h"
#include "diagnostics/trace.h"

#include <QTime>
#include <utility>

namespace quovex::core {

namespace {
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr diagnostics::Channel kChannel = diagnostics::Channel::Restart;
} // namespace

int64_t restartDelayMs(const QString &text)
{
    const QTime t = QTime::fromString(text, QStringLiteral("hh:mm:ss"));
    return t.isValid() ? int64_t(t.msecsSinceStartOfDay()) : 0;
}

QString countdownText(int64_t ms)
{
    if (ms < 0)
        ms = 0;
    const int64_t seconds = ms / 1000;
    return QStringLiteral("%1:%2")
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

RestartStep::RestartStep(Monitor &monitor, platform::Reboot *reboot)
    : monitor_(monitor), reboot_(reboot)
{}

void RestartStep::computeRemaining()
{
    msUntilRestart = restartDelayMs(monitor_.cfg.restartDelay)
                     - int64_t(platform::elapsedMs(monitor_.svc.clock.nowMs(), countdownStart_));
}

void RestartStep::updateCountdownText()
{
    if (window.setCountdownText)
        window.setCountdownText(
            (environment.countdownCaption ? environment.countdownCaption() : QString())
            + QLatin1Char(' ') + countdownText(msUntilRestart));
}

void RestartStep::buttonClicked(int status)
{
    // Once the connection is back, hiding the window or restarting at once
    // would restart a machine that is online.
    if ((status == 5 || status == 6) && !monitor_.isOffline) {
        trace(QStringLiteral("restart button while online: this restart cancelled"), kChannel);
        status = 3;
    }
    monitor_.restartState = status;
    if (window.hide)
        window.hide();
}

void RestartStep::windowClosed()
{
    trace(QStringLiteral("restart window closed: this restart cancelled"), kChannel);
    buttonClicked(3);
}

void RestartStep::cancel(const QString &reason)
{
    trace(reason, kChannel);
    monitor_.restartState = 0;
    if (window.destroy)
        window.destroy();
}

void RestartStep::reset()
{
    const bool active = monitor_.restartState > 1 || (window.exists && window.exists());
    *refused_ = false;
    if (active)
        cancel(QStringLiteral("forced results ended: restart reset"));
    monitor_.restartState = monitor_.cfg.expertMode && monitor_.cfg.restartEnabled ? 1 : 0;
}

void RestartStep::step()
{
    int &status = monitor_.restartState;
    msUntilRestart = 0;
    if (!monitor_.cfg.expertMode && status != 0) {
        status = 0;
        if (window.destroy)
            window.destroy();
    }
    const int previous = std::exchange(stateAfterStep_, status);
    if (!monitor_.cfg.restartEnabled || !monitor_.cfg.expertMode)
        return;
    // Armed again after a countdown means the connection is back: a window
    // still up would only invite a restart of a machine that is online.
    if (status == 1 && previous > 1 && window.exists && window.exists()) {
        trace(QStringLiteral("connection back: restart window closed"), kChannel);
        if (window.destroy)
            window.destroy();
    }
    if (status == 6 && *refused_) {
        *refused_ = false;
        cancel(QStringLiteral("restart refused: this restart cancelled"));
    }

    const bool showDiagnostics = monitor_.diagnosticsOpen && environment.restartSwitchOn
                                 && environment.restartSwitchOn() && environment.diagnosticsLine;
    if (showDiagnostics) {
        const QDateTime now = monitor_.svc.clock.now();
        computeRemaining();
        environment.diagnosticsLine(QStringLiteral("pc_ist_offline_seit_time :")
                                    + monitor_.offlineSince.toString(QStringLiteral("hh:mm:ss")));
        environment.diagnosticsLine(QStringLiteral("now :")
                                    + now.toString(QStringLiteral("hh:mm:ss")));
        environment.diagnosticsLine(QStringLiteral("sb_neustart_niv_s:")
                                    + monitor_.cfg.restartDelay);
        environment.diagnosticsLine(QStringLiteral("Neustart in:")
                                    + QTime(0, 0)
                                          .addMSecs(int(std::max<int64_t>(msUntilRestart, 0)))
                                          .toString(QStringLiteral("hh:mm:ss")));
        msUntilRestart = 0;
    }

    if (monitor_.offlineCount == 5 && status == 1) {
        status = 2;
        monitor_.offlineSince = monitor_.svc.clock.now();
        countdownStart_ = monitor_.svc.clock.nowMs();
        *refused_ = false;
        if (window.show)
            window.show();
        blinkPhase = 1;
        if (window.setColor)
            window.setColor(kRed);
        if (monitor_.cfg.restartSound && environment.beepInfo)
            environment.beepInfo();
        computeRemaining();
        updateCountdownText();
        trace(QStringLiteral("restart window shown"), kChannel);
    }
    if (status == 2) {
        blinkPhase = blinkPhase == 1 ? 2 : 1;
        if (window.setColor)
            window.setColor(blinkPhase == 2 ? kWhite : kRed);
        computeRemaining();
        updateCountdownText();
        if (msUntilRestart < 0 && monitor_.isOffline)
            status = 6;
    }
    if (status == 3) {
        status = 0;
        if (window.destroy)
            window.destroy();
    }
    if (status == 4) {
        monitor_.cfg.restartEnabled = false;
        status = 0;
        if (environment.uncheckOptionsRestart)
            environment.uncheckOptionsRestart();
        if (window.destroy)
            window.destroy();
        // Saved now: a crash must not bring back a restart the user switched off.
        if (monitor_.hooks.saveSettings)
            monitor_.hooks.saveSettings();
    }
    if (status == 5) {
        if (window.destroy)
            window.destroy();
        computeRemaining();
        if (msUntilRestart < 0 && monitor_.isOffline)
            status = 6;
    }
    // Never while the connection answers: the next confirmed online cycle arms
    // the restart again.
    if (status == 6 && monitor_.isOffline) {
        // Saved once per request actually sent below, not every cycle.
        const bool allowed = requestAllowed();
        if (allowed && monitor_.hooks.saveSettings)
            monitor_.hooks.saveSettings();
        if (window.hide)
            window.hide();
        if (monitor_.diagnosticsOpen) {
            if (allowed && environment.testMessage) {
                // The box stands for the request: one at a time, repeated like a refusal.
                *answered_ = true;
                *answeredAt_ = monitor_.svc.clock.nowMs();
                environment.testMessage(QStringLiteral("Neustart wäre jetzt!!"));
            }
        } else if (allowed) {
            requestRestart();
        }
    }
    if (showDiagnostics)
        environment.diagnosticsLine(QStringLiteral("zeit_bis_neustart: ")
                                    + countdownText(msUntilRestart));
    stateAfterStep_ = status;
}

bool RestartStep::requestAllowed() const
{
    return !*requestPending_
           && !(*answered_
                && int64_t(platform::elapsedMs(monitor_.svc.clock.nowMs(), *answeredAt_))
                       < retryMs);
}

bool RestartStep::requestRestart()
{
    if (!reboot_ || !requestAllowed())
        return false;
    if (environment.beepWarning)
        environment.beepWarning();
    *requestPending_ = true;
    trace(QStringLiteral("MyExitWindows: restart requested"), kChannel);
    platform::Clock *clock = &monitor_.svc.clock;
    reboot_->requestRestart([pending = requestPending_, answeredAt = answeredAt_,
                             answered = answered_, refused = refused_,
                             clock](bool ok, const QString &error) {
        *pending = false;
        // A refusal (or the user's cancel at the system's prompt) cancels this
        // restart; a request taken but not carried out is sent again after the pause.
        *answered = true;
        *answeredAt = clock->nowMs();
        *refused = !ok;
        trace(ok ? QStringLiteral("MyExitWindows: restart accepted")
                 : QStringLiteral("MyExitWindows: restart refused: ") + error,
              kChannel);
    });
    return true;
}

} // namespace quovex::core
