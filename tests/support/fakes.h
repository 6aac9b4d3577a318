#pragma once

// Fakes of the platform services for unit tests: a clock the test sets, an echo
// that answers from a script, a resolver from a table, and workers that run only
// when the test says so.

#include "platform/clock.h"
#include "platform/echo.h"
#include "platform/resolver.h"
#include "platform/workers.h"

#include <QHash>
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

/** Answers each request from `replies` by destination (first octet lowest byte),
 *  else with `fallback`. Records every request. Not thread-safe: unit tests only. */
class FakeEcho : public platform::EchoService {
public:
    struct Request {
        uint32_t destination;
        int ttl;
    };
    bool openFails = false;
    std::map<uint32_t, platform::EchoReply> replies;
    /** Replies by (destination, ttl), checked before `replies`; for route traces. */
    std::map<std::pair<uint32_t, int>, platform::EchoReply> byTtl;
    platform::EchoReply fallback{};
    std::vector<Request> requests;
    /** Lets the caller send without a worker, as the real sockets do. */
    bool noWait = false;
    /** Answers to abschicken() stay out while this is set. */
    bool holdBack = false;

    std::unique_ptr<platform::EchoHandle> open() override
    {
        if (openFails)
            return nullptr;
        return std::make_unique<Handle>(*this);
    }
    bool sendsWithoutWaiting() const override { return noWait; }

private:
    class Handle : public platform::EchoHandle {
    public:
        explicit Handle(FakeEcho &owner) : owner_(owner) {}
        platform::EchoReply send(uint32_t destination, int ttl, int) override
        {
            owner_.requests.push_back({destination, ttl});
            if (auto it = owner_.byTtl.find({destination, ttl}); it != owner_.byTtl.end())
                return it->second;
            if (auto it = owner_.replies.find(destination); it != owner_.replies.end())
                return it->second;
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
    };
};

/** Makes an address number (first octet lowest byte) from its four octets. */
constexpr uint32_t ip4(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return a | (b << 8) | (c << 16) | (d << 24);
}

/** An answered echo from `from` after `rtt` ms. */
inline platform::EchoReply answer(uint32_t from, int rtt)
{
    return {true, from, 0, rtt};
}

class FakeResolver : public platform::Resolver {
public:
    QHash<QString, std::vector<uint32_t>> forward; ///< names and dotted texts
    QHash<uint32_t, QString> reverse;
    int forwardCalls = 0;
    int reverseCalls = 0;

    std::optional<std::vector<uint32_t>> lookupIPv4(const QString &host) override
    {
        ++forwardCalls;
        if (auto it = forward.find(host); it != forward.end())
            return *it;
        return std::nullopt;
    }
    QString reverseLookup(uint32_t address) override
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
