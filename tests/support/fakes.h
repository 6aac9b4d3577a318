#pragma once

// Fakes of the platform services for unit tests: a clock the test sets, an echo
// that answers from a script, a resolver from a table, and workers that run only
// when the test says so.

#include "platform/clock.h"
#include "platform/echo.h"
#include "platform/resolver.h"
#include "platform/workers.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace quovex::testing {

class FakeClock : public platform::Clock {
public:
    uint32_t ms = 0;
    QDateTime dateTime = QDateTime(QDate(2026, 1, 5), QTime(12, 0, 0));
    double mhz = 3000.0;
    uint32_t nowMs() override { return ms; }
    QDateTime now() override { return dateTime; }
    double measureClockRate() override { return mhz; }
    /** Moves both the millisecond clock (with its wrap) and the date-time. */
    void advance(uint32_t delta)
    {
        ms += delta;
        dateTime = dateTime.addMSecs(delta);
    }
};

/** Answers each request from `replies` by destination, else with `fallback`.
 *  Records every request. Not thread-safe: unit tests only. */
class FakeEcho : public platform::EchoService {
public:
    struct Request {
        QHostAddress destination;
        int ttl;
        platform::IpFamily family; ///< of the handle it was sent through
    };
    bool openFails = false;
    /** Families whose sockets do not open, as on a host with IPv6 switched off. */
    QList<platform::IpFamily> familiesFailing;
    QHash<QHostAddress, platform::EchoReply> replies;
    /** Replies by (destination, ttl), checked before `replies`; for route traces. */
    QHash<std::pair<QHostAddress, int>, platform::EchoReply> byTtl;
    platform::EchoReply fallback{};
    std::vector<Request> requests;
    /** Lets the caller send without a worker, as the real sockets do. */
    bool noWait = false;
    /** Answers to sendNoWait() stay out while this is set. */
    bool holdBack = false;

    std::unique_ptr<platform::EchoHandle> open(platform::IpFamily family) override
    {
        if (openFails || familiesFailing.contains(family))
            return nullptr;
        return std::make_unique<Handle>(*this, family);
    }
    bool sendsWithoutWaiting() const override { return noWait; }

private:
    class Handle : public platform::EchoHandle {
    public:
        Handle(FakeEcho &owner, platform::IpFamily family) : owner_(owner), family_(family) {}
        platform::EchoReply send(const QHostAddress &destination, int ttl, int) override
        {
            owner_.requests.push_back({destination, ttl, family_});
            if (destination.isNull() || platform::familyOf(destination) != family_) {
                platform::EchoReply wrong;
                wrong.status = platform::echo_status::BadDestination;
                return wrong;
            }
            if (auto it = owner_.byTtl.find({destination, ttl}); it != owner_.byTtl.end())
                return *it;
            if (auto it = owner_.replies.find(destination); it != owner_.replies.end())
                return *it;
            return owner_.fallback;
        }
        std::optional<platform::EchoReply> poll() override
        {
            if (owner_.holdBack)
                return std::nullopt;
            return EchoHandle::poll();
        }

    private:
        FakeEcho &owner_;
        platform::IpFamily family_;
    };
};

/** An IPv4 address from its four octets. */
inline QHostAddress ip4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return QHostAddress(quint32(a << 24 | b << 16 | c << 8 | d));
}

/** An IPv6 address from its text. */
inline QHostAddress ip6(const char *text)
{
    return QHostAddress(QString::fromLatin1(text));
}

/** An answered echo from `from` after `rtt` ms. */
inline platform::EchoReply answer(const QHostAddress &from, int rtt)
{
    return {true, from, 0, rtt};
}

/** A send that found no route: nothing went out. */
inline platform::EchoReply noRoute()
{
    platform::EchoReply reply;
    reply.status = platform::echo_status::DestNetUnreachable;
    return reply;
}

class FakeResolver : public platform::Resolver {
public:
    QHash<QString, std::vector<QHostAddress>> forward; ///< names and dotted texts
    QHash<QHostAddress, QString> reverse;
    int forwardCalls = 0;
    int reverseCalls = 0;

    std::optional<std::vector<QHostAddress>> lookup(const QString &host) override
    {
        ++forwardCalls;
        if (auto it = forward.find(host); it != forward.end())
            return *it;
        return std::nullopt;
    }
    QString reverseLookup(const QHostAddress &address) override
    {
        ++reverseCalls;
        return reverse.value(address);
    }
};

/** Keeps started work in a queue; the test runs it, and its hand-back, by hand. */
class FakeWorkers : public platform::Workers {
public:
    std::deque<Work> queue;
    bool isShutDown = false;

    int forTick = 0; ///< pieces whose hand-back may wait for the next cycle

    void start(Work work) override { queue.push_back(std::move(work)); }
    /** Queued like start(); runNext() hands back at once, as a cycle would fetch it. */
    void startForTick(Work work) override
    {
        ++forTick;
        start(std::move(work));
    }
    void shutdown() override { isShutDown = true; }
    int outstanding() const override { return int(queue.size()); }

    /** Runs the oldest work and then its hand-back, as the interface thread would. */
    bool runNext()
    {
        HandBack back = takeAndRun();
        if (back && !isShutDown)
            back();
        return true;
    }
    /** Runs the oldest work only; the caller delivers the hand-back when it wants. */
    HandBack takeAndRun()
    {
        if (queue.empty())
            return {};
        Work work = std::move(queue.front());
        queue.pop_front();
        return work();
    }
    void runAll()
    {
        while (!queue.empty())
            runNext();
    }
};

} // namespace quovex::testing
