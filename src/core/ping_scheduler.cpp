#include "core/ping_scheduler.h"

#include "core/elapsed.h"
#include "diagnostics/trace.h"
#include "platform/workers.h"

#include <memory>

namespace quovex::core {

namespace {

/** What one ping worker carries: its input captured at launch and its result. */
struct PingJob {
    int rtt = 0;
    int32_t rttUs = -1;
    int number = 0;
    QString ip, target, hostName, time;
    qint64 sentAtMs = 0;
    int status = kNotSent;
    bool isDefault = false;
    bool fromRouteTrace = false;
    uint32_t changeCount = 0;
    /** The name of the address is not asked for, even when this ping is due to. */
    bool skipNameLookup = false;

    /** True when run() looks up the address of a name before the echo. */
    bool needsForwardLookup() const
    {
        if (isDefault || fromRouteTrace || target.isEmpty())
            return !probes::isAddressLiteral(ip);
        return !probes::isAddressLiteral(ip) && !probes::isAddressLiteral(target);
    }
    /** True when run() asks for the name of the address after the echo:
     *  every fifth ping while the target has no name. */
    bool needsReverseLookup() const
    {
        if (isDefault || fromRouteTrace || target.isEmpty() || skipNameLookup || number % 5 != 0)
            return false;
        if (probes::isAddressLiteral(ip))
            return ip == hostName || hostName.isEmpty();
        return probes::isAddressLiteral(target);
    }
    /** True when the target is a name the user gave: its address may stop
     *  working when its family loses its route, and the name is then looked up
     *  again. */
    bool targetIsName() const
    {
        return !isDefault && !fromRouteTrace && !target.isEmpty()
               && !probes::isAddressLiteral(target);
    }
    /** True when run() would only ping `ip`: no lookup of a name before or
     *  after, and no second try under the name. */
    bool echoOnly() const
    {
        if (isDefault || fromRouteTrace || target.isEmpty())
            return true;
        return probes::isAddressLiteral(ip) && !needsReverseLookup() && !targetIsName();
    }

    /** The time the echo goes out. */
    void stamp(const QDateTime &at)
    {
        time = timeText(at);
        sentAtMs = at.toMSecsSinceEpoch();
    }

    void run(const probes::Icmp &icmp)
    {
        rtt = 0;
        status = kNotSent;
        if (isDefault || fromRouteTrace || target.isEmpty()) {
            rtt = icmp.ping(ip, status, &rttUs);
        } else if (probes::isAddressLiteral(ip)) {
            const bool lookUpName = needsReverseLookup();
            rtt = icmp.ping(ip, status, &rttUs);
            // The name's address has lost its route (its family went away, as
            // when a dual-stack line drops IPv4): the name may have an address
            // of the other family.
            if (rtt < 0 && targetIsName() && probes::meansNoRoute(status))
                rtt = icmp.ping(target, status, &rttUs, &ip);
            if (lookUpName)
                hostName = icmp.nameByAddress(ip);
        } else if (probes::isAddressLiteral(target)) {
            const bool lookUpName = needsReverseLookup();
            ip = probes::canonicalAddress(target);
            rtt = icmp.ping(ip, status, &rttUs);
            if (lookUpName)
                hostName = icmp.nameByAddress(ip);
        } else {
            hostName = target;
            rtt = icmp.ping(target, status, &rttUs, &ip);
        }
    }

    PingResult result() const
    {
        PingResult r;
        r.rtt = rtt;
        r.number = number;
        r.ip = ip;
        r.hostName = hostName;
        r.time = time;
        r.status = status;
        r.rttUs = rttUs;
        r.sentAtMs = sentAtMs;
        return r;
    }
};

} // namespace

QString timeText(const QDateTime &dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

PingScheduler::PingScheduler(platform::Clock &clock, platform::Workers &workers)
    : clock_(clock), workers_(workers)
{}

void PingScheduler::reset()
{
    inFlight_ = 0;
    pingNumber_ = 0;
}

bool PingScheduler::due(uint32_t now, int intervalMs) const
{
    return elapsedMoreThan(now, lastPingAt_, intervalMs);
}

void PingScheduler::launch(const PingRequest &request, const probes::Icmp &icmp, bool beep,
                           Delivery delivery)
{
    auto job = std::make_shared<PingJob>();
    job->ip = request.address;
    job->target = request.target;
    job->hostName = request.hostName;
    job->isDefault = request.isDefault;
    job->fromRouteTrace = request.fromRouteTrace;
    job->changeCount = request.changeCount;
    // One ping at a time may wait for a name server: while it hangs, pings that
    // need a name to be sent at all would only pile up behind it. They are not
    // started and take no number; a ping that would only ask for the name of
    // its address goes without.
    if (lookupPending_) {
        if (job->needsForwardLookup()) {
            trace(
                QStringLiteral("Ping_Thread: the previous ping is still looking up %1, no ping now")
                    .arg(job->target),
                diagnostics::Channel::Ping);
            return;
        }
        job->skipNameLookup = true;
    }

    lastPingAt_ = clock_.nowMs();
    ++pingNumber_;
    if (pingNumber_ > kMaxPingNumber) {
        for (PingResult &p : history_)
            p.number = 0;
        lastLoggedNumber_ = 0;
        pingNumber_ = 1;
    }
    ++inFlight_;
    job->number = pingNumber_;
    if (diagnostics::TraceRouter::instance().wants(diagnostics::Channel::CycleTargetChange))
        trace(QStringLiteral("Ping target: %1 %2 %3").arg(job->ip, job->hostName, job->target),
              diagnostics::Channel::CycleTargetChange);
    trace(QStringLiteral("Ping_Thread nr %1 -> %2").arg(job->number).arg(job->ip),
          diagnostics::Channel::Ping);

    platform::Clock *clock = &clock_;
    const auto deliver = [delivery = std::move(delivery)](const PingJob &done) {
        delivery(done.result(), done.changeCount);
    };

    // An echo to an address that needs no lookup is sent from here; the next
    // cycles look for its answer. No thread waits for it, and without the beep
    // nothing would read its result earlier anyway.
    if (!beep && job->echoOnly())
        if (auto sent = icmp.sendPing(job->ip)) {
            job->stamp(clock->now());
            pendingEchoes_.push_back(
                [job, deliver, ping = std::make_shared<probes::PendingPing>(std::move(*sent))] {
                    const auto rtt = ping->poll(job->status, &job->rttUs);
                    if (!rtt)
                        return false;
                    job->rtt = *rtt;
                    deliver(*job);
                    return true;
                });
            return;
        }

    // The worker sees only its own copy of the target and the services, never the
    // monitor. The result goes into the inbox that the next cycle reads, so it
    // need not wake the interface thread by itself, unless it is to beep at once.
    const bool looksUp = job->needsForwardLookup() || job->needsReverseLookup();
    if (looksUp)
        lookupPending_ = true;
    // Handed back however the worker ended.
    const auto lookupDone = [this, looksUp] {
        if (looksUp)
            lookupPending_ = false;
    };
    platform::Workers::Work work
        = [job, clock, icmp, deliver, lookupDone]() -> platform::Workers::HandBack {
        try {
            job->stamp(clock->now());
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
    if (beep)
        workers_.start(std::move(work));
    else
        workers_.startForTick(std::move(work));
}

void PingScheduler::collect()
{
    std::erase_if(pendingEchoes_, [](const std::function<bool()> &isDone) { return isDone(); });
}

void PingScheduler::deliver(const PingResult &result)
{
    auto inbox = inbox_.lock();
    std::move(inbox->begin() + 1, inbox->end(), inbox->begin());
    (*inbox)[kInboxSize - 1] = result;
}

void PingScheduler::takeNewResults()
{
    auto inbox = inbox_.lock();
    newResults_ = *inbox;
    *inbox = PingBuffer{};
}

void PingScheduler::mergeNewResults()
{
    if (diagnostics::TraceRouter::instance().wants(diagnostics::Channel::MergeIntoHistory))
        for (const PingResult &p : newResults_)
            if (p.number != 0)
                trace(QStringLiteral("Einordnung: nr %1 rtt %2").arg(p.number).arg(p.rtt),
                      diagnostics::Channel::MergeIntoHistory);
    mergeIntoHistory(newResults_, history_);
}

} // namespace quovex::core
