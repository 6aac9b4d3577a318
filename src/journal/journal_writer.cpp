#include "journal/journal_writer.h"

#include "journal/journal_store.h"

#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace quovex::journal {

/** What the writer and its thread share; the thread holds it to its end, so
 *  the writer may go first. */
struct JournalWriter::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<JournalBatch> queue;
    int keepDays = 400;
    bool stopping = false;
    bool finished = false;
    /** Whom the messages go to; cleared when the writer goes. */
    JournalWriter *receiver = nullptr;

    void post(void (JournalWriter::*signal)(const QString &), const QString &text)
    {
        std::lock_guard lock(mutex);
        if (!receiver)
            return;
        QMetaObject::invokeMethod(
            receiver, [receiver = receiver, signal, text] { emit(receiver->*signal)(text); },
            Qt::QueuedConnection);
    }
};

namespace {

void runWriter(const std::shared_ptr<JournalWriter::Shared> &shared, const QString &path)
{
    {
        JournalStore store(path, shared->keepDays);
        store.onProblem
            = [shared](const QString &text) { shared->post(&JournalWriter::problem, text); };
        store.onRecovered
            = [shared](const QString &text) { shared->post(&JournalWriter::recovered, text); };
        store.open();
        for (;;) {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return !shared->queue.empty() || shared->stopping; });
            if (shared->queue.empty())
                break;
            JournalBatch batch = std::move(shared->queue.front());
            shared->queue.pop_front();
            store.setKeepDays(shared->keepDays);
            lock.unlock();
            store.write(batch);
        }
    }
    std::lock_guard lock(shared->mutex);
    shared->finished = true;
    shared->wake.notify_all();
}

} // namespace

JournalWriter::JournalWriter(QString path, int keepDays, QObject *parent)
    : QObject(parent), shared_(std::make_shared<Shared>()), path_(std::move(path))
{
    shared_->keepDays = keepDays;
    shared_->receiver = this;
}

JournalWriter::~JournalWriter()
{
    stop(2000);
    std::lock_guard lock(shared_->mutex);
    shared_->receiver = nullptr;
}

void JournalWriter::start()
{
    if (thread_.joinable())
        return;
    thread_ = std::thread(runWriter, shared_, path_);
}

void JournalWriter::submit(JournalBatch batch)
{
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping)
            return;
        shared_->queue.push_back(std::move(batch));
    }
    shared_->wake.notify_all();
}

void JournalWriter::setKeepDays(int days)
{
    std::lock_guard lock(shared_->mutex);
    shared_->keepDays = days;
}

bool JournalWriter::stop(int waitMs)
{
    if (!thread_.joinable())
        return true;
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->wake.notify_all();
    const bool ended = shared_->wake.wait_for(lock, std::chrono::milliseconds(waitMs),
                                              [this] { return shared_->finished; });
    if (!ended)
        shared_->receiver = nullptr;
    lock.unlock();
    if (ended)
        thread_.join();
    else
        thread_.detach();
    return ended;
}

} // namespace quovex::journal
