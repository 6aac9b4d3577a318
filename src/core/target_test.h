#pragma once

#include "core/forced_results.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace quovex::core {

/** Where the test of a target the user typed stands. */
enum class TargetTestState {
    Idle,
    Requested, ///< the next cycle launches it
    Running,
    Succeeded, ///< the next cycle takes the target over
    Failed, ///< the next cycle reports the failure
    ShowingResult, ///< the options window shows the outcome until its time is up
};

/** Why a test failed before any echo could answer. */
enum class TestFailure {
    None,
    NoAddress, ///< the name has no address, or the text is no address
    NotSent, ///< the echo could not be sent
};

/** What the test's worker found. */
struct TargetTestResult {
    int rtt = 0;
    int status = 0; ///< echo status
    TestFailure failure = TestFailure::None;
    QString address, hostName;
};

/** The test of a new ping target: requested by the options window, run on a
 *  worker, its outcome shown in the options window's status line. Interface
 *  thread only. */
class TargetTest {
public:
    /** The first values: nothing tested. */
    void reset();
    /** A test of `text` is requested at `now`; the offline status line stays
     *  quiet for 2 s so that it does not cover the test's own. */
    void request(const QString &text, uint32_t now);
    /** Requested → Running; true when the caller is to launch the worker now. */
    bool takeLaunch();
    /** The worker's result, with the diagnostics window's forced results; true
     *  when the target answered and is to be taken over. */
    bool finish(TargetTestResult result, ForcedResult forced);
    /** Moves a finished test on at `cycleTime`: with the options window open its
     *  outcome is shown, and the text for the status line returned. */
    std::optional<QString> settle(uint32_t cycleTime, bool optionsOpen);
    /** Whether the outcome has been shown long enough at `cycleTime`; the test
     *  is then idle again. */
    bool release(uint32_t cycleTime);
    /** Back to idle, whatever the test was doing (the test button again). */
    void cancel() { state_ = TargetTestState::Idle; }

    TargetTestState state() const { return state_; }
    bool idle() const { return state_ == TargetTestState::Idle; }
    /** Workers of the test still out. */
    int inFlight() const { return inFlight_; }
    QString testedTarget() const { return testedTarget_; }
    QString resultAddress() const { return resultAddress_; }
    QString resultHostName() const { return resultHostName_; }
    QString resultValue() const { return resultValue_; }
    QString resultMessage() const { return resultMessage_; }
    /** The online status line waits until a shown outcome's time is up. */
    bool messageShownAt(uint32_t cycleTime) const { return !(cycleTime > resultMessageUntil_); }
    /** The offline status line waits after a request. */
    bool statusLineQuiet(uint32_t now) const { return !(now > statusLineQuietUntil_); }

    /** The name of an echo status as the status line shows it; empty for success. */
    static QString echoStatusName(int code);

private:
    TargetTestState state_ = TargetTestState::Idle;
    int inFlight_ = 0;
    QString testedTarget_, resultAddress_, resultHostName_;
    QString resultValue_, resultStatus_;
    TestFailure failure_ = TestFailure::None;
    QString resultMessage_;
    double resultMessageUntil_ = 0;
    double statusLineQuietUntil_ = 0;
};

} // namespace quovex::core
