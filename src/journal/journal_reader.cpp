/*
 * Answers questions about a time range from an SQLite file. open() must succeed first: it sets up
 * the connection that the query methods share and accepts one schema version. The range queries
 * bind their two ends, run the SQL and turn the rows into plain structs, where NULL leaves an
 * optional field empty. A failed query does not set error_; its result stays empty or partly
 * filled, so callers cannot tell it from a range without rows.
 */
#include "journal/journal_reader.h"

#include "journal/journal_schema.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace quovex::journal {

namespace {

// Qt registers connections by name for the whole program, so readers alive together need different
// names; atomic, as readers may be created on several threads.
std::atomic<int> connectionCount{0};

// Keeps NULL apart from 0, which toLongLong() alone would merge.
std::optional<qint64> optionalInt(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong());
}

OutageScope scopeFromName(const QString &name)
{
    if (name == QLatin1String("internet"))
        return OutageScope::Internet;
    if (name == QLatin1String("local"))
        return OutageScope::Local;
    return OutageScope::Unknown;
}

// Text other than the two names tested becomes Target, so a new kind needs its own test here.
ChangeKind kindFromName(const QString &name)
{
    if (name == QLatin1String("public_address"))
        return ChangeKind::PublicAddress;
    if (name == QLatin1String("gateway"))
        return ChangeKind::Gateway;
    return ChangeKind::Target;
}

/** Names the range once, so that each placeholder occurs once in a query. */
const QString kRange = QStringLiteral("WITH range(lo, hi) AS (SELECT :from, :to) ");

void bindRange(QSqlQuery &q, qint64 fromMs, qint64 toMs)
{
    q.bindValue(QStringLiteral(":from"), fromMs);
    q.bindValue(QStringLiteral(":to"), toMs);
}

} // namespace

JournalReader::JournalReader()
    : connectionName_(QStringLiteral("quovex-journal-reader-%1").arg(++connectionCount))
{}

JournalReader::~JournalReader()
{
    if (db_.isValid())
        db_.close();
    // removeDatabase() expects no handle to be using the connection, so this one is dropped first.
    db_ = QSqlDatabase();
    if (QSqlDatabase::contains(connectionName_))
        QSqlDatabase::removeDatabase(connectionName_);
}

bool JournalReader::open(const QString &path)
{
    error_.clear();
    if (!QFileInfo(path).isFile()) {
        error_ = QStringLiteral("there is no journal at %1").arg(path);
        return false;
    }
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    // Options take effect on opening, hence the close first. SQLite may open a file before reading
    // it, so an attempt counts only when schemaVersion() gives no negative number as well.
    const auto tryOpen = [this](const QString &name, const QString &options) {
        db_.close();
        db_.setDatabaseName(name);
        db_.setConnectOptions(options);
        return db_.open() && schemaVersion(db_) >= 0;
    };
    const QString readOnly = QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000");
    // A journal in a folder that cannot be written has no room for SQLite's
    // shared-memory file; read as it stands then.
    if (!tryOpen(path, readOnly)
        && !tryOpen(QStringLiteral("file:%1?immutable=1").arg(path),
                    readOnly + QStringLiteral(";QSQLITE_OPEN_URI"))) {
        error_ = QStringLiteral("%1 cannot be read: %2").arg(path, db_.lastError().text());
        return false;
    }
    // Keeps the temporary table of minuteBuckets() in memory; a read-only connection can still
    // fill it.
    QSqlQuery(db_).exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    const int version = schemaVersion(db_);
    // Only an exact match is accepted. A higher number, a lower positive one and 0 each get their
    // own message, and closing makes later queries fail.
    if (version != kSchemaVersion) {
        error_ = version > kSchemaVersion
                     ? QStringLiteral("%1 was written by a newer version of Quovex").arg(path)
                 : version > 0
                     ? QStringLiteral("%1 is from an older version of Quovex; start Quovex once "
                                      "to bring it up to date")
                           .arg(path)
                     : QStringLiteral("%1 is not a connection journal").arg(path);
        db_.close();
        return false;
    }
    return true;
}

// Rows keep their full times, not cut to the range. Touching is not overlapping: for 1000 to 2000,
// an outage from 500 to 1000 is left out and one from 500 to 1001 is in. A NULL end means still
// open.
std::vector<Outage> JournalReader::outages(qint64 fromMs, qint64 toMs) const
{
    std::vector<Outage> list;
    QSqlQuery q(db_);
    q.prepare(kRange
              + QStringLiteral("SELECT id, start_ms, end_ms, target, scope, closed_at_restart"
                               " FROM outages, range WHERE start_ms < hi"
                               " AND (end_ms IS NULL OR end_ms > lo) ORDER BY start_ms"));
    bindRange(q, fromMs, toMs);
    if (!q.exec())
        return list;
    while (q.next()) {
        Outage o;
        o.id = q.value(0).toLongLong();
        o.startMs = q.value(1).toLongLong();
        o.endMs = optionalInt(q.value(2));
        o.target = q.value(3).toString();
        o.scope = scopeFromName(q.value(4).toString());
        o.closedAtRestart = q.value(5).toInt() != 0;
        list.push_back(o);
    }
    return list;
}

// Runs up to three queries: outages, minute totals, then the averages for the median. A figure
// whose divisor would be 0 keeps its initial value.
JournalSummary JournalReader::summary(qint64 fromMs, qint64 toMs) const
{
    JournalSummary s;
    s.fromMs = fromMs;
    s.toMs = toMs;
    QSqlQuery q(db_);
    // Each outage counts with its part inside the range.
    q.prepare(kRange
              + QStringLiteral(
                  ", o AS (SELECT max(start_ms, lo) AS s, min(coalesce(end_ms, hi), hi) AS e"
                  " FROM outages, range WHERE start_ms < hi AND (end_ms IS NULL OR end_ms > lo))"
                  " SELECT count(*), coalesce(sum(max(e - s, 0)), 0),"
                  " coalesce(max(max(e - s, 0)), 0) FROM o"));
    // For a range of 0 to 10000, an outage from 500 to 1500 and one open since 8000 count 1000 and
    // 2000: downtime 3000, longest 2000.
    bindRange(q, fromMs, toMs);
    if (q.exec() && q.next()) {
        s.outageCount = q.value(0).toInt();
        s.downtimeMs = q.value(1).toLongLong();
        s.longestOutageMs = q.value(2).toLongLong();
    }
    q.prepare(kRange
              + QStringLiteral(
                  "SELECT count(*), coalesce(sum(sent), 0), coalesce(sum(answered), 0),"
                  // A minute has a jitter from two answers on: its pairs weigh it.
                  " sum(jitter_us * (answered - 1)), sum(max(answered - 1, 0) * (jitter_us >= 0)),"
                  " count(avg_us)"
                  " FROM minutes, range WHERE minute_ms >= lo AND minute_ms < hi"));
    bindRange(q, fromMs, toMs);
    qint64 averages = 0;
    if (q.exec() && q.next()) {
        averages = q.value(5).toLongLong();
        // Each stored row counts as a full minute, however few pings it holds.
        s.monitoredMs = q.value(0).toLongLong() * kMinuteMs;
        s.pingsSent = q.value(1).toLongLong();
        s.pingsAnswered = q.value(2).toLongLong();
        const qint64 pairs = q.value(4).toLongLong();
        // Adding half the divisor rounds to the nearest: a sum of 5 over 2 pairs gives (5 + 1) / 2
        // = 3.
        if (pairs > 0)
            s.jitterUs = (q.value(3).toLongLong() + pairs / 2) / pairs;
    }
    if (s.pingsSent > 0)
        s.lossPercent = 100.0 * double(s.pingsSent - s.pingsAnswered) / double(s.pingsSent);
    // Downtime comes from outages, not minute rows, so it can exceed the monitored time: 900000 ms
    // against 600000 would give -50, held at 0.
    if (s.monitoredMs > 0)
        s.availabilityPercent
            = std::clamp(100.0 * (1.0 - double(s.downtimeMs) / double(s.monitoredMs)), 0.0, 100.0);
    // The middle one of the ordered minute averages, or the mean of the two
    // middle ones, rounded. They are picked here from the values: SQLite's
    // ORDER BY sorts them all, which takes three times as long.
    if (averages > 0) {
        QSqlQuery values(db_);
        values.setForwardOnly(true);
        values.prepare(kRange
                       + QStringLiteral("SELECT avg_us FROM minutes, range WHERE minute_ms >= lo"
                                        " AND minute_ms < hi AND avg_us IS NOT NULL"));
        bindRange(values, fromMs, toMs);
        std::vector<double> list;
        list.reserve(size_t(averages));
        if (values.exec())
            while (values.next())
                list.push_back(values.value(0).toDouble());
        if (!list.empty()) {
            // nth_element() puts the lower middle value in place with nothing smaller after it, so
            // the upper middle is the least of the rest. For 40, 10, 30, 20 the index is 1: 20 and
            // 30 give 25. An odd count needs no second value, which also covers a list of one.
            const auto middle = list.begin() + std::ptrdiff_t((list.size() - 1) / 2);
            std::nth_element(list.begin(), middle, list.end());
            const double median = list.size() % 2 != 0
                                      ? *middle
                                      : (*middle + *std::min_element(middle + 1, list.end())) / 2;
            s.medianRttUs = std::llround(median);
        }
    }
    return s;
}

std::vector<MinuteBucket> JournalReader::minuteBuckets(qint64 fromMs, qint64 toMs,
                                                       int bucketCount) const
{
    std::vector<MinuteBucket> buckets;
    if (bucketCount <= 0 || toMs <= fromMs)
        return buckets;
    // Multiplying before dividing spreads the remainder, and each slice ends where the next
    // starts: 0 to 100 in 3 gives 0 to 33, 33 to 66, 66 to 100.
    const qint64 span = toMs - fromMs;
    buckets.resize(size_t(bucketCount));
    for (int i = 0; i < bucketCount; ++i) {
        buckets[size_t(i)].fromMs = fromMs + span * i / bucketCount;
        buckets[size_t(i)].toMs = fromMs + span * (i + 1) / bucketCount;
    }
    // The table stays on the connection between calls, so it is emptied before use. From here on,
    // a failure returns the slices with their bounds but without figures.
    QSqlQuery q(db_);
    // The slices go into a table of their own, numbered in time order, so
    // that the minutes are found by their key slice after slice and grouped
    // by the slice's number without sorting them.
    if (!q.exec(
            QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS slices"
                           " (i INTEGER PRIMARY KEY, lo INTEGER NOT NULL, hi INTEGER NOT NULL)"))
        || !q.exec(QStringLiteral("DELETE FROM temp.slices")))
        return buckets;
    // Uses the same formula as the loop above, so row i has the bounds of buckets[i]. The
    // recursion runs while i + 1 < n: for 3 slices it yields 0, 1, 2.
    q.prepare(QStringLiteral(
        "WITH RECURSIVE p(lo, hi, n) AS (SELECT :from, :to, :count),"
        " s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s, p WHERE i + 1 < n)"
        " INSERT INTO temp.slices SELECT i, lo + (hi - lo) * i / n, lo + (hi - lo) * (i + 1) / n"
        " FROM s, p"));
    bindRange(q, fromMs, toMs);
    q.bindValue(QStringLiteral(":count"), bucketCount);
    if (!q.exec())
        return buckets;
    // A minute without answers has no average: its answers (0) weigh nothing.
    q.prepare(QStringLiteral(
        "SELECT i, min(min_us), sum(avg_us * answered) / nullif(sum(answered), 0), max(max_us),"
        " sum(sent), sum(answered), sum(gateway_sent), sum(gateway_answered)"
        " FROM temp.slices JOIN minutes ON minute_ms >= lo AND minute_ms < hi GROUP BY i"));
    if (!q.exec())
        return buckets;
    // Slices without minutes yield no row and keep their initial figures. A minute belongs to the
    // slice in which it starts.
    while (q.next()) {
        const qint64 index = q.value(0).toLongLong();
        if (index < 0 || index >= bucketCount)
            continue;
        MinuteBucket &b = buckets[size_t(index)];
        b.minRttUs = optionalInt(q.value(1));
        // Weighted by answers: 50 at 10000 us and 10 at 40000 us give 900000 / 60 = 15000, not
        // 25000. With no answers, nullif() makes it NULL.
        b.avgRttUs = optionalInt(q.value(2));
        b.maxRttUs = optionalInt(q.value(3));
        b.sent = q.value(4).toLongLong();
        b.answered = q.value(5).toLongLong();
        b.gatewaySent = q.value(6).toLongLong();
        b.gatewayAnswered = q.value(7).toLongLong();
    }
    return buckets;
}

// The join supplies the target's name and leaves out a minute whose target_id has no row in
// targets.
std::vector<MinuteRow> JournalReader::minutes(qint64 fromMs, qint64 toMs) const
{
    std::vector<MinuteRow> list;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(kRange
              + QStringLiteral("SELECT minute_ms, name, sent, answered, min_us, avg_us, max_us,"
                               " jitter_us, gateway_sent, gateway_answered"
                               " FROM range, minutes JOIN targets ON targets.id = target_id"
                               " WHERE minute_ms >= lo AND minute_ms < hi ORDER BY minute_ms"));
    bindRange(q, fromMs, toMs);
    if (!q.exec())
        return list;
    while (q.next()) {
        MinuteRow m;
        m.minuteMs = q.value(0).toLongLong();
        m.target = q.value(1).toString();
        m.sent = q.value(2).toInt();
        m.answered = q.value(3).toInt();
        m.minRttUs = optionalInt(q.value(4));
        m.avgRttUs = optionalInt(q.value(5));
        m.maxRttUs = optionalInt(q.value(6));
        m.jitterUs = optionalInt(q.value(7));
        m.gatewaySent = q.value(8).toInt();
        m.gatewayAnswered = q.value(9).toInt();
        list.push_back(std::move(m));
    }
    return list;
}

// Changes with the same at_ms are ordered by id, so their sequence is stable.
std::vector<Change> JournalReader::changes(qint64 fromMs, qint64 toMs) const
{
    std::vector<Change> list;
    QSqlQuery q(db_);
    q.prepare(kRange
              + QStringLiteral("SELECT at_ms, kind, coalesce(old_value, ''), new_value"
                               " FROM changes, range WHERE at_ms >= lo AND at_ms < hi"
                               " ORDER BY at_ms, id"));
    bindRange(q, fromMs, toMs);
    if (!q.exec())
        return list;
    while (q.next())
        list.push_back(Change{q.value(0).toLongLong(), kindFromName(q.value(1).toString()),
                              q.value(2).toString(), q.value(3).toString()});
    return list;
}

// min() over an empty table still gives a row with NULL, and the outer min() skips NULLs: minutes
// from 5000, no outages and changes from 3000 give 3000. A failed query returns no value, like an
// empty journal.
std::optional<qint64> JournalReader::firstRecordMs() const
{
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("SELECT min(t) FROM (SELECT min(minute_ms) AS t FROM minutes"
                               " UNION ALL SELECT min(start_ms) FROM outages"
                               " UNION ALL SELECT min(at_ms) FROM changes)"))
        || !q.next())
        return std::nullopt;
    return optionalInt(q.value(0));
}

} // namespace quovex::journal
