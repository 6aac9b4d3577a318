/*
 * Counts down after a lasting connection loss and then asks the platform for a reboot. The button
 * handlers only record a state and hide the window; the next step() acts on it. Inside step() the
 * blocks run in a fixed order and share the state through one reference, so a countdown that ends
 * in one block is turned into a request by a later block of the same call. The reboot's answer
 * comes back through shared flags that later calls read.
 */
#include "core/restart_step.h"

#include "core/monitor.h"
#include "diagnostics/trace.h"

#include <QTime>
#include <utility>

namespace quovex::core {

namespace {
// The low byte is red, as setColor expects, so 0x0000FF is red and not blue.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr diagnostics::Channel kChannel = diagnostics::Channel::Restart;
} // namespace

int64_t restartDelayMs(const QString &text)
{
    // "00:01:30" gives 90000. Text that does not parse gives a zero delay, so the countdown is
    // over once a single millisecond has passed.
    const QTime t = QTime::fromString(text, QStringLiteral("hh:mm:ss"));
    return t.isValid() ? int64_t(t.msecsSinceStartOfDay()) : 0;
}

QString countdownText(int64_t ms)
{
    if (ms < 0)
        ms = 0;
    const int64_t seconds = ms / 1000;
    // Whole hours are dropped: 3725000 ms is 3725 s, which is 62 minutes and 5 seconds, shown as
    // "02:05".
    return QStringLiteral("%1:%2")
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

RestartStep::RestartStep(Monitor &monitor, platform::Reboot *reboot)
    : monitor_(monitor), reboot_(reboot)
{}

void RestartStep::computeRemaining()
{
    // The subtraction is signed, so an overdue countdown goes negative, which step() tests for: a
    // delay of 60000 with 61000 elapsed leaves -1000.
    msUntilRestart
        = restartDelayMs(monitor_.settings().restartDelay)
          - int64_t(platform::elapsedMs(monitor_.services().clock.nowMs(), countdownStart_));
}

void RestartStep::updateCountdownText()
{
    if (window.setCountdownText)
        window.setCountdownText(
            (environment.countdownCaption ? environment.countdownCaption() : QString())
            + QLatin1Char(' ') + countdownText(msUntilRestart));
}

void RestartStep::buttonClicked(RestartState state)
{
    // Once the connection is back, hiding the window or restarting at once
    // would restart a machine that is online.
    if ((state == RestartState::Hidden || state == RestartState::Restarting)
        && !monitor_.connection().isOffline()) {
        trace(QStringLiteral("restart button while online: this restart cancelled"), kChannel);
        state = RestartState::Cancelled;
    }
    // Nothing is destroyed, saved or requested here; that waits for the next step().
    state_ = state;
    if (window.hide)
        window.hide();
}

void RestartStep::windowClosed()
{
    trace(QStringLiteral("restart window closed: this restart cancelled"), kChannel);
    buttonClicked(RestartState::Cancelled);
}

void RestartStep::cancel(const QString &reason)
{
    trace(reason, kChannel);
    // Off rather than Armed: only a confirmed online cycle or reset() arms again, so the same loss
    // cannot start a second countdown by itself.
    state_ = RestartState::Off;
    if (window.destroy)
        window.destroy();
}

void RestartStep::reset()
{
    // Read before cancel() changes the state. A window still up counts as active even when the
    // state is already Off or Armed.
    const bool active = (state_ != RestartState::Off && state_ != RestartState::Armed)
                        || (window.exists && window.exists());
    *refused_ = false;
    if (active)
        cancel(QStringLiteral("forced results ended: restart reset"));
    // Replaces the Off that cancel() leaves, so arming does not have to wait for the next
    // confirmed online cycle.
    state_ = armedState();
}

RestartState RestartStep::armedState() const
{
    return monitor_.settings().expertMode && monitor_.settings().restartEnabled
               ? RestartState::Armed
               : RestartState::Off;
}

void RestartStep::step(Transition transition)
{
    // This also overwrites a running countdown or an open request, which is how a returning
    // connection ends them.
    if (transition == Transition::StayedOnline && armedState() == RestartState::Armed)
        state_ = RestartState::Armed;
    RestartState &status = state_;
    msUntilRestart = 0;
    if (!monitor_.settings().expertMode && status != RestartState::Off) {
        status = RestartState::Off;
        if (window.destroy)
            window.destroy();
    }
    // Fetches the state the last step left and stores the current one at once, because the early
    // return below skips the assignment at the end.
    const RestartState previous = std::exchange(stateAfterStep_, status);
    if (!monitor_.settings().restartEnabled || !monitor_.settings().expertMode)
        return;
    // Armed again after a countdown means the connection is back: a window
    // still up would only invite a restart of a machine that is online.
    if (status == RestartState::Armed && previous != RestartState::Off
        && previous != RestartState::Armed && window.exists && window.exists()) {
        trace(QStringLiteral("connection back: restart window closed"), kChannel);
        if (window.destroy)
            window.destroy();
    }
    // The reboot's callback only raises the flag; it takes effect here, one cycle later. cancel()
    // writes state_, which status refers to, so the blocks below already see Off.
    if (status == RestartState::Restarting && *refused_) {
        *refused_ = false;
        cancel(QStringLiteral("restart refused: this restart cancelled"));
    }

    const bool showDiagnostics = monitor_.forced().diagnosticsOpen() && environment.restartSwitchOn
                                 && environment.restartSwitchOn() && environment.diagnosticsLine;
    if (showDiagnostics) {
        const QDateTime now = monitor_.services().clock.now();
        computeRemaining();
        environment.diagnosticsLine(
            QStringLiteral("pc_ist_offline_seit_time :")
            + monitor_.connection().offlineSince().toString(QStringLiteral("hh:mm:ss")));
        environment.diagnosticsLine(QStringLiteral("now :")
                                    + now.toString(QStringLiteral("hh:mm:ss")));
        environment.diagnosticsLine(QStringLiteral("sb_neustart_niv_s:")
                                    + monitor_.settings().restartDelay);
        // Clamped because adding negative time to midnight wraps into the previous day: one second
        // overdue would read 23:59:59.
        environment.diagnosticsLine(QStringLiteral("Neustart in:")
                                    + QTime(0, 0)
                                          .addMSecs(int(std::max<int64_t>(msUntilRestart, 0)))
                                          .toString(QStringLiteral("hh:mm:ss")));
        // The value was needed for the lines above only. Back to zero, so that it stays zero
        // unless a countdown block below computes it again.
        msUntilRestart = 0;
    }

    // The count must be exactly 5 in this cycle; arming after it has passed 5 starts no countdown.
    if (monitor_.connection().offlineCount() == 5 && status == RestartState::Armed) {
        status = RestartState::CountingDown;
        monitor_.restartOfflineClock();
        // The delay runs from the moment the window appears, not from the loss, so the user gets
        // the full configured time.
        countdownStart_ = monitor_.services().clock.nowMs();
        *refused_ = false;
        if (window.show)
            window.show();
        // The countdown block below runs in this same call and flips the phase to 2, so white
        // follows this red immediately and the alternation begins.
        blinkPhase = 1;
        if (window.setColor)
            window.setColor(kRed);
        if (monitor_.settings().restartSound && environment.beepInfo)
            environment.beepInfo();
        computeRemaining();
        updateCountdownText();
        trace(QStringLiteral("restart window shown"), kChannel);
    }
    if (status == RestartState::CountingDown) {
        blinkPhase = blinkPhase == 1 ? 2 : 1;
        if (window.setColor)
            window.setColor(blinkPhase == 2 ? kWhite : kRed);
        computeRemaining();
        updateCountdownText();
        // Exactly zero still waits for another cycle. An expired countdown stays in this state
        // while the connection answers.
        if (msUntilRestart < 0 && monitor_.connection().isOffline())
            status = RestartState::Restarting;
    }
    if (status == RestartState::Cancelled) {
        status = RestartState::Off;
        if (window.destroy)
            window.destroy();
    }
    if (status == RestartState::SwitchedOff) {
        // With the setting off, later steps return early, so the window has to be destroyed in
        // this same pass.
        monitor_.settings().restartEnabled = false;
        status = RestartState::Off;
        if (environment.uncheckOptionsRestart)
            environment.uncheckOptionsRestart();
        if (window.destroy)
            window.destroy();
        // Saved now: a crash must not bring back a restart the user switched off.
        monitor_.saveSettings();
    }
    if (status == RestartState::Hidden) {
        if (window.destroy)
            window.destroy();
        computeRemaining();
        // The restart block below picks this up in the same call.
        if (msUntilRestart < 0 && monitor_.connection().isOffline())
            status = RestartState::Restarting;
    }
    // Never while the connection answers: the next confirmed online cycle arms
    // the restart again.
    if (status == RestartState::Restarting && monitor_.connection().isOffline()) {
        // Saved once per request actually sent below, not every cycle.
        const bool allowed = requestAllowed();
        // Written before the request goes out, because an accepted restart can end the program.
        if (allowed)
            monitor_.saveSettings();
        if (window.hide)
            window.hide();
        if (monitor_.forced().diagnosticsOpen()) {
            if (allowed && environment.testMessage) {
                // The box stands for the request: one at a time, repeated like a refusal.
                *answered_ = true;
                *answeredAt_ = monitor_.services().clock.nowMs();
                environment.testMessage(QStringLiteral("Neustart wäre jetzt!!"));
            }
        } else if (allowed) {
            requestRestart();
        }
    }
    if (showDiagnostics)
        environment.diagnosticsLine(QStringLiteral("zeit_bis_neustart: ")
                                    + countdownText(msUntilRestart));
    // Lets the next step compare against what this one left, even if a button changes the state in
    // between.
    stateAfterStep_ = status;
}

bool RestartStep::requestAllowed() const
{
    // With retryMs at 60000 and an answer at 10000, a request is held back at 69999 and allowed at
    // 70000.
    return !*requestPending_
           && !(*answered_
                && int64_t(platform::elapsedMs(monitor_.services().clock.nowMs(), *answeredAt_))
                       < retryMs);
}

bool RestartStep::requestRestart()
{
    // Checked again although step() has done so, because this method can also be called directly.
    if (!reboot_ || !requestAllowed())
        return false;
    if (environment.beepWarning)
        environment.beepWarning();
    *requestPending_ = true;
    trace(QStringLiteral("MyExitWindows: restart requested"), kChannel);
    platform::Clock *clock = &monitor_.services().clock;
    // The callback holds the shared flags and the clock, not this object, so the answer may arrive
    // after the object is gone, but the clock must still exist. The pending flag is set before the
    // call, so even an immediate answer clears it correctly.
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
    // True means the request was handed over, not that it was accepted.
    return true;
}

} // namespace quovex::core
