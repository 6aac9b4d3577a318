/*
 * Runs a journal store on a thread of its own, so that callers only queue work and never wait for
 * the disk while it writes. Batches and clearings go through one queue and are carried out in the
 * order given. Results and messages come back as queued calls on the writer's own thread. Both
 * sides meet in a shared state guarded by one mutex, and a stop request still lets the thread
 * empty the queue before it ends.
 */
#include "journal/journal_writer.h"

#include "diagnostics/hand_over.h"
#include "journal/journal_store.h"

#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace quovex::journal {

using diagnostics::handOverMutex;

/** What the writer and its thread share; the thread holds it to its end, so
 *  the writer may go first. */
struct JournalWriter::Shared {
    /** A batch to write, or with a number a clearing of the history. */
    struct Command {
        JournalBatch batch;
        quint64 clearId = 0;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Command> queue;
    int keepDays = 400;
    bool stopping = false;
    bool finished = false;
    /** Whom the messages go to; cleared when the writer goes. */
    JournalWriter *receiver = nullptr;

    /** Runs `call` with the writer on the thread that created it, unless the
     *  writer has gone first. Called with `mutex` held. */
    template <typename Call>
    void postLocked(Call call)
    {
        if (!receiver)
            return;
        // Taken while `mutex` is held. The receiving side lets go of it before running the call,
        // so a slot that takes `mutex`, for example through submit(), cannot deadlock with a
        // posting thread.
        std::lock_guard handOver(handOverMutex());
        QMetaObject::invokeMethod(
            receiver,
            [receiver = receiver, call = std::move(call)] {
                std::unique_lock lock(handOverMutex());
                JournalWriter *writer = receiver;
                const Call run = call;
                lock.unlock();
                run(*writer);
            },
            Qt::QueuedConnection);
    }

    void post(void (JournalWriter::*signal)(const QString &), const QString &text)
    {
        std::lock_guard lock(mutex);
        postLocked([signal, text](JournalWriter &writer) { emit(writer.*signal)(text); });
    }

    void postCleared(quint64 id, const QString &error)
    {
        std::lock_guard lock(mutex);
        postLocked([id, error](JournalWriter &writer) { writer.onCleared(id, error); });
    }
};

namespace {

// The inner block destroys the store before `finished` is set, so whoever sees isFinished() can
// let another writer have the file.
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
            // An empty queue here means a stop was asked for. With three batches queued at that
            // moment, the loop still writes all three and ends on the fourth pass.
            if (shared->queue.empty())
                break;
            JournalWriter::Shared::Command command = std::move(shared->queue.front());
            shared->queue.pop_front();
            store.setKeepDays(shared->keepDays);
            // Writing can be slow; without the lock held, submit() and clear() return at once
            // meanwhile.
            lock.unlock();
            if (command.clearId == 0) {
                store.write(command.batch);
                continue;
            }
            QString error;
            store.clear(&error);
            shared->postCleared(command.clearId, error);
        }
    }
    std::lock_guard lock(shared->mutex);
    shared->finished = true;
    shared->wake.notify_all();
    shared->postLocked([](JournalWriter &writer) { emit writer.finished(); });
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
    // Repeated calls do nothing, and a writer that has ended does not start again. Work queued
    // before the first start waits for the thread.
    if (thread_.joinable() || isFinished())
        return;
    thread_ = std::thread(runWriter, shared_, path_);
}

void JournalWriter::submit(JournalBatch batch)
{
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping)
            return;
        shared_->queue.push_back({std::move(batch), 0});
    }
    shared_->wake.notify_all();
}

void JournalWriter::clear(ClearDone done)
{
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping)
            return;
        const quint64 id = nextClearId_++;
        // The callback stays on this side; only its number travels to the thread and back.
        clearsWaiting_.emplace(id, std::move(done));
        shared_->queue.push_back({JournalBatch{}, id});
    }
    shared_->wake.notify_all();
}

void JournalWriter::onCleared(quint64 id, const QString &error)
{
    const auto it = clearsWaiting_.find(id);
    if (it == clearsWaiting_.end())
        return;
    // Taken out of the map before it runs, so `done` may itself call clear().
    const ClearDone done = std::move(it->second);
    clearsWaiting_.erase(it);
    if (done)
        done(error);
}

void JournalWriter::setKeepDays(int days)
{
    std::lock_guard lock(shared_->mutex);
    shared_->keepDays = days;
}

void JournalWriter::requestStop()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_all();
}

bool JournalWriter::isFinished() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->finished;
}

bool JournalWriter::stop(int waitMs)
{
    // A writer never started counts as ended, and its queue stays unwritten;
    // JournalSwitch::finish() therefore calls start() first.
    if (!thread_.joinable())
        return true;
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->wake.notify_all();
    const bool ended = shared_->wake.wait_for(lock, std::chrono::milliseconds(waitMs),
                                              [this] { return shared_->finished; });
    // After a timeout the detached thread works on with its share of the state, but posts nothing
    // more to this object.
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
