#pragma once

#include "journal/journal_types.h"

#include <QObject>
#include <QString>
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
    JournalWriter(QString path, int keepDays, QObject *parent = nullptr);
    /** Stops the thread as stop() does, with a short wait. */
    ~JournalWriter() override;

    void start();
    /** Queues a batch. Interface thread. */
    void submit(JournalBatch batch);
    void setKeepDays(int days);
    /** Writes what is queued, closes the file and ends the thread. False when
     *  the thread has not ended within `waitMs`: it is left to end on its own,
     *  and its messages are no longer delivered. */
    bool stop(int waitMs);

signals:
    /** Something the user should know (a damaged file, writing stopped);
     *  delivered on the thread that created the writer. */
    void problem(const QString &text);
    /** Writing works again after a problem. */
    void recovered(const QString &text);

public:
    /** The state block the thread shares; defined in the implementation. */
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    QString path_;
    std::thread thread_;
};

} // namespace quovex::journal
