/*
 * Queues lines under a mutex and delivers them in batches through a posted call. The append that
 * finds scheduled_ false posts flush(), later ones just add to the queue, and flush() clears the
 * flag as it empties the queue.
 */
#include "diagnostics/line_buffer.h"

#include "diagnostics/hand_over.h"

namespace quovex::diagnostics {

LineBuffer::LineBuffer(Receiver receiver, int maxWaiting, QObject *parent)
    : QObject(parent), receiver_(std::move(receiver)), maxWaiting_(size_t(std::max(1, maxWaiting)))
{}

void LineBuffer::append(const QString &line)
{
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(line);
        // One line was added, so removing one restores the limit: with a limit of 2, adding C to
        // A, B leaves B, C.
        if (waiting_.size() > maxWaiting_) {
            waiting_.pop_front();
            ++dropped_;
        }
        schedule = !scheduled_;
        scheduled_ = true;
    }
    // One pending delivery at a time; it takes everything that waits by then.
    if (schedule) {
        std::lock_guard lock(handOverMutex());
        QMetaObject::invokeMethod(
            this,
            [this] {
                {
                    std::lock_guard seen(handOverMutex());
                }
                flush();
            },
            Qt::QueuedConnection);
    }
}

void LineBuffer::flush()
{
    std::deque<QString> lines;
    {
        std::lock_guard lock(mutex_);
        // Swapping keeps the lock short and lets the receiver run unlocked, so it may call
        // append() itself.
        lines.swap(waiting_);
        scheduled_ = false;
    }
    if (lines.empty() || !receiver_)
        return;
    receiver_(
        QStringList(std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end())));
}

qint64 LineBuffer::dropped() const
{
    std::lock_guard lock(mutex_);
    return dropped_;
}

} // namespace quovex::diagnostics
