#include "platform/linux/thread_workers.h"

#include "diagnostics/hand_over.h"
#include "diagnostics/trace.h"

#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace quovex::platform {

using diagnostics::handOverMutex;

struct ThreadWorkers::Shared {
    struct Job {
        Workers::Work work;
        bool forTick = false; ///< hand-back kept for abholen() instead of posted
    };
    QObject *receiver = nullptr; ///< null once shut down; guarded by uebergabe()
    /// Kept hand-backs; guarded by uebergabe(). A vector: an empty one holds no
    /// memory, and abholen() swaps it out every cycle.
    std::vector<Workers::HandBack> tickHandBacks;
    std::atomic<int> running{0}; ///< started and not yet finished

    std::mutex poolMutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    int threads = 0;
    int idle = 0;
    int maxThreads = 1;
    std::chrono::milliseconds idleTime{0};
    bool stopping = false;
};

namespace {

using Work = Workers::Work;
using HandBack = Workers::HandBack;

void runOne(const std::shared_ptr<ThreadWorkers::Shared> &shared, ThreadWorkers::Shared::Job job);

/* One pool thread: takes work until it has waited `idleTime` for none. */
void poolThread(std::shared_ptr<ThreadWorkers::Shared> shared)
{
    for (;;) {
        ThreadWorkers::Shared::Job work;
        {
            std::unique_lock lock(shared->poolMutex);
            ++shared->idle;
            shared->wake.wait_for(lock, shared->idleTime,
                                  [&] { return !shared->queue.empty() || shared->stopping; });
            --shared->idle;
            if (shared->queue.empty()) {
                --shared->threads;
                return;
            }
            work = std::move(shared->queue.front());
            shared->queue.pop_front();
        }
        runOne(shared, std::move(work));
    }
}

} // namespace

ThreadWorkers::ThreadWorkers(int maxThreads, int idleMs)
    : shared_(std::make_shared<Shared>()), receiver_(std::make_unique<QObject>())
{
    shared_->receiver = receiver_.get();
    shared_->maxThreads = std::max(1, maxThreads);
    shared_->idleTime = std::chrono::milliseconds(std::max(0, idleMs));
}

ThreadWorkers::~ThreadWorkers()
{
    shutdown();
}

void ThreadWorkers::start(Work work)
{
    enqueue(std::move(work), false);
}

void ThreadWorkers::startForTick(Work work)
{
    enqueue(std::move(work), true);
}

void ThreadWorkers::enqueue(Work work, bool forTick)
{
    shared_->running.fetch_add(1);
    bool notify = false;
    {
        std::lock_guard lock(shared_->poolMutex);
        shared_->queue.push_back({std::move(work), forTick});
        // Every waiting piece needs a thread of its own, so that none waits for
        // another's (possibly long) work while the pool may still grow.
        if (int(shared_->queue.size()) > shared_->idle && shared_->threads < shared_->maxThreads) {
            ++shared_->threads;
            std::thread(poolThread, shared_).detach();
        } else {
            notify = true;
        }
    }
    // Woken once the lock is free, so that the thread does not wake only to
    // wait for it.
    if (notify)
        shared_->wake.notify_one();
}

namespace {

void runOne(const std::shared_ptr<ThreadWorkers::Shared> &shared, ThreadWorkers::Shared::Job job)
{
    {
        HandBack back;
        try {
            back = job.work();
        } catch (...) {
            trace(QStringLiteral("+++++worker ended by an exception"), diagnostics::Channel::None);
        }
        {
            std::lock_guard lock(handOverMutex());
            if (back && shared->receiver && job.forTick) {
                shared->tickHandBacks.push_back(std::move(back));
            } else if (back && shared->receiver) {
                // Queued to the interface thread; checked again there, because
                // shutdown() may come between posting and running.
                QMetaObject::invokeMethod(
                    shared->receiver,
                    [shared, back = std::move(back)] {
                        bool alive;
                        {
                            std::lock_guard inner(handOverMutex());
                            alive = shared->receiver != nullptr;
                        }
                        if (alive)
                            back();
                    },
                    Qt::QueuedConnection);
            }
        }
    }
    shared->running.fetch_sub(1);
}

} // namespace

void ThreadWorkers::collectHandBacks()
{
    std::vector<HandBack> due;
    {
        std::lock_guard lock(handOverMutex());
        if (!shared_->receiver)
            return;
        due.swap(shared_->tickHandBacks);
    }
    // Outside the lock: a hand-back may start new work.
    for (HandBack &back : due)
        back();
}

void ThreadWorkers::shutdown()
{
    std::vector<HandBack> dropped;
    {
        std::lock_guard lock(handOverMutex());
        shared_->receiver = nullptr;
        dropped.swap(shared_->tickHandBacks);
    }
    // Idle threads end now; busy ones after the work that is still queued.
    std::lock_guard lock(shared_->poolMutex);
    shared_->stopping = true;
    shared_->wake.notify_all();
}

int ThreadWorkers::outstanding() const
{
    return shared_->running.load();
}

} // namespace quovex::platform
