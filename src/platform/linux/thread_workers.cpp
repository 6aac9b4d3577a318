#include "platform/linux/thread_workers.h"

#include "diagnostics/trace.h"

#include <QMetaObject>
#include <atomic>
#include <mutex>
#include <thread>

namespace quovex::platform {

struct ThreadWorkers::Shared {
    std::mutex mutex;
    QObject *receiver = nullptr; ///< null once shut down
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
            std::lock_guard lock(shared->mutex);
            if (back && shared->receiver) {
                // Queued to the interface thread; checked again there, because
                // shutdown() may come between posting and running.
                QMetaObject::invokeMethod(
                    shared->receiver,
                    [shared, back = std::move(back)] {
                        bool alive;
                        {
                            std::lock_guard inner(shared->mutex);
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
    std::lock_guard lock(shared_->mutex);
    shared_->receiver = nullptr;
}

int ThreadWorkers::outstanding() const { return shared_->running.load(); }

} // namespace quovex::platform
