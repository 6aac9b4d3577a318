#include "core/monitor.h"

#include "core/rounding.h"
#include "diagnostics/trace.h"
#include "probes/icmp.h"

namespace quovex::core {

namespace {

/** Elapsed time since `earlier` compared with an interval that may be negative
 *  (a negative interval counts as passed). */
bool elapsedMoreThan(uint32_t now, uint32_t earlier, int64_t interval)
{
    return int64_t(platform::elapsedMs(now, earlier)) > interval;
}

/** The same for readings kept as floating-point numbers. */
bool elapsedMoreThan(uint32_t now, double earlier, int64_t interval)
{
    return elapsedMoreThan(now, uint32_t(int64_t(earlier)), interval);
}

/** What one ping worker carries: its input captured at launch and its result. */
struct PingJob {
    int rtt = 0;
    int number = 0;
    QString ip, target, hostName, time, remark;
    int status = -500;
    bool isDefault = false;
    bool fromRouteTrace = false;
    uint32_t targetChangeCount = 0; ///< targetChangeCount at launch
    /** The name of the address is not asked for, even when this ping is due to. */
    bool skipNameLookup = false;

    /** True when Execute() looks up the address of a name before the echo. */
    bool needsForwardLookup() const
    {
        if (isDefault || fromRouteTrace || target.isEmpty())
            return !probes::isDottedIpv4(ip);
        return !probes::isDottedIpv4(ip) && !probes::isDottedIpv4(target);
    }
    /** True when Execute() asks for the name of the address after the echo:
     *  every fifth ping while the target has no name. */
    bool needsReverseLookup() const
    {
        if (isDefault || fromRouteTrace || target.isEmpty() || skipNameLookup || number % 5 != 0)
            return false;
        if (probes::isDottedIpv4(ip))
            return ip == hostName || hostName.isEmpty();
        return probes::isDottedIpv4(target);
    }
    /** True when Execute() would only ping `ip`: no lookup of a name before
     *  or after. */
    bool echoOnly() const
    {
        if (isDefault || fromRouteTrace || target.isEmpty())
            return true;
        return probes::isDottedIpv4(ip) && !needsReverseLookup();
    }

    void run(const probes::Icmp &icmp)
    {
        rtt = 0;
        status = -500;
        if (isDefault || fromRouteTrace || target.isEmpty()) {
            rtt = icmp.ping(ip, status);
        } else if (probes::isDottedIpv4(ip)) {
            const bool lookUpName = needsReverseLookup();
            rtt = icmp.ping(ip, status);
            if (lookUpName)
                hostName = icmp.nameByAddress(ip);
        } else if (probes::isDottedIpv4(target)) {
            const bool lookUpName = needsReverseLookup();
            ip = target;
            rtt = icmp.ping(ip, status);
            if (lookUpName)
                hostName = icmp.nameByAddress(ip);
        } else {
            hostName = target;
            ip = icmp.addressByName(target);
            rtt = icmp.ping(ip, status);
        }
    }
};

} // namespace

Monitor::Monitor(Services services) : svc(services)
{}

Monitor::~Monitor()
{
    stop();
}

void Monitor::stop()
{
    stopped_ = true;
    pendingEchoes_.clear(); // their answers are no longer taken in
    svc.workers.shutdown();
    detachRouteTraces(); // a trace still out must not write into a monitor that is going
}

QString Monitor::timeText(const QDateTime &dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

probes::Icmp Monitor::makeIcmp() const
{
    probes::Icmp icmp(svc.echo, svc.resolver);
    icmp.message = hooks.message;
    return icmp;
}

void Monitor::initialize()
{
    int interval = int(roundHalfEven(svc.clock.measureClockRate())) / 2;
    // A clock that cannot be measured must not give a timer that fires continuously.
    if (interval < 1)
        interval = 1000;
    tickInterval = interval;
    baseTickInterval = interval;
    errorMarker.clear();

    isOnline = isOffline = false;
    offlineSince = svc.clock.now();
    onlineCount = offlineCount = 0;
    restartState = 0;
    probesInFlight = 0;
    discoveryWaitCycles = 0;

    localAddress = QStringLiteral("127.0.0.1");
    localAddressV6 = QStringLiteral("0000:0000:0000:0000:0000:0000:0000:1");
    gatewayAddress = QStringLiteral("127.0.0.0");
    gatewayAddressV6 = QStringLiteral("ff01::1");
    publicAddress = QStringLiteral("0.0.0.0");
    publicAddressV6 = QStringLiteral("0000:0000:0000:0000:0000:0000:0000:0000");
    displayedAddress = QStringLiteral("0.0.0.0");

    lastDiscoveryAt = 0;
    discoveryInterval = 3600000;
    publicAddressValid = true;
    discoveryRunning = false;

    hostQueryInterval = 2 * tickInterval;

    defaultAddress = QStringLiteral("8.8.8.8");
    defaultHostName = QStringLiteral("default");
    defaultTarget.clear();
    {
        auto t = routeTraceState.lock();
        t->pingAddress.clear();
        t->pingHostName.clear();
    }
    target.clear();
    currentTarget = QStringLiteral("default");
    pingNumber = 0;

    targetTestState = 0;
    testedTarget.clear();
    resultAddress.clear();
    resultHostName.clear();

    menuOpenedAt = 0;
    readHostFacts();
    wasOnline = false;
    fillAddressPages();
}

void Monitor::start()
{
    startedAtMs = svc.clock.nowMs();
    lastPingAt = 0;
    lastHostQueryAt = 0;
    pinned = cfg.windowPinned;
    paused = false;
    startUpCycles = 1;
}

void Monitor::applyLoadedPingTarget()
{
    for (int slot = 1; slot <= 100; ++slot)
        if (targetList[size_t(slot)] == defaultHostName)
            targetList[size_t(slot)].clear();
    targetList[100] = defaultHostName;
    if (currentTarget.isEmpty())
        currentTarget = QStringLiteral("default");
    if (currentTarget != defaultAddress && currentTarget != defaultHostName) {
        target = currentTarget;
        usingDefault = false;
    } else {
        auto t = routeTraceState.lock();
        t->pingAddress = defaultAddress;
        t->pingHostName = defaultHostName;
        target = defaultTarget;
        usingDefault = true;
    }
}

void Monitor::tick()
{
    if (stopped_)
        return;
    collectResults();
    cycleTime = svc.clock.nowMs();
    const bool traceTimes
        = diagnostics::TraceRouter::instance().wants(diagnostics::Channel::CycleTime);
    if (traceTimes)
        trace(QStringLiteral("Timer1Timer Start: %1").arg(cycleTime),
              diagnostics::Channel::CycleTime);

    if (menuOpenedAt != 0 && platform::elapsedMs(cycleTime, menuOpenedAt) > 1000)
        menuOpenedAt = 0;
    if (menuOpenedAt != 0 || paused) {
        if (menuOpenedAt != 0
            && diagnostics::TraceRouter::instance().wants(diagnostics::Channel::Menu))
            trace(QStringLiteral("Timer1Timer: menu open since %1 ms")
                      .arg(platform::elapsedMs(cycleTime, menuOpenedAt)),
                  diagnostics::Channel::Menu);
        return;
    }

    if (usingDefault && onlineCount > 2 && !traceRunning && routeTraceDue())
        startRouteTrace();

    if (elapsedMoreThan(cycleTime, lastPingAt, cfg.pingInterval) || (isOffline && !wasOffline)
        || onlineCount < 3)
        startPing();

    targetTestStep();

    if (onlineCount > 3)
        takePublicAddress();

    discoveryDue = false;
    if (discoveryRunning) {
        if (discoveryWaitCycles > 60) {
            discoveryRunning = false;
            discoveryWaitCycles = 0;
        } else {
            ++discoveryWaitCycles;
        }
    }
    // After invalid results in a row the retry waits (see notePublicAddressResult).
    const bool retry = !publicAddressValid
                       && (failedDiscoveries <= 1 || int32_t(cycleTime - nextDiscoveryAt) >= 0);
    if (onlineCount > 2 && !discoveryRunning)
        discoveryDue = retry || elapsedMoreThan(cycleTime, lastDiscoveryAt, discoveryInterval);
    if (discoveryDue) {
        lastDiscoveryAt = svc.clock.nowMs();
        discoveryRunning = true;
        if (diagnostics::TraceRouter::instance().wants(diagnostics::Channel::CyclePublicAddress))
            trace(QStringLiteral("Timer1Timer: public address query started"),
                  diagnostics::Channel::CyclePublicAddress);
        startPublicAddressDiscovery();
    }

    if ((lastHostQueryAt == 0 && elapsedMoreThan(cycleTime, startedAtMs, 1000))
        || elapsedMoreThan(cycleTime, lastHostQueryAt, hostQueryInterval) || onlineCount == 1
        || offlineCount == 1)
        startHostQueries();

    {
        auto locked = pingInbox.lock();
        newResults = locked->inbox;
        locked->inbox = PingBuffer{};
    }

    evaluateState();

    if (diagnostics::TraceRouter::instance().wants(diagnostics::Channel::MergeIntoHistory))
        for (const PingResult &p : newResults)
            if (p.number != 0)
                trace(QStringLiteral("Einordnung: nr %1 rtt %2").arg(p.number).arg(p.rtt),
                      diagnostics::Channel::MergeIntoHistory);
    mergeIntoHistory(newResults, history);

    if (startUpCycles < 1) {
        if (hooks.setTimerInterval)
            hooks.setTimerInterval(tickInterval);
        inStartUp = false;
    } else {
        --startUpCycles;
    }

    if (cfg.logging && lastLoggedNumber < history[1962].number && hooks.saveLog)
        hooks.saveLog();
    if (hooks.restartStep)
        hooks.restartStep();
    if (hooks.updateDisplay)
        hooks.updateDisplay();
    if (diagnosticsOpen && hooks.updateMemoryPanel)
        hooks.updateMemoryPanel();

    cycleTime = svc.clock.nowMs();
    if (traceTimes)
        trace(QStringLiteral("Timer1Timer End: %1").arg(cycleTime),
              diagnostics::Channel::CycleTime);
}

void Monitor::collectResults()
{
    svc.workers.collectHandBacks();
    std::erase_if(pendingEchoes_, [](const std::function<bool()> &isDone) { return isDone(); });
}

void Monitor::startPing()
{
    traceProcedure("Ping_Thread");
    auto job = std::make_shared<PingJob>();
    {
        auto t = routeTraceState.lock();
        if (usingDefault && !t->targetFromRouteTrace) {
            t->pingAddress = defaultAddress;
            t->pingHostName = defaultHostName;
            target = defaultTarget;
        }
        job->ip = t->pingAddress;
        job->target = target;
        job->hostName = t->pingHostName;
        job->isDefault = usingDefault;
        job->fromRouteTrace = t->targetFromRouteTrace;
        job->targetChangeCount = t->targetChangeCount;
    }
    // One ping at a time may wait for a name server: while it hangs, pings that
    // need a name to be sent at all would only pile up behind it. They are not
    // started and take no number; a ping that would only ask for the name of
    // its address goes without.
    if (lookupPending) {
        if (job->needsForwardLookup()) {
            trace(
                QStringLiteral("Ping_Thread: the previous ping is still looking up %1, no ping now")
                    .arg(job->target),
                diagnostics::Channel::Ping);
            return;
        }
        job->skipNameLookup = true;
    }

    lastPingAt = svc.clock.nowMs();
    ++pingNumber;
    if (pingNumber > kMaxPingNumber) {
        for (PingResult &p : history)
            p.number = 0;
        lastLoggedNumber = 0;
        pingNumber = 1;
    }
    ++probesInFlight;
    job->number = pingNumber;
    if (diagnostics::TraceRouter::instance().wants(diagnostics::Channel::CycleTargetChange))
        trace(QStringLiteral("Ping target: %1 %2 %3").arg(job->ip, job->hostName, job->target),
              diagnostics::Channel::CycleTargetChange);
    trace(QStringLiteral("Ping_Thread nr %1 -> %2").arg(job->number).arg(job->ip),
          diagnostics::Channel::Ping);

    platform::Clock *clock = &svc.clock;
    probes::Icmp icmp = makeIcmp();
    const auto deliver = [this](const PingJob &finished) {
        const bool targetCurrent
            = finished.targetChangeCount == routeTraceState.lock()->targetChangeCount;
        onPingFinished(finished.rtt, finished.number, finished.remark, finished.time,
                       finished.hostName, finished.ip, finished.status, targetCurrent);
    };

    // An echo to an address that needs no lookup is sent from here; the next
    // cycles look for its answer. No thread waits for it, and without the beep
    // nothing would read its result earlier anyway.
    if (!cfg.pingBeep && job->echoOnly())
        if (auto sent = icmp.sendPing(job->ip)) {
            job->time = timeText(clock->now());
            pendingEchoes_.push_back(
                [job, deliver, ping = std::make_shared<probes::PendingPing>(std::move(*sent))] {
                    const auto rtt = ping->poll(job->status);
                    if (!rtt)
                        return false;
                    job->rtt = *rtt;
                    deliver(*job);
                    return true;
                });
            return;
        }

    // The worker sees only its own copy of the target and the services, never the monitor.
    // The result goes into the inbox that the next cycle reads, so it need not
    // wake the interface thread by itself, unless it is to beep at once.
    const bool looksUp = job->needsForwardLookup() || job->needsReverseLookup();
    if (looksUp)
        lookupPending = true;
    // Handed back however the worker ended.
    const auto lookupDone = [this, looksUp] {
        if (looksUp)
            lookupPending = false;
    };
    platform::Workers::Work work
        = [job, clock, icmp, deliver, lookupDone]() -> platform::Workers::HandBack {
        try {
            job->time = timeText(clock->now());
            job->run(icmp);
        } catch (...) {
            trace(QStringLiteral("+++++TPingThread.Execute exception"), diagnostics::Channel::None);
            return lookupDone;
        }
        return [job, deliver, lookupDone] {
            lookupDone();
            deliver(*job);
        };
    };
    if (cfg.pingBeep)
        svc.workers.start(std::move(work));
    else
        svc.workers.startForTick(std::move(work));
}

void Monitor::onPingFinished(int rtt, int number, const QString &remarkIn, const QString &time,
                             const QString &hostNameIn, const QString &ipIn, int status,
                             bool targetCurrent)
{
    --probesInFlight;
    if (cfg.pingBeep && hooks.beep)
        hooks.beep();
    QString remark = remarkIn, hostName = hostNameIn, ip = ipIn;
    switch (forcedResult()) {
    case ForcedResult::Online:
        rtt = 10 + randomNumber(89, false);
        status = 555;
        ip = QStringLiteral("7.7.7.7");
        remark = QStringLiteral("online Test");
        trace(QStringLiteral("BinFertigPing: forced online"), diagnostics::Channel::ForceOnline);
        break;
    case ForcedResult::Offline:
        rtt = -1;
        status = -1;
        ip = QStringLiteral("0.0.0.0");
        remark = QStringLiteral("offline Test");
        trace(QStringLiteral("BinFertigPing: forced offline"), diagnostics::Channel::ForceOnline);
        break;
    case ForcedResult::None:
        break;
    }
    try {
        {
            auto locked = pingInbox.lock();
            PingBuffer &inbox = locked->inbox;
            std::move(inbox.begin() + 1, inbox.end(), inbox.begin());
            PingResult &entry = inbox[kInboxSize - 1];
            entry.rtt = rtt;
            entry.number = number;
            entry.ip = ip;
            entry.hostName = hostName;
            entry.time = time;
            entry.remark = remark;
            entry.status = QString::number(status);
            entry.publicAddress = publicAddress;
            if (ip == defaultAddress) {
                entry.ip = QStringLiteral("default");
                entry.hostName.clear();
            }
        }
        if (!usingDefault && targetCurrent) {
            displayedAddress = ip;
            auto t = routeTraceState.lock();
            t->pingAddress = ip;
            t->pingHostName = hostName;
        }
    } catch (...) {
        trace(QStringLiteral("Error:TPingThread.SyncBinFertig;"), diagnostics::Channel::None);
    }
    if (diagnostics::TraceRouter::instance().wants(diagnostics::Channel::PingDetail))
        trace(QStringLiteral("BinFertigPing nr %1 rtt %2 status %3 ip %4 ws %5")
                  .arg(number)
                  .arg(rtt)
                  .arg(status)
                  .arg(ip, hostName),
              diagnostics::Channel::PingDetail);
}

void Monitor::evaluateState()
{
    wasOnline = isOnline;
    wasOffline = isOffline;
    const PingResult &newest = newResults[kInboxSize - 1];
    if (newest.number <= 1)
        return;

    const int r = newest.rtt;
    // An answered echo is online however fast it came back; rtt 0 means "under 1 ms".
    const bool answered = r == 0 && newest.status == QLatin1String("0");
    if ((r > 0 && r < 5000) || answered) {
        isOnline = true;
        isOffline = false;
    } else if (r <= 0) {
        onlineCount = 0;
        isOffline = true;
        isOnline = false;
    }

    if (isOnline && !wasOnline) {
        onlineSince = svc.clock.now();
    } else if (isOnline && wasOnline) {
        if (cfg.expertMode && cfg.restartEnabled)
            restartState = 1;
        offlineCount = 0;
        if (onlineCount == 3) {
            publicAddressValid = false;
            // Emptied too, or the next cycle's take-over would bring back the
            // address from before a loss as valid and no new query would start.
            publicAddressCell.lock()->result.clear();
            // A new connection may reach pages the old one did not: ask at once.
            failedDiscoveries = 0;
        }
        if (onlineCount < 99)
            ++onlineCount;
        if (targetTestState == 0 && optionsOpen && cycleTime > resultMessageUntil
            && hooks.showStatusLine)
            hooks.showStatusLine(target.isEmpty()
                                     ? currentlyOnlineText
                                     : target + QStringLiteral(" - ") + currentlyOnlineText);
    } else if (!isOnline && wasOnline) {
        offlineSince = svc.clock.now();
    } else if (isOffline && wasOffline) {
        if (offlineCount < 99)
            ++offlineCount;
        onlineCount = 0;
        publicAddress = QStringLiteral("0.0.0.0");
        {
            // A new connection may have a new route: trace again without waiting.
            auto t = routeTraceState.lock();
            t->targetFromRouteTrace = false;
            t->failedTraces = 0;
        }
        if (svc.clock.nowMs() > statusLineQuietUntil && optionsOpen && hooks.showStatusLine)
            hooks.showStatusLine(target == QLatin1String("default")
                                     ? currentlyOfflineText
                                     : target + QStringLiteral(" - ") + currentlyOfflineText);
    }
}

QString Monitor::echoStatusName(int code)
{
    switch (code) {
    case 0:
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
        return QStringLiteral("UNKNOWN") + QString::number(code);
    }
}

void Monitor::testTarget(const QString &input)
{
    QString text = input.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("default");
    if (text == defaultAddress || text == defaultHostName) {
        usingDefault = true;
        auto t = routeTraceState.lock();
        t->targetFromRouteTrace = false;
        ++t->targetChangeCount;
        return;
    }
    currentTarget = text;
    statusLineQuietUntil = double(svc.clock.nowMs()) + 2000;
    testedTarget = text;
    targetTestState = 1;
}

void Monitor::targetTestStep()
{
    if (targetTestState == 1) {
        targetTestState = 2;
        startTargetTest();
    }
    if (targetTestState == 3) {
        {
            auto t = routeTraceState.lock();
            t->pingAddress = resultAddress;
            t->pingHostName = resultHostName;
            usingDefault = false;
            ++t->targetChangeCount;
        }
        target = testedTarget;
        targetTestState = 0;
        if (optionsOpen) {
            targetTestState = 5;
            resultMessage = QStringLiteral("OK - ") + testedTarget + QStringLiteral(" ");
            if (testedTarget != resultAddress)
                resultMessage += QStringLiteral("(") + resultAddress + QStringLiteral(")");
            else if (!resultHostName.isEmpty())
                resultMessage += QStringLiteral("(") + resultHostName + QStringLiteral(")");
            resultMessageUntil = double(cycleTime) + 2000;
            if (hooks.showStatusLine)
                hooks.showStatusLine(resultMessage);
        }
        return; // state 5 waits for its deadline
    }
    if (targetTestState == 4) {
        targetTestState = 0;
        if (optionsOpen) {
            targetTestState = 5;
            resultMessage = testedTarget + QStringLiteral(": ") + resultStatus;
            resultMessageUntil = double(cycleTime) + 3000;
            if (hooks.showStatusLine)
                hooks.showStatusLine(resultMessage);
        }
        return;
    }
    if (targetTestState == 5 && cycleTime > resultMessageUntil) {
        targetTestState = 0;
        if (optionsOpen && hooks.enableTargetTestButton)
            hooks.enableTargetTestButton();
        if (hooks.saveSettings)
            hooks.saveSettings();
    }
}

void Monitor::startTargetTest()
{
    ++probesInFlight;
    const QString tested = testedTarget;
    trace(QStringLiteral("PingTest_Thread: %1").arg(tested), diagnostics::Channel::TargetTest);
    probes::Icmp icmp = makeIcmp();
    svc.workers.start([this, tested, icmp]() -> platform::Workers::HandBack {
        QString ip, hostName, error;
        int rtt = 0, status = 0;
        try {
            if (probes::isDottedIpv4(tested)) {
                ip = tested;
                hostName = icmp.nameByAddress(tested);
            } else {
                hostName = tested;
                ip = icmp.addressByName(tested);
            }
            // An echo that timed out was sent and not answered: it is named by
            // its status like any failed echo. "Fehler" is kept for one that
            // could not be sent at all.
            if (ip == QLatin1String("0"))
                error = QStringLiteral("keine oder falsche IP-Adresse");
            else if (!icmp.pingStatusRtt(ip, status, rtt)
                     && status != platform::echo_status::ReqTimedOut)
                error = QStringLiteral("Fehler");
        } catch (...) {
            trace(QStringLiteral("+++++PingTest:TPingTestThread.Execute exception"),
                  diagnostics::Channel::TargetTest);
            return {};
        }
        return [this, rtt, status, error, ip, hostName] {
            onTargetTestFinished(rtt, status, error, ip, hostName);
        };
    });
}

void Monitor::onTargetTestFinished(int rtt, int status, const QString &errorIn, const QString &ipIn,
                                   const QString &hostNameIn)
{
    QString error = errorIn, ip = ipIn, hostName = hostNameIn;
    if (const ForcedResult forced = forcedResult(); forced != ForcedResult::None) {
        ip = QStringLiteral("7.7.7.7");
        hostName = QStringLiteral("Test-Ping-Server");
        error.clear();
        status = forced == ForcedResult::Offline ? -1 : 555;
        rtt = forced == ForcedResult::Offline ? -1 : 100;
    }
    resultAddress = ip;
    resultHostName = hostName;
    resultError = error;
    int code = status;
    // A forced online test reports success; its made-up status is no error.
    if (diagnosticsOpen && forceOnline && !forceOffline)
        code = 0;
    if (error == QLatin1String("keine oder falsche IP-Adresse"))
        code = 11018;
    else if (error == QLatin1String("Fehler"))
        code = 2;
    resultValue = QString::number(rtt);
    if (rtt > 5000 || rtt <= 0)
        resultValue += QStringLiteral("<>");
    resultStatus = echoStatusName(code);
    --probesInFlight;
    targetTestState = 4;
    if (resultStatus.isEmpty() && resultError.isEmpty() && !resultAddress.isEmpty()) {
        targetTestState = 3;
        usingDefault = false;
    }
    trace(QStringLiteral("BinFertigPingTest: %1 %2 %3 %4")
              .arg(resultAddress, resultHostName, resultValue, resultStatus),
          diagnostics::Channel::TargetTestDetail);
}

} // namespace quovex::core
