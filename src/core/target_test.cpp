/*
 * Keeps the state of one ping target test, from the user's request to the end of its status
 * message. A test passes through request(), takeLaunch(), finish(), settle() and release().
 * Launching, settling and releasing do nothing outside the state they expect, so a cycle can call
 * them every time.
 */
#include "core/target_test.h"

#include "diagnostics/trace.h"

namespace quovex::core {

void TargetTest::reset()
{
    // The count of workers in flight is left alone, since a worker already out is still counted
    // down by finish().
    state_ = TargetTestState::Idle;
    testedTarget_.clear();
    resultAddress_.clear();
    resultHostName_.clear();
}

void TargetTest::request(const QString &text, uint32_t now)
{
    statusLineQuietUntil_ = double(now) + 2000;
    testedTarget_ = text;
    state_ = TargetTestState::Requested;
}

bool TargetTest::takeLaunch()
{
    if (state_ != TargetTestState::Requested)
        return false;
    // Leaving Requested makes a second call return false, so one request launches one worker. The
    // increment is paired with the decrement in finish().
    state_ = TargetTestState::Running;
    ++inFlight_;
    return true;
}

bool TargetTest::finish(TargetTestResult r, ForcedResult forced)
{
    // Forced results replace the worker's findings completely. Offline ends as "UNKNOWN-1" and
    // fails; online gets code 0 below and succeeds.
    if (forced != ForcedResult::None) {
        r.address = QStringLiteral("7.7.7.7");
        r.hostName = QStringLiteral("Test-Ping-Server");
        r.failure = TestFailure::None;
        r.status = forced == ForcedResult::Offline ? -1 : 555;
        r.rtt = forced == ForcedResult::Offline ? -1 : 100;
    }
    resultAddress_ = r.address;
    resultHostName_ = r.hostName;
    failure_ = r.failure;
    int code = r.status;
    // A forced online test reports success; its made-up status is no error.
    if (forced == ForcedResult::Online)
        code = 0;
    // No echo was answered in these cases, so the failure decides the code: 11018 becomes
    // "IP_BAD_DESTINATION", 2 becomes "UNKNOWN2".
    if (r.failure == TestFailure::NoAddress)
        code = 11018;
    else if (r.failure == TestFailure::NotSent)
        code = 2;
    resultValue_ = QString::number(r.rtt);
    // Times outside 1 to 5000 are marked: 0 gives "0<>", 5000 stays plain. The mark does not
    // affect success.
    if (r.rtt > 5000 || r.rtt <= 0)
        resultValue_ += QStringLiteral("<>");
    resultStatus_ = echoStatusName(code);
    --inFlight_;
    // Failed unless the status name is empty, no failure is reported and an address is known.
    state_ = TargetTestState::Failed;
    if (resultStatus_.isEmpty() && failure_ == TestFailure::None && !resultAddress_.isEmpty())
        state_ = TargetTestState::Succeeded;
    trace(QStringLiteral("BinFertigPingTest: %1 %2 %3 %4")
              .arg(resultAddress_, resultHostName_, resultValue_, resultStatus_),
          diagnostics::Channel::TargetTestDetail);
    return state_ == TargetTestState::Succeeded;
}

std::optional<QString> TargetTest::settle(uint32_t cycleTime, bool optionsOpen)
{
    if (state_ != TargetTestState::Succeeded && state_ != TargetTestState::Failed)
        return std::nullopt;
    const bool succeeded = state_ == TargetTestState::Succeeded;
    // With the options window closed the outcome is dropped and the test is idle again.
    state_ = TargetTestState::Idle;
    if (!optionsOpen)
        return std::nullopt;
    state_ = TargetTestState::ShowingResult;
    if (succeeded) {
        resultMessage_ = QStringLiteral("OK - ") + testedTarget_ + QStringLiteral(" ");
        if (testedTarget_ != resultAddress_)
            resultMessage_ += QStringLiteral("(") + resultAddress_ + QStringLiteral(")");
        else if (!resultHostName_.isEmpty())
            resultMessage_ += QStringLiteral("(") + resultHostName_ + QStringLiteral(")");
        resultMessageUntil_ = double(cycleTime) + 2000;
    } else {
        resultMessage_ = testedTarget_ + QStringLiteral(": ") + resultStatus_;
        resultMessageUntil_ = double(cycleTime) + 3000;
    }
    return resultMessage_;
}

bool TargetTest::release(uint32_t cycleTime)
{
    // The end time itself still counts as shown: a success settled at 5000 is held at 7000 and
    // released at 7001.
    if (state_ != TargetTestState::ShowingResult || !(cycleTime > resultMessageUntil_))
        return false;
    state_ = TargetTestState::Idle;
    return true;
}

QString TargetTest::echoStatusName(int code)
{
    switch (code) {
    case 0:
        // finish() takes the empty name as success, so a text here would make every test fail.
        return {};
    case 11002:
        return QStringLiteral("IP_DEST_NET_UNREACHABLE");
    case 11003:
        return QStringLiteral("IP_DEST_HOST_UNREACHABLE");
    case 11004:
        return QStringLiteral("IP_DEST_PROT_UNREACHABLE");
    case 11005:
        return QStringLiteral("IP_DEST_PORT_UNREACHABLE");
    case 11006:
        return QStringLiteral("IP_NO_RESOURCES");
    case 11007:
        return QStringLiteral("IP_BAD_OPTION");
    case 11008:
        return QStringLiteral("IP_HARDWARE_ERROR");
    case 11010:
        return QStringLiteral("IP_REQ_TIMED_OUT");
    case 11011:
        return QStringLiteral("IP_BAD_REQ");
    case 11012:
        return QStringLiteral("IP_BAD_ROUTE");
    case 11013:
    case 11014:
        return QStringLiteral("IP_TTL_EXPIRED");
    case 11018:
        return QStringLiteral("IP_BAD_DESTINATION");
    default:
        // The number is kept so that an unlisted status can still be identified, such as
        // "UNKNOWN11009".
        return QStringLiteral("UNKNOWN") + QString::number(code);
    }
}

} // namespace quovex::core
