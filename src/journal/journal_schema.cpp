#include "journal/journal_schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <vector>

namespace quovex::journal {

namespace {

/** The statements of each step; step n brings version n-1 to n. */
const std::vector<std::vector<const char *>> &steps()
{
    static const std::vector<std::vector<const char *>> list = {
        {
            "CREATE TABLE targets (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)",
            "CREATE TABLE minutes ("
            " minute_ms INTEGER PRIMARY KEY,"
            " target_id INTEGER NOT NULL REFERENCES targets (id),"
            " sent INTEGER NOT NULL,"
            " answered INTEGER NOT NULL,"
            " min_us INTEGER, avg_us INTEGER, max_us INTEGER, jitter_us INTEGER)",
            "CREATE TABLE outages ("
            " id INTEGER PRIMARY KEY,"
            " start_ms INTEGER NOT NULL UNIQUE,"
            " end_ms INTEGER,"
            " target TEXT NOT NULL,"
            " scope TEXT NOT NULL CHECK (scope IN ('internet', 'local', 'unknown')))",
            "CREATE TABLE changes ("
            " id INTEGER PRIMARY KEY,"
            " at_ms INTEGER NOT NULL,"
            " kind TEXT NOT NULL,"
            " old_value TEXT,"
            " new_value TEXT NOT NULL)",
            "CREATE INDEX changes_by_time ON changes (at_ms)",
        },
        {
            "ALTER TABLE minutes ADD COLUMN gateway_sent INTEGER NOT NULL DEFAULT 0",
            "ALTER TABLE minutes ADD COLUMN gateway_answered INTEGER NOT NULL DEFAULT 0",
            "ALTER TABLE outages ADD COLUMN closed_at_restart INTEGER NOT NULL DEFAULT 0",
            "CREATE TABLE state (key TEXT PRIMARY KEY, value INTEGER NOT NULL)",
            "CREATE INDEX changes_by_kind ON changes (kind, at_ms)",
        },
    };
    return list;
}

} // namespace

int sqliteCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : 0;
}

int schemaVersion(QSqlDatabase &db, QSqlError *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
        if (error)
            *error = q.lastError();
        return -1;
    }
    return q.value(0).toInt();
}

bool migrateSchema(QSqlDatabase &db, QSqlError *error, QString *why)
{
    Q_ASSERT(steps().size() == size_t(kSchemaVersion));
    const int version = schemaVersion(db, error);
    if (version < 0)
        return false;
    if (version > kSchemaVersion) {
        if (why)
            *why = QStringLiteral("it was written by a newer version of Quovex (schema %1)")
                       .arg(version);
        return false;
    }
    for (int step = version + 1; step <= kSchemaVersion; ++step) {
        if (!db.transaction()) {
            if (error)
                *error = db.lastError();
            return false;
        }
        QSqlQuery q(db);
        bool ok = true;
        for (const char *statement : steps()[size_t(step - 1)]) {
            if (!q.exec(QString::fromLatin1(statement))) {
                ok = false;
                break;
            }
        }
        if (ok)
            ok = q.exec(QStringLiteral("PRAGMA user_version = %1").arg(step));
        if (!ok) {
            if (error)
                *error = q.lastError();
            db.rollback();
            return false;
        }
        if (!db.commit()) {
            if (error)
                *error = db.lastError();
            db.rollback();
            return false;
        }
    }
    return true;
}

} // namespace quovex::journal
