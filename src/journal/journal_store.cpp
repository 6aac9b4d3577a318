#include "journal/journal_store.h"

#include "diagnostics/trace.h"
#include "journal/journal_schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>

namespace quovex::journal {

namespace {

std::atomic<int> connectionCount{0};

const QString kUpsertMinute = QStringLiteral(
    "INSERT INTO minutes (minute_ms, target_id, sent, answered, min_us, avg_us, max_us,"
    " jitter_us, gateway_sent, gateway_answered)"
    " VALUES (:minute, :target, :sent, :answered, :min, :avg, :max, :jitter, :gwsent, :gwanswered)"
    // A minute that is already there (written at the last exit, or a clock set
    // back) takes the new pings in: every value of the new row is weighted by
    // its answers (the jitter by its pairs of answers).
    " ON CONFLICT (minute_ms) DO UPDATE SET"
    " target_id = excluded.target_id,"
    " sent = sent + excluded.sent,"
    " answered = answered + excluded.answered,"
    " min_us = min(coalesce(min_us, excluded.min_us), coalesce(excluded.min_us, min_us)),"
    " max_us = max(coalesce(max_us, excluded.max_us), coalesce(excluded.max_us, max_us)),"
    " avg_us = CASE WHEN answered + excluded.answered > 0 THEN"
    "  (coalesce(avg_us, 0) * answered + coalesce(excluded.avg_us, 0) * excluded.answered)"
    "  / (answered + excluded.answered) END,"
    " jitter_us = CASE WHEN jitter_us IS NULL THEN excluded.jitter_us"
    "  WHEN excluded.jitter_us IS NULL THEN jitter_us ELSE"
    "  (jitter_us * (answered - 1) + excluded.jitter_us * (excluded.answered - 1))"
    "  / (answered + excluded.answered - 2) END,"
    " gateway_sent = gateway_sent + excluded.gateway_sent,"
    " gateway_answered = gateway_answered + excluded.gateway_answered");

const QString kUpsertOutage = QStringLiteral(
    "INSERT INTO outages (start_ms, end_ms, target, scope, closed_at_restart)"
    " VALUES (:start, :end, :target, :scope, :restart)"
    " ON CONFLICT (start_ms) DO UPDATE SET end_ms = excluded.end_ms, scope = excluded.scope,"
    " closed_at_restart = excluded.closed_at_restart");

/** A text for a NOT NULL column: a null QString would be bound as NULL. */
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

QVariant nullable(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<qlonglong>());
}

bool isDamage(int code)
{
    return code == sqlite_code::Corrupt || code == sqlite_code::NotADatabase;
}

/** Trouble of the disk or the file system that may pass: the rows wait for it.
 *  Any other failure of a statement would fail again with the same rows. */
bool mayPass(int code)
{
    using namespace sqlite_code;
    return code == Full || code == ReadOnly || code == CantOpen || code == IoError || code == Perm
           || code == Busy || code == Locked || code == NoMemory || code == 0;
}

QString reason(const QSqlError &error)
{
    switch (sqliteCode(error)) {
    case sqlite_code::Full:
        return QStringLiteral("the disk is full");
    case sqlite_code::ReadOnly:
    case sqlite_code::Perm:
    case sqlite_code::CantOpen:
        return QStringLiteral("the file or its folder cannot be written");
    default:
        break;
    }
    const QString message = error.text().trimmed();
    return message.isEmpty() ? QStringLiteral("unknown error") : message;
}

void say(const std::function<void(const QString &)> &to, const QString &text)
{
    trace(text, diagnostics::Channel::None);
    if (to)
        to(text);
}

} // namespace

JournalStore::JournalStore(QString path, int keepDays)
    : path_(std::move(path)), keepDays_(keepDays),
      connectionName_(QStringLiteral("quovex-journal-store-%1").arg(++connectionCount))
{}

JournalStore::~JournalStore()
{
    close();
}

void JournalStore::close()
{
    if (db_.isValid())
        db_.close();
    db_ = QSqlDatabase();
    if (QSqlDatabase::contains(connectionName_))
        QSqlDatabase::removeDatabase(connectionName_);
    targetIds_.clear();
}

bool JournalStore::open()
{
    if (db_.isOpen())
        return true;
    QSqlError error;
    QString why;
    if (openOnce(&error, &why))
        return true;
    if (why.isEmpty() && isDamage(sqliteCode(error))) {
        keepDamaged();
        if (openOnce(&error, &why))
            return true;
    }
    close();
    reportFailure(why.isEmpty() ? reason(error) : why);
    return false;
}

bool JournalStore::openOnce(QSqlError *error, QString *why)
{
    close();
    if (!QDir().mkpath(QFileInfo(path_).absolutePath())) {
        *why = QStringLiteral("its folder cannot be made");
        return false;
    }
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db_.setDatabaseName(path_);
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db_.open()) {
        *error = db_.lastError();
        return false;
    }
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !q.next()) {
        *error = q.lastError();
        return false;
    }
    if (q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        *why = QStringLiteral("the file cannot be written");
        return false;
    }
    // In WAL mode a kill loses at most what was not committed; NORMAL only
    // leaves the last commits to the operating system's cache.
    if (!q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"))) {
        *error = q.lastError();
        return false;
    }
    if (!restartHandled_) {
        // The first open of a run looks the file over once.
        if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next()) {
            *error = q.lastError();
            return false;
        }
        if (q.value(0).toString() != QLatin1String("ok")) {
            *error = QSqlError(QString(), q.value(0).toString(), QSqlError::StatementError,
                               QString::number(sqlite_code::Corrupt));
            return false;
        }
    }
    q.finish();
    if (!migrateSchema(db_, error, why))
        return false;
    if (!restartHandled_) {
        if (!closeLeftOpenOutages(error))
            return false;
        restartHandled_ = true;
    }
    return true;
}

bool JournalStore::closeLeftOpenOutages(QSqlError *error)
{
    QSqlQuery q(db_);
    // The last time the program is known to have run: its heartbeat, else the
    // end of its last minute.
    qint64 last = 0;
    if (!q.exec(QStringLiteral("SELECT coalesce((SELECT value FROM state WHERE key = "
                               "'heartbeat_ms'), (SELECT max(minute_ms) + 60000 FROM minutes), 0)"))
        || !q.next()) {
        *error = q.lastError();
        return false;
    }
    last = q.value(0).toLongLong();
    q.prepare(QStringLiteral("UPDATE outages SET end_ms = max(start_ms, :last),"
                             " closed_at_restart = 1 WHERE end_ms IS NULL"));
    q.bindValue(QStringLiteral(":last"), last);
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    if (q.numRowsAffected() > 0)
        trace(QStringLiteral("journal: %1 outage(s) left open by the last run closed at %2")
                  .arg(q.numRowsAffected())
                  .arg(last),
              diagnostics::Channel::None);
    return true;
}

void JournalStore::keepDamaged()
{
    close();
    const QString kept = path_ + QStringLiteral(".damaged");
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(kept + suffix);
    QFile::rename(path_, kept);
    QFile::rename(path_ + QStringLiteral("-wal"), kept + QStringLiteral("-wal"));
    QFile::remove(path_ + QStringLiteral("-shm"));
    // A new file needs the outage that is still going on.
    if (liveOutage_) {
        auto &outages = waiting_.outages;
        const bool waits = std::any_of(outages.begin(), outages.end(), [this](const Outage &o) {
            return o.startMs == liveOutage_->startMs;
        });
        if (!waits)
            outages.insert(outages.begin(), *liveOutage_);
    }
    say(onProblem, QStringLiteral("The connection journal %1 was damaged; it is kept as %2 and a "
                                  "new journal begins.")
                       .arg(path_, kept));
}

void JournalStore::reportFailure(const QString &why)
{
    if (failing_)
        return;
    failing_ = true;
    say(onProblem, QStringLiteral("The connection journal %1 cannot be written: %2. It is "
                                  "written again as soon as that works.")
                       .arg(path_, why));
}

void JournalStore::mergeIntoWaiting(const JournalBatch &batch)
{
    waiting_.minutes.insert(waiting_.minutes.end(), batch.minutes.begin(), batch.minutes.end());
    if (waiting_.minutes.size() > size_t(kMaxWaitingMinutes))
        waiting_.minutes.erase(waiting_.minutes.begin(),
                               waiting_.minutes.end() - kMaxWaitingMinutes);
    for (const Outage &o : batch.outages) {
        std::erase_if(waiting_.outages, [&o](const Outage &w) { return w.startMs == o.startMs; });
        waiting_.outages.push_back(o);
    }
    waiting_.changes.insert(waiting_.changes.end(), batch.changes.begin(), batch.changes.end());
    waiting_.heartbeatMs = std::max(waiting_.heartbeatMs, batch.heartbeatMs);
}

std::optional<qint64> JournalStore::targetId(const QString &name, QSqlError *error)
{
    if (const auto it = targetIds_.constFind(name); it != targetIds_.constEnd())
        return *it;
    QSqlQuery q(db_);
    q.prepare(
        QStringLiteral("INSERT INTO targets (name) VALUES (:name) ON CONFLICT (name) DO NOTHING"));
    q.bindValue(QStringLiteral(":name"), text(name));
    if (!q.exec()) {
        *error = q.lastError();
        return std::nullopt;
    }
    q.prepare(QStringLiteral("SELECT id FROM targets WHERE name = :name"));
    q.bindValue(QStringLiteral(":name"), text(name));
    if (!q.exec() || !q.next()) {
        *error = q.lastError();
        return std::nullopt;
    }
    const qint64 id = q.value(0).toLongLong();
    targetIds_.insert(name, id);
    return id;
}

bool JournalStore::writeWaiting(QSqlError *error)
{
    if (!db_.transaction()) {
        *error = db_.lastError();
        return false;
    }
    const auto fail = [this, error](const QSqlQuery &q) {
        if (q.lastError().isValid())
            *error = q.lastError();
        db_.rollback();
        // Targets added in the transaction are gone with it.
        targetIds_.clear();
        return false;
    };
    QSqlQuery q(db_);
    for (const MinuteRow &m : waiting_.minutes) {
        const auto target = targetId(m.target, error);
        if (!target)
            return fail(q);
        q.prepare(kUpsertMinute);
        q.bindValue(QStringLiteral(":minute"), m.minuteMs);
        q.bindValue(QStringLiteral(":target"), *target);
        q.bindValue(QStringLiteral(":sent"), m.sent);
        q.bindValue(QStringLiteral(":answered"), m.answered);
        q.bindValue(QStringLiteral(":min"), nullable(m.minRttUs));
        q.bindValue(QStringLiteral(":avg"), nullable(m.avgRttUs));
        q.bindValue(QStringLiteral(":max"), nullable(m.maxRttUs));
        q.bindValue(QStringLiteral(":jitter"), nullable(m.jitterUs));
        q.bindValue(QStringLiteral(":gwsent"), m.gatewaySent);
        q.bindValue(QStringLiteral(":gwanswered"), m.gatewayAnswered);
        if (!q.exec())
            return fail(q);
    }
    for (const Outage &o : waiting_.outages) {
        q.prepare(kUpsertOutage);
        q.bindValue(QStringLiteral(":start"), o.startMs);
        q.bindValue(QStringLiteral(":end"), nullable(o.endMs));
        q.bindValue(QStringLiteral(":target"), text(o.target));
        q.bindValue(QStringLiteral(":scope"), scopeName(o.scope));
        q.bindValue(QStringLiteral(":restart"), o.closedAtRestart ? 1 : 0);
        if (!q.exec())
            return fail(q);
    }
    for (const Change &c : waiting_.changes) {
        // The journal's own last value is the previous one; the same value
        // again (the first report after a start) is no change.
        q.prepare(QStringLiteral("SELECT new_value FROM changes WHERE kind = :kind"
                                 " ORDER BY at_ms DESC, id DESC LIMIT 1"));
        q.bindValue(QStringLiteral(":kind"), changeKindName(c.kind));
        if (!q.exec())
            return fail(q);
        const std::optional<QString> last
            = q.next() ? std::optional<QString>(q.value(0).toString()) : std::nullopt;
        if (last == c.current)
            continue;
        const QString previous = last.value_or(c.previous);
        q.prepare(QStringLiteral("INSERT INTO changes (at_ms, kind, old_value, new_value)"
                                 " VALUES (:at, :kind, :old, :new)"));
        q.bindValue(QStringLiteral(":at"), c.atMs);
        q.bindValue(QStringLiteral(":kind"), changeKindName(c.kind));
        q.bindValue(QStringLiteral(":old"), previous.isEmpty()
                                                ? QVariant(QMetaType::fromType<QString>())
                                                : QVariant(previous));
        q.bindValue(QStringLiteral(":new"), text(c.current));
        if (!q.exec())
            return fail(q);
    }
    if (waiting_.heartbeatMs > 0) {
        q.prepare(QStringLiteral("INSERT INTO state (key, value) VALUES ('heartbeat_ms', :at)"
                                 " ON CONFLICT (key) DO UPDATE SET value = excluded.value"));
        q.bindValue(QStringLiteral(":at"), waiting_.heartbeatMs);
        if (!q.exec())
            return fail(q);
    }
    if (!db_.commit()) {
        *error = db_.lastError();
        db_.rollback();
        targetIds_.clear();
        return false;
    }
    return true;
}

bool JournalStore::prune(qint64 nowMs, QSqlError *error)
{
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("DELETE FROM minutes WHERE minute_ms < :cutoff"));
    q.bindValue(QStringLiteral(":cutoff"), nowMs - qint64(keepDays_) * 24 * 3600 * 1000);
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    return true;
}

void JournalStore::setKeepDays(int days)
{
    if (days == keepDays_)
        return;
    keepDays_ = days;
    writesSincePrune_ = 0;
}

bool JournalStore::clear(QString *error)
{
    if (!open()) {
        *error = QStringLiteral("%1 cannot be opened").arg(path_);
        return false;
    }
    if (!db_.transaction()) {
        *error = reason(db_.lastError());
        return false;
    }
    QSqlQuery q(db_);
    // Targets are named by minute rows only; the outages and changes hold
    // their own texts.
    for (const char *statement :
         {"DELETE FROM minutes", "DELETE FROM outages WHERE end_ms IS NOT NULL",
          "DELETE FROM changes", "DELETE FROM targets"}) {
        if (!q.exec(QString::fromLatin1(statement))) {
            *error = reason(q.lastError());
            q.finish();
            db_.rollback();
            return false;
        }
    }
    q.finish();
    if (!db_.commit()) {
        *error = reason(db_.lastError());
        db_.rollback();
        return false;
    }
    targetIds_.clear();
    waiting_.minutes.clear();
    waiting_.changes.clear();
    std::erase_if(waiting_.outages, [](const Outage &o) { return o.endMs.has_value(); });
    // Giving the space back is a bonus: a reader that holds the file open
    // only leaves it larger.
    if (!q.exec(QStringLiteral("VACUUM")))
        trace(QStringLiteral("journal: not compacted after clearing: ") + q.lastError().text(),
              diagnostics::Channel::None);
    else
        q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    trace(QStringLiteral("journal: history cleared"), diagnostics::Channel::None);
    return true;
}

bool JournalStore::write(const JournalBatch &batch)
{
    mergeIntoWaiting(batch);
    if (!open())
        return false;
    QSqlError error;
    bool written = writeWaiting(&error);
    if (!written && isDamage(sqliteCode(error))) {
        keepDamaged();
        written = open() && writeWaiting(&error);
    }
    if (!written) {
        close();
        reportFailure(reason(error));
        if (!mayPass(sqliteCode(error))) {
            trace(QStringLiteral("journal: rows dropped that cannot be written: ") + error.text(),
                  diagnostics::Channel::None);
            waiting_ = JournalBatch{};
        }
        return false;
    }
    for (const Outage &o : waiting_.outages) {
        if (!o.endMs)
            liveOutage_ = o;
        else if (liveOutage_ && liveOutage_->startMs == o.startMs)
            liveOutage_.reset();
    }
    const qint64 heartbeat = waiting_.heartbeatMs;
    waiting_ = JournalBatch{};
    if (failing_) {
        failing_ = false;
        say(onRecovered, QStringLiteral("The connection journal %1 is written again.").arg(path_));
    }
    // Old minutes go once an hour of writes; the first write of a run does it too.
    if (heartbeat > 0 && (writesSincePrune_ == 0 || writesSincePrune_ >= 60)) {
        if (!prune(heartbeat, &error))
            trace(QStringLiteral("journal: old minutes not removed: ") + error.text(),
                  diagnostics::Channel::None);
        writesSincePrune_ = 0;
    }
    ++writesSincePrune_;
    return true;
}

} // namespace quovex::journal
