#include "platform/linux/thread_workers.h"

#include "diagnostics/trace.h"

#include <QMetaObject>
#include <atomic>
#include <mutex>
#include <thread>

namespace quovex::platform {

namespace {
/** Guards every workers' receiver and the hand-over of a result. One lock for
 *  all, so that the posted call can take it before it reads anything the worker
 *  wrote: the event queue's own locking lies inside Qt, where a thread checker
 *  does not see it. */
std::mutex &uebergabe()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

struct ThreadWorkers::Shared {
    QObject *receiver = nullptr; ///< null once shut down; guarded by uebergabe()
    std::atomic<int> running{0};
};

ThreadWorkers::ThreadWorkers() : shared_(std::make_shared<Shared>()), receiver_(std::make_unique<QObject>())
{
    shared_->receiver = receiver_.get();
}

ThreadWorkers::~ThreadWorkers() { shutdown(); }

void ThreadWorkers::start(Work work)
{
    shared_->running.fetch_add(1);
    std::shared_ptr<Shared> shared = shared_;
    std::thread([shared, work = std::move(work)] {
        HandBack back;
        try {
            back = work();
        } catch (...) {
            debug_ausgabe(QStringLiteral("+++++worker ended by an exception"), diagnostics::Kanal::keiner);
        }
        {
            std::lock_guard lock(uebergabe());
            if (back && shared->receiver) {
                // Queued to the interface thread; checked again there, because
                // shutdown() may come between posting and running.
                QMetaObject::invokeMethod(
                    shared->receiver,
                    [shared, back = std::move(back)] {
                        bool alive;
                        {
                            std::lock_guard inner(uebergabe());
                            alive = shared->receiver != nullptr;
                        }
                        if (alive)
                            back();
                    },
                    Qt::QueuedConnection);
            }
        }
        shared->running.fetch_sub(1);
    }).detach();
}

void ThreadWorkers::shutdown()
{
    std::lock_guard lock(uebergabe());
    shared_->receiver = nullptr;
}

int ThreadWorkers::outstanding() const { return shared_->running.load(); }

} // namespace quovex::platform
