#include "journal/journal_switch.h"

#include "journal/journal_recorder.h"
#include "journal/journal_store.h"
#include "platform/workers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <algorithm>

namespace quovex::journal {

JournalSwitch::JournalSwitch(platform::Clock &clock, core::MonitorNotifier &notifier,
                             platform::Workers &workers, QString path, int pollIntervalMs,
                             QObject *parent)
    : QObject(parent), clock_(clock), notifier_(notifier), workers_(workers),
      path_(std::move(path)), pollIntervalMs_(pollIntervalMs)
{}

JournalSwitch::~JournalSwitch()
{
    // The recorder's sink points into the writer.
    recorder_.reset();
}

void JournalSwitch::switchOn(int keepDays)
{
    if (writer_)
        return;
    writer_ = std::make_unique<JournalWriter>(path_, keepDays);
    JournalWriter *writer = writer_.get();
    connect(writer, &JournalWriter::problem, this, &JournalSwitch::problem);
    connect(writer, &JournalWriter::recovered, this, &JournalSwitch::recovered);
    // Queued: the writer is let go outside its own signal.
    connect(writer, &JournalWriter::finished, this, &JournalSwitch::startNext,
            Qt::QueuedConnection);
    // A clearing asked for while off goes before anything the new run records.
    for (JournalWriter::ClearDone &done : clearsWaiting_)
        writer->clear(std::move(done));
    clearsWaiting_.clear();
    recorder_ = std::make_unique<JournalRecorder>(
        clock_, [writer](JournalBatch batch) { writer->submit(std::move(batch)); },
        pollIntervalMs_);
    recorder_->follow(notifier_);
    startNext();
}

void JournalSwitch::switchOff()
{
    if (!writer_)
        return;
    recorder_->finish();
    recorder_.reset();
    writer_->requestStop();
    ending_.push_back(std::move(writer_));
    startNext();
}

void JournalSwitch::setKeepDays(int days)
{
    if (writer_)
        writer_->setKeepDays(days);
}

void JournalSwitch::clear(JournalWriter::ClearDone done)
{
    if (writer_) {
        writer_->clear(std::move(done));
        return;
    }
    clearsWaiting_.push_back(std::move(done));
    startNext();
}

void JournalSwitch::startNext()
{
    std::erase_if(ending_, [](const std::unique_ptr<JournalWriter> &w) { return w->isFinished(); });
    // One thread at a time has the file: the last minutes of a run are in it
    // before the next run looks for outages left open, or before a clearing.
    if (!ending_.empty()) {
        ending_.front()->start();
        return;
    }
    if (!clearsOnWorker_.empty())
        return;
    if (writer_)
        writer_->start();
    else if (!clearsWaiting_.empty())
        clearOnWorker();
}

void JournalSwitch::clearOnWorker()
{
    const quint64 id = nextClearId_++;
    clearsOnWorker_.emplace(id, std::move(clearsWaiting_));
    clearsWaiting_.clear();
    QPointer<JournalSwitch> self(this);
    workers_.start([path = path_, self, id]() -> platform::Workers::HandBack {
        QString error;
        // No file: nothing to clear, and none is made.
        if (QFile::exists(path)) {
            JournalStore store(path);
            store.clear(&error);
        }
        return [self, id, error] {
            if (self)
                self->onClearedOnWorker(id, error);
        };
    });
}

void JournalSwitch::onClearedOnWorker(quint64 id, const QString &error)
{
    const auto it = clearsOnWorker_.find(id);
    if (it == clearsOnWorker_.end())
        return;
    const std::vector<JournalWriter::ClearDone> waiting = std::move(it->second);
    clearsOnWorker_.erase(it);
    for (const JournalWriter::ClearDone &done : waiting)
        if (done)
            done(error);
    startNext();
}

bool JournalSwitch::finish(int waitMs)
{
    switchOff();
    QElapsedTimer elapsed;
    elapsed.start();
    // In the order they were switched off, one thread at a time.
    for (const std::unique_ptr<JournalWriter> &writer : ending_) {
        writer->start();
        if (!writer->stop(std::max(0, waitMs - int(elapsed.elapsed()))))
            return false;
    }
    ending_.clear();
    return true;
}

} // namespace quovex::journal
