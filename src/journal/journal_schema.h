#pragma once

#include <QString>

class QSqlDatabase;
class QSqlError;

namespace quovex::journal {

/** The journal's schema version (PRAGMA user_version) that this program writes
 *  and reads. Version 1 held the pings' minutes, outages and changes; version 2
 *  added the gateway echoes per minute, the mark of an outage closed at a later
 *  start and the heartbeat. */
inline constexpr int kSchemaVersion = 2;

/** The database's user_version; -1 when it cannot be read. */
int schemaVersion(QSqlDatabase &db, QSqlError *error = nullptr);

/** Brings the database from its version up to kSchemaVersion, one transaction
 *  per step, starting from an empty file (version 0). False with `error` when a
 *  step fails (that step is rolled back) or the file is newer than this program. */
bool migrateSchema(QSqlDatabase &db, QSqlError *error, QString *why = nullptr);

/** SQLite's primary result code of an error ("11" → 11); 0 when it has none. */
int sqliteCode(const QSqlError &error);

namespace sqlite_code {
constexpr int Perm = 3;
constexpr int Busy = 5;
constexpr int Locked = 6;
constexpr int NoMemory = 7;
constexpr int ReadOnly = 8;
constexpr int IoError = 10;
constexpr int Corrupt = 11;
constexpr int Full = 13;
constexpr int CantOpen = 14;
constexpr int NotADatabase = 26;
} // namespace sqlite_code

} // namespace quovex::journal
