#pragma once

#include "journal/journal_types.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

class QSqlError;

namespace quovex::journal {

/** The journal file: SQLite in WAL mode, one transaction per batch. Creates and
 *  migrates the file, closes an outage that an earlier run left open, drops
 *  minute rows older than the days to keep, and survives trouble: a damaged
 *  file is kept as "<file>.damaged" and a new one begun; while the file cannot
 *  be written (full disk, read-only folder) batches wait in memory and go in
 *  with the next write that works. Use from one thread only (the one that
 *  first writes). */
class JournalStore {
public:
    /** Minute rows kept in memory at most while writing fails (one day). */
    static constexpr int kMaxWaitingMinutes = 1440;

    explicit JournalStore(QString path, int keepDays = 400);
    ~JournalStore();
    JournalStore(const JournalStore &) = delete;
    JournalStore &operator=(const JournalStore &) = delete;

    /** Told, on the store's thread, once per damaged file and once per series
     *  of failed writes. */
    std::function<void(const QString &text)> onProblem;
    /** Told when writing works again after a failed series. */
    std::function<void(const QString &text)> onRecovered;

    /** Fewer days take effect at the next write, which drops the older minutes. */
    void setKeepDays(int days);
    /** Writes the batch, with whatever earlier batches could not be written,
     *  in one transaction; true when it is in the file. */
    bool write(const JournalBatch &batch);
    /** Opens (creating or migrating) the file unless it is open. */
    bool open();
    /** Deletes every minute row, outage and change, and the rows still waiting
     *  for a write; an outage still open stays (whoever records it closes it
     *  later). Then compacts the file. False with `error` when nothing was
     *  deleted. */
    bool clear(QString *error);
    void close();

    bool isOpen() const { return db_.isOpen(); }
    bool failing() const { return failing_; }
    QString path() const { return path_; }
    /** Minute rows waiting for a write that works. */
    int waitingMinutes() const { return int(waiting_.minutes.size()); }

private:
    enum class Trouble { None, Damaged, Failing };

    bool openOnce(QSqlError *error, QString *why);
    bool writeWaiting(QSqlError *error);
    bool closeLeftOpenOutages(QSqlError *error);
    bool prune(qint64 nowMs, QSqlError *error);
    std::optional<qint64> targetId(const QString &name, QSqlError *error);
    void keepDamaged();
    void reportFailure(const QString &why);
    void mergeIntoWaiting(const JournalBatch &batch);

    QString path_;
    int keepDays_;
    QString connectionName_;
    QSqlDatabase db_;
    QHash<QString, qint64> targetIds_;
    bool failing_ = false;
    /** Outages left open by an earlier run are closed once, at the first open. */
    bool restartHandled_ = false;
    JournalBatch waiting_;
    /** The outage still open as last written: a new file after damage gets it again. */
    std::optional<Outage> liveOutage_;
    int writesSincePrune_ = 0;
};

} // namespace quovex::journal
