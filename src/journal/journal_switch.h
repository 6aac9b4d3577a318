#pragma once

#include "journal/journal_writer.h"

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace quovex::core {
class MonitorNotifier;
}
namespace quovex::platform {
class Clock;
class Workers;
} // namespace quovex::platform

namespace quovex::journal {

class JournalRecorder;

/** The connection journal as the running program switches it: while on, a
 *  recorder follows the monitor and a writer writes its minutes; switched off,
 *  the recorder hands over the minute begun and goes, and the writer ends on
 *  its own thread without the interface thread waiting for it. Switched on
 *  again, a new recorder and writer begin (the new writer closes an outage the
 *  old one left open). Interface thread only. */
class JournalSwitch : public QObject {
    Q_OBJECT
public:
    /** `clock`, `notifier` and `workers` must outlive this object.
     *  `pollIntervalMs` goes to each recorder (0: the caller polls). */
    JournalSwitch(platform::Clock &clock, core::MonitorNotifier &notifier,
                  platform::Workers &workers, QString path, int pollIntervalMs = 5000,
                  QObject *parent = nullptr);
    ~JournalSwitch() override;

    /** Starts recording and writing, unless the journal runs already. */
    void switchOn(int keepDays);
    /** Hands over the minute begun and lets the writer end; nothing is
     *  recorded from here on. */
    void switchOff();
    bool isOn() const { return writer_ != nullptr; }
    void setKeepDays(int days);
    /** Deletes the history (JournalStore::clear): while on, on the writer's
     *  thread in order with its batches; while off, on a worker. `done` gets
     *  an empty text when cleared, else why not, on the interface thread; it
     *  is not told when this object goes first. */
    void clear(JournalWriter::ClearDone done);
    /** The end of the program: hands over the minute begun and waits up to
     *  `waitMs` for every writing thread (also those switched off before).
     *  False when one is still busy. */
    bool finish(int waitMs);

    /** The current recorder; none while off. */
    JournalRecorder *recorder() const { return recorder_.get(); }
    QString path() const { return path_; }
    /** Writers switched off whose threads have not ended yet. */
    int endingWriters() const { return int(ending_.size()); }

signals:
    /** A writer's message to the user (JournalWriter::problem). */
    void problem(const QString &text);
    void recovered(const QString &text);

private:
    /** Lets go of the writers whose threads have ended and starts the next
     *  one to have the file: the oldest writer switched off, else a clearing
     *  asked for while off, else the current writer. */
    void startNext();
    void clearOnWorker();
    void onClearedOnWorker(quint64 id, const QString &error);

    platform::Clock &clock_;
    core::MonitorNotifier &notifier_;
    platform::Workers &workers_;
    QString path_;
    int pollIntervalMs_;
    std::unique_ptr<JournalWriter> writer_;
    std::unique_ptr<JournalRecorder> recorder_;
    /** Writers switched off, oldest first; each one's thread starts when the
     *  one before has ended. */
    std::vector<std::unique_ptr<JournalWriter>> ending_;
    /** Clearings asked for while off, not yet on a worker. */
    std::vector<JournalWriter::ClearDone> clearsWaiting_;
    /** Clearings on a worker, by the number its hand-back carries. */
    std::map<quint64, std::vector<JournalWriter::ClearDone>> clearsOnWorker_;
    quint64 nextClearId_ = 1;
};

} // namespace quovex::journal
