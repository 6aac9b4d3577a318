#include "metrics/metrics_textfile.h"

#include "metrics/metrics_format.h"
#include "platform/workers.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quovex::metrics {

namespace {

QString filePath(const QString &folder)
{
    return QDir(folder).filePath(QString::fromLatin1(kTextfileName));
}

} // namespace

/** Keeps the end of the program from removing the file while a worker writes
 *  it: a worker's piece of file work and the removal at the end never overlap,
 *  and once closed, no file work is done any more. */
class MetricsTextfile::FileGate {
public:
    /** Writes the file in `folder`; an empty text, else why not. */
    QString write(const QString &folder, const QByteArray &text)
    {
        if (!enter())
            return {};
        QString why;
        QSaveFile file(filePath(folder));
        if (!file.open(QIODevice::WriteOnly)) {
            why = file.errorString();
        } else if (file.write(text) != text.size()) {
            why = file.errorString();
            file.cancelWriting();
        } else if (!file.commit()) {
            why = file.errorString();
        }
        leave();
        return why;
    }
    void remove(const QString &folder)
    {
        if (!enter())
            return;
        QFile::remove(filePath(folder));
        leave();
    }
    /** Removes the files in `folders` and closes; false when the work in hand
     *  did not end within `waitMs` (closed all the same, the files left). */
    bool close(const QStringList &folders, int waitMs)
    {
        std::unique_lock lock(mutex_);
        closed_ = true;
        if (!idle_.wait_for(lock, std::chrono::milliseconds(waitMs),
                            [this] { return working_ == 0; }))
            return false;
        for (const QString &folder : folders)
            QFile::remove(filePath(folder));
        return true;
    }

private:
    bool enter()
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        ++working_;
        return true;
    }
    void leave()
    {
        {
            std::lock_guard lock(mutex_);
            --working_;
        }
        idle_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable idle_;
    int working_ = 0; ///< pieces of file work going on; guarded by mutex_
    bool closed_ = false; ///< guarded by mutex_
};

MetricsTextfile::MetricsTextfile(platform::Workers &workers,
                                 std::function<MetricsSnapshot()> snapshot, int intervalMs,
                                 QObject *parent)
    : QObject(parent), workers_(workers), snapshot_(std::move(snapshot)),
      gate_(std::make_shared<FileGate>()), timer_(new QTimer(this))
{
    timer_->setInterval(intervalMs);
    connect(timer_, &QTimer::timeout, this, &MetricsTextfile::writeNow);
}

MetricsTextfile::~MetricsTextfile() = default;

void MetricsTextfile::setFolder(const QString &folder)
{
    if (folder == folder_ || finished_)
        return;
    folder_ = folder;
    if (folder_.isEmpty()) {
        timer_->stop();
        writeDue_ = false;
        failing_ = false;
    } else {
        timer_->start();
        writeDue_ = true;
    }
    pump();
}

void MetricsTextfile::writeNow()
{
    if (folder_.isEmpty())
        return;
    writeDue_ = true;
    pump();
}

void MetricsTextfile::pump()
{
    if (inHand_ || finished_)
        return;
    QPointer<MetricsTextfile> self(this);
    std::shared_ptr<FileGate> gate = gate_;
    if (!written_.isEmpty() && written_ != folder_) {
        // The file in a folder no longer used goes first.
        inHand_ = true;
        workers_.start([gate, self, folder = written_]() -> platform::Workers::HandBack {
            gate->remove(folder);
            return [self] {
                if (!self)
                    return;
                self->inHand_ = false;
                self->written_.clear();
                self->pump();
            };
        });
        return;
    }
    if (folder_.isEmpty() || !writeDue_)
        return;
    writeDue_ = false;
    inHand_ = true;
    written_ = folder_;
    workers_.start(
        [gate, self, folder = folder_, snapshot = snapshot_()]() -> platform::Workers::HandBack {
            const QString error = gate->write(folder, formatMetrics(snapshot));
            return [self, folder, error] {
                if (self)
                    self->onWritten(folder, error);
            };
        });
}

void MetricsTextfile::onWritten(const QString &folder, const QString &error)
{
    inHand_ = false;
    // A result for a folder given up meanwhile tells nothing about the current one.
    if (folder == folder_) {
        const QString path = filePath(folder);
        if (!error.isEmpty() && !failing_) {
            failing_ = true;
            if (onProblem)
                onProblem(QStringLiteral("The metrics file %1 cannot be written: %2. It is "
                                         "written again as soon as that works.")
                              .arg(path, error));
        } else if (error.isEmpty() && failing_) {
            failing_ = false;
            if (onRecovered)
                onRecovered(QStringLiteral("The metrics file %1 is written again.").arg(path));
        }
    }
    pump();
}

bool MetricsTextfile::finish(int waitMs)
{
    if (finished_)
        return true;
    finished_ = true;
    timer_->stop();
    QStringList folders;
    for (const QString &folder : {written_, folder_})
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    return gate_->close(folders, waitMs);
}

} // namespace quovex::metrics
