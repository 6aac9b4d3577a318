#pragma once

#include "journal/journal_types.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace quovex::journal {

/** Writes the journal on a thread of its own, so that the interface thread
 *  never waits for the disk: batches are queued and written one transaction
 *  each, in order. The thread opens the file as it starts (closing an outage
 *  the last run left open). */
class JournalWriter : public QObject {
    Q_OBJECT
public:
    /** Told on the thread that created the writer whether the history is
     *  cleared: an empty text, else why not. */
    using ClearDone = std::function<void(const QString &error)>;

    JournalWriter(QString path, int keepDays, QObject *parent = nullptr);
    /** Stops the thread as stop() does, with a short wait. */
    ~JournalWriter() override;

    /** Starts the thread; batches submitted before wait for it. */
    void start();
    /** Queues a batch. Interface thread. */
    void submit(JournalBatch batch);
    /** Taken before the next batch: fewer days drop their minutes with it. */
    void setKeepDays(int days);
    /** Queues the clearing of the history (JournalStore::clear), in order with
     *  the batches: what was submitted before is cleared, what comes after
     *  stays. `done` is not told when the writer goes first or is stopping. */
    void clear(ClearDone done);
    /** Writes what is queued, closes the file and ends the thread. False when
     *  the thread has not ended within `waitMs`: it is left to end on its own,
     *  and its messages are no longer delivered. */
    bool stop(int waitMs);
    /** Asks the thread to write what is queued and end, without waiting;
     *  finished() tells when it has. Later batches are dropped. */
    void requestStop();
    /** The thread has written what was queued and ended; a writer is not
     *  started again. */
    bool isFinished() const;

signals:
    /** Something the user should know (a damaged file, writing stopped);
     *  delivered on the thread that created the writer. */
    void problem(const QString &text);
    /** Writing works again after a problem. */
    void recovered(const QString &text);
    /** The thread has ended after requestStop(); the writer may go now
     *  without waiting. */
    void finished();

public:
    /** The state block the thread shares; defined in the implementation. */
    struct Shared;

private:
    void onCleared(quint64 id, const QString &error);

    std::shared_ptr<Shared> shared_;
    QString path_;
    std::thread thread_;
    /** The clearings asked for and not yet told, by their number; the thread
     *  carries only the number, so that the callers' functions live and die
     *  on this object's thread. */
    std::map<quint64, ClearDone> clearsWaiting_;
    quint64 nextClearId_ = 1;
};

} // namespace quovex::journal
