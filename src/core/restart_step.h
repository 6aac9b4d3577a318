#pragma once

#include "core/connection_state.h"
#include "platform/reboot.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace quovex::testing {
struct StateBuilder;
}

namespace quovex::core {

class Monitor;

/** Where the restart after a lasting loss stands. */
enum class RestartState {
    Off, ///< expert mode or the restart is off, or a countdown was dealt with
    Armed, ///< the connection was confirmed online: a lasting loss counts down
    CountingDown, ///< the window shows the countdown
    Cancelled, ///< button B2 (or the window closed): this restart is off
    SwitchedOff, ///< button B3: the restart is switched off for good
    Hidden, ///< button B4: the countdown goes on without the window
    Restarting, ///< button B5 or the countdown ran out: the restart is requested
};

/** What the restart step asks of the restart window and the rest of the
 *  program. Every member may stay empty; that effect is then skipped. */
struct RestartWindowHooks {
    std::function<bool()> exists;
    std::function<void()> show; ///< create the window if needed, show it
    std::function<void()> hide; ///< hide it if it exists
    std::function<void()> destroy; ///< destroy it if it exists
    std::function<void(uint32_t color)> setColor; ///< background, 0x00BBGGRR
    std::function<void(const QString &)> setCountdownText;
};

/** The rest of the program as the restart step sees it. */
struct RestartEnvironment {
    std::function<void()> beepInfo; ///< the window appears
    std::function<void()> beepWarning; ///< a restart is requested
    std::function<void()>
        uncheckOptionsRestart; ///< clear cb_neustart_niv if the options window exists
    /** The diagnostics window's cb_neustart is checked (the window exists). */
    std::function<bool()> restartSwitchOn;
    std::function<void(const QString &)> diagnosticsLine;
    /** With the diagnostics window open, shown instead of restarting. */
    std::function<void(const QString &)> testMessage;
    /** The language text of button B4, followed by the countdown. */
    std::function<QString()> countdownCaption;
};

/** Countdown length "hh:nn:ss" in milliseconds; 0 for a text that is no time. */
int64_t restartDelayMs(const QString &text);

/** Remaining time as minutes and seconds, "nn:ss"; below zero shows "00:00". */
QString countdownText(int64_t ms);

/** The restart after a lasting loss: the step the monitor cycle runs once per
 *  cycle, the window's four buttons and the restart request. Interface thread only. */
class RestartStep {
public:
    RestartStep(Monitor &monitor, platform::Reboot *reboot);

    RestartWindowHooks window;
    RestartEnvironment environment;
    /** Least time between a request the system took but did not carry out and the next. */
    int retryMs = 60000;

    int blinkPhase = 1;
    int64_t msUntilRestart = 0; ///< ms; 0 in a cycle that does not compute it

    /** One run of the restart step, after the cycle has judged the connection:
     *  a connection that stayed online arms the restart (in expert mode with the
     *  restart on). */
    void step(Transition transition);
    /** Buttons B2..B5: set their state and hide the window. B4 and B5 count only
     *  while the connection is still offline; otherwise they cancel this restart
     *  as B2 does. */
    void cancelClicked() { buttonClicked(RestartState::Cancelled); }
    void disableClicked() { buttonClicked(RestartState::SwitchedOff); }
    void countdownClicked() { buttonClicked(RestartState::Hidden); }
    void restartNowClicked() { buttonClicked(RestartState::Restarting); }
    /** The window was closed by other means than its buttons (the window
     *  manager): cancels this restart as B2 does. */
    void windowClosed();
    /** Ends whatever the restart is doing and arms it again: a countdown or a
     *  request that came from results the diagnostics window forced must not
     *  go on once they are no longer forced. */
    void reset();

    /** Warning beep and one restart request; false when a request is still
     *  unanswered or the last answer is younger than `retryMs`. */
    bool requestRestart();
    bool requestPending() const { return *requestPending_; }
    RestartState state() const { return state_; }

private:
    friend struct quovex::testing::StateBuilder;

    void buttonClicked(RestartState state);
    void cancel(const QString &reason);
    bool requestAllowed() const;
    /** Armed in expert mode with the restart on, else off. */
    RestartState armedState() const;
    void computeRemaining();
    void updateCountdownText();

    Monitor &monitor_;
    platform::Reboot *reboot_;
    std::shared_ptr<bool> requestPending_ = std::make_shared<bool>(false);
    std::shared_ptr<uint32_t> answeredAt_ = std::make_shared<uint32_t>(0);
    std::shared_ptr<bool> answered_ = std::make_shared<bool>(false);
    /** The last request was refused (or the user cancelled at the system's
     *  prompt); the next step cancels this restart. */
    std::shared_ptr<bool> refused_ = std::make_shared<bool>(false);
    /** nowMs() when the window was shown: the countdown runs on the monotonic
     *  clock, so time the machine spends suspended does not count. */
    uint32_t countdownStart_ = 0;
    RestartState state_ = RestartState::Off;
    /** The state as the last step left it; a button may change it between two steps. */
    RestartState stateAfterStep_ = RestartState::Off;
};

} // namespace quovex::core
