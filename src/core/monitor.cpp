#include "core/monitor.h"

#include "core/restart_step.h"
#include "core/rounding.h"
#include "diagnostics/trace.h"
#include "probes/icmp.h"

namespace quovex::core {

Monitor::Monitor(Services services) : svc_(services), pings_(services.clock, services.workers)
{}

Monitor::~Monitor()
{
    stop();
}

void Monitor::stop()
{
    stopped_ = true;
    pings_.dropPending(); // their answers are no longer taken in
    svc_.workers.shutdown();
    detachRouteTraces(); // a trace still out must not write into a monitor that is going
}

probes::Icmp Monitor::makeIcmp() const
{
    probes::Icmp icmp(svc_.echo, svc_.resolver);
    icmp.message = messageHandler_;
    return icmp;
}

void Monitor::initialize()
{
    int interval = int(roundHalfEven(svc_.clock.measureClockRate())) / 2;
    // A clock that cannot be measured must not give a timer that fires continuously.
    if (interval < 1)
        interval = 1000;
    tickInterval_ = interval;
    baseTickInterval_ = interval;

    connection_.reset(svc_.clock.now());
    pings_.reset();
    discovery_.reset();
    hostInfo_.reset(tickInterval_);
    target_.reset();
    targetTest_.reset();
    menuOpenedAt_.reset();
    hostInfo_.readAtStart(svc_.hostFacts);
    discovery_.fillPages([this](int bound) { return randomNumber(bound, false); });
}

void Monitor::start()
{
    startedAtMs_ = svc_.clock.nowMs();
    pings_.clearSchedule();
    hostInfo_.clearSchedule();
    pinned_ = settings_.windowPinned;
    paused_ = false;
    startUpCycles_ = 1;
}

settings::PersistedState Monitor::persistedState() const
{
    settings::PersistedState state;
    state.pinned = pinned_;
    state.startStamp = startStamp_;
    state.targetList = target_.list();
    state.currentTarget = target_.currentTarget();
    return state;
}

void Monitor::applyPersisted(const settings::PersistedState &state)
{
    target_.applyLoaded(state.targetList, state.currentTarget);
}

void Monitor::saveSettings()
{
    if (saveSettings_)
        saveSettings_();
}

void Monitor::saveLog()
{
    if (saveLog_)
        saveLog_();
}

void Monitor::setTimerInterval(int ms)
{
    if (cycleTimer_)
        cycleTimer_->setInterval(ms);
}

void Monitor::setFastTickInterval(int ms)
{
    if (ms < baseTickInterval_) {
        tickInterval_ = ms;
        setTimerInterval(ms);
    } else {
        tickInterval_ = baseTickInterval_;
    }
}

void Monitor::setStatusTexts(const QString &online, const QString &offline)
{
    onlineText_ = online;
    offlineText_ = offline;
}

void Monitor::tick()
{
    if (stopped_)
        return;
    collectResults();
    cycleTime_ = svc_.clock.nowMs();
    const bool traceTimes
        = diagnostics::TraceRouter::instance().wants(diagnostics::Channel::CycleTime);
    if (traceTimes)
        trace(QStringLiteral("Timer1Timer Start: %1").arg(cycleTime_),
              diagnostics::Channel::CycleTime);

    if (menuOpenedAt_ && platform::elapsedMs(cycleTime_, *menuOpenedAt_) > 1000)
        menuOpenedAt_.reset();
    if (menuOpenedAt_ || paused_) {
        if (menuOpenedAt_ && diagnostics::TraceRouter::instance().wants(diagnostics::Channel::Menu))
            trace(QStringLiteral("Timer1Timer: menu open since %1 ms")
                      .arg(platform::elapsedMs(cycleTime_, *menuOpenedAt_)),
                  diagnostics::Channel::Menu);
        return;
    }

    if (target_.usingDefault() && connection_.onlineCount() > 2 && !routeTrace_.running()
        && !target_.targetFromRouteTrace() && routeTrace_.due(cycleTime_))
        startRouteTrace();

    if (pings_.due(cycleTime_, settings_.pingInterval) || connection_.justWentOffline()
        || connection_.onlineCount() < 3)
        startPing();

    targetTestStep();

    if (connection_.onlineCount() > 3)
        discovery_.takeResult();

    if (discovery_.checkDue(cycleTime_, connection_.onlineCount())) {
        discovery_.markStarted(svc_.clock.nowMs());
        if (diagnostics::TraceRouter::instance().wants(diagnostics::Channel::CyclePublicAddress))
            trace(QStringLiteral("Timer1Timer: public address query started"),
                  diagnostics::Channel::CyclePublicAddress);
        startPublicAddressDiscovery();
    }

    if (hostInfo_.due(cycleTime_, startedAtMs_, connection_.onlineCount(),
                      connection_.offlineCount()))
        startHostQueries();
    witness_.setTargetAnswering(connection_.isOnline() && pings_.newest().rtt >= 0);
    if (witness_.due(cycleTime_))
        startGatewayEcho();

    pings_.takeNewResults();
    const Transition transition = evaluateState();
    pings_.mergeNewResults();

    if (startUpCycles_ < 1) {
        setTimerInterval(tickInterval_);
        inStartUp_ = false;
    } else {
        --startUpCycles_;
    }

    // The log is written in batches: once a result not yet written is 38 places
    // below the newest.
    if (settings_.logging && pings_.lastLogged() < pings_.history()[1962].number)
        saveLog();
    if (restart_)
        restart_->step(transition);
    reportChanges();
    emit notifier_.displayChanged();
    if (forced_.diagnosticsOpen())
        emit notifier_.memoryPanelDue();

    cycleTime_ = svc_.clock.nowMs();
    if (traceTimes)
        trace(QStringLiteral("Timer1Timer End: %1").arg(cycleTime_),
              diagnostics::Channel::CycleTime);
}

void Monitor::collectResults()
{
    svc_.workers.collectHandBacks();
    pings_.collect();
}

Transition Monitor::evaluateState()
{
    const int onlineCountBefore = connection_.onlineCount();
    const Transition transition = connection_.evaluate(pings_.newest(), svc_.clock.now());
    switch (transition) {
    case Transition::StayedOnline:
        if (onlineCountBefore == 3)
            discovery_.connectionBack();
        if (targetTest_.idle() && optionsOpen_ && !targetTest_.messageShownAt(cycleTime_))
            emit notifier_.statusLine(target_.target().isEmpty()
                                          ? onlineText_
                                          : target_.target() + QStringLiteral(" - ") + onlineText_);
        break;
    case Transition::StayedOffline:
        discovery_.connectionLost();
        // A new connection may have a new route: trace again without waiting.
        target_.clearTracedHop();
        routeTrace_.reset();
        if (!targetTest_.statusLineQuiet(svc_.clock.nowMs()) && optionsOpen_)
            emit notifier_.statusLine(target_.target() == QLatin1String("default")
                                          ? offlineText_
                                          : target_.target() + QStringLiteral(" - ")
                                                + offlineText_);
        break;
    case Transition::None:
    case Transition::CameOnline:
    case Transition::WentOffline:
    case Transition::NoChange:
        break;
    }
    if (connection_.isOnline() && !connection_.wasOnline())
        emit notifier_.connectionChanged(true);
    else if (connection_.isOffline() && !connection_.wasOffline())
        emit notifier_.connectionChanged(false);
    return transition;
}

void Monitor::reportChanges()
{
    const QString target = target_.target().isEmpty() ? target_.pingAddress() : target_.target();
    if (target != reportedTarget_) {
        emit notifier_.targetChanged(reportedTarget_, target);
        reportedTarget_ = target;
    }
    // The diagnostics window's made-up addresses are no change of the line.
    if (forced_.current() != ForcedResult::None)
        return;
    if (discovery_.hasAddress() && discovery_.address() != reportedPublicAddress_) {
        emit notifier_.publicAddressChanged(reportedPublicAddress_, discovery_.address());
        reportedPublicAddress_ = discovery_.address();
    }
    // The gateway reported is the witness's: the IPv4 gateway, or without one
    // the IPv6 router; the witness passes over the placeholders for "none".
    witness_.noteGateway(hostInfo_.gatewayAddress());
    witness_.noteGateway(hostInfo_.gatewayAddressV6());
    const QString gateway = witness_.gateway();
    if (!gateway.isEmpty() && gateway != reportedGateway_) {
        emit notifier_.gatewayChanged(reportedGateway_, gateway);
        reportedGateway_ = gateway;
    }
}

void Monitor::startPing()
{
    traceProcedure("Ping_Thread");
    pings_.launch(target_.nextRequest(), makeIcmp(), settings_.pingBeep,
                  [this](PingResult result, uint32_t changeCount) {
                      onPingFinished(std::move(result), target_.isCurrent(changeCount));
                  });
}

void Monitor::onPingFinished(PingResult result, bool targetCurrent)
{
    pings_.finished();
    if (settings_.pingBeep)
        emit notifier_.beepRequested();
    switch (forced_.current()) {
    case ForcedResult::Online:
        result.rtt = 10 + randomNumber(89, false);
        result.status = 555;
        result.ip = QStringLiteral("7.7.7.7");
        result.forced = ForcedResult::Online;
        trace(QStringLiteral("BinFertigPing: forced online"), diagnostics::Channel::ForceOnline);
        break;
    case ForcedResult::Offline:
        result.rtt = -1;
        result.status = -1;
        result.ip = QStringLiteral("0.0.0.0");
        result.forced = ForcedResult::Offline;
        trace(QStringLiteral("BinFertigPing: forced offline"), diagnostics::Channel::ForceOnline);
        break;
    case ForcedResult::None:
        break;
    }
    const QString ip = result.ip, hostName = result.hostName;
    try {
        PingResult entry = result;
        entry.publicAddress = discovery_.address();
        if (ip == target_.defaultAddress()) {
            entry.ip = QStringLiteral("default");
            entry.hostName.clear();
        }
        pings_.deliver(entry);
        target_.noteResult(ip, hostName, targetCurrent);
    } catch (...) {
        trace(QStringLiteral("Error:TPingThread.SyncBinFertig;"), diagnostics::Channel::None);
    }
    emit notifier_.pingRecorded(result);
    if (diagnostics::TraceRouter::instance().wants(diagnostics::Channel::PingDetail))
        trace(QStringLiteral("BinFertigPing nr %1 rtt %2 status %3 ip %4 ws %5")
                  .arg(result.number)
                  .arg(result.rtt)
                  .arg(result.status)
                  .arg(ip, hostName),
              diagnostics::Channel::PingDetail);
}

void Monitor::testTarget(const QString &input)
{
    QString text = input.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("default");
    if (target_.isDefaultText(text)) {
        target_.useDefault();
        return;
    }
    target_.setCurrentTarget(text);
    targetTest_.request(text, svc_.clock.nowMs());
}

void Monitor::targetTestStep()
{
    if (targetTest_.takeLaunch())
        startTargetTest();
    if (targetTest_.state() == TargetTestState::Succeeded)
        target_.adopt(targetTest_.testedTarget(), targetTest_.resultAddress(),
                      targetTest_.resultHostName());
    if (const auto line = targetTest_.settle(cycleTime_, optionsOpen_))
        emit notifier_.statusLine(*line);
    if (targetTest_.release(cycleTime_)) {
        if (optionsOpen_)
            emit notifier_.targetTestReleased();
        saveSettings();
    }
}

void Monitor::startTargetTest()
{
    const QString tested = targetTest_.testedTarget();
    trace(QStringLiteral("PingTest_Thread: %1").arg(tested), diagnostics::Channel::TargetTest);
    probes::Icmp icmp = makeIcmp();
    svc_.workers.start([this, tested, icmp]() -> platform::Workers::HandBack {
        TargetTestResult result;
        try {
            // A name is echoed as a name, so that its other family is tried
            // when the first one has no route; the address echoed is kept.
            const bool literal = probes::isAddressLiteral(tested);
            if (literal) {
                result.address = probes::canonicalAddress(tested);
                result.hostName = icmp.nameByAddress(tested);
            } else {
                result.hostName = tested;
            }
            QString echoed;
            const bool replied = icmp.pingStatusRtt(literal ? result.address : tested,
                                                    result.status, result.rtt, &echoed);
            if (!literal)
                result.address = echoed;
            // An echo that timed out was sent and not answered: it is named by
            // its status like any failed echo.
            if (result.address == QLatin1String("0"))
                result.failure = TestFailure::NoAddress;
            else if (!replied && result.status != platform::echo_status::ReqTimedOut)
                result.failure = TestFailure::NotSent;
        } catch (...) {
            trace(QStringLiteral("+++++PingTest:TPingTestThread.Execute exception"),
                  diagnostics::Channel::TargetTest);
            return {};
        }
        return [this, result] { onTargetTestFinished(result); };
    });
}

void Monitor::onTargetTestFinished(const TargetTestResult &result)
{
    if (targetTest_.finish(result, forced_.current()))
        target_.leaveDefault();
}

} // namespace quovex::core
