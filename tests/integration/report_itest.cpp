// The report on the command line: the program itself, run with --report
// against a journal prepared in a temporary data folder, with no display and
// inside the test's private network namespace, also while the journal is
// open for writing.

#include "journal/journal_report.h"
#include "journal/journal_store.h"
#include "netns.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace quovex;
using namespace quovex::journal;

namespace {

// Writes one journal of sixty minutes and four outages in initTestCase(), then lets the tests
// start the program through run() and check its exit code and output. Expected times hang on now_
// and minuteNow_, taken once, so they stay fixed while the clock runs on. Qt Test calls the slots
// in order of declaration, and the tests rely on it: text() counts 1800 pings before
// readsWhileWritten() adds 200, and noJournal() closes the shared store. The target below holds
// quotes and a comma, to try JSON escaping and CSV quoting.
const QString kOdd = QStringLiteral("a \"quoted\", target");

// What one start of the program left behind; exitCode stays -1 when it did not start, crashed or
// ran out of time.
struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

} // namespace

class ReportTest : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // The program is not told this path: it has to arrive at the same file from the XDG_DATA_HOME
    // that run() sets.
    QString path_;
    qint64 now_ = 0;
    // now_ rounded down to the full minute, the base of ago(); up to 59.999 s before now_.
    qint64 minuteNow_ = 0;
    std::unique_ptr<JournalStore> store_;

    // Starts the program and waits for its end. With a wrapper, the wrapper is started instead and
    // gets its own arguments first, then the program's path and `args`.
    Run run(const QStringList &args, const QString &wrapper = QString(),
            const QStringList &wrapperArgs = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        // No display at all: a window system would fail at once.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Overrides an inherited platform such as offscreen, with which a graphical start would
        // succeed even without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (!wrapper.isEmpty()) {
            // LeakSanitizer cannot work under a tracer.
            const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
            // Options are joined with a colon, so inherited ones stay in force: "a=1" becomes
            // "a=1:detect_leaks=0".
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
        }
        p.setProcessEnvironment(env);
        if (wrapper.isEmpty())
            p.start(QStringLiteral(QUOVEX_BINARY), args);
        else
            p.start(wrapper, wrapperArgs + QStringList{QStringLiteral(QUOVEX_BINARY)} + args);
        Run r;
        // False after a failed start as well as after 30 s; the destructor of `p` kills a process
        // that still runs.
        if (!p.waitForFinished(30000))
            return r;
        // After a crash exitCode() has no meaning, so -1 stands in for it and cannot pass for a
        // success.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }
    // Counts back from the full minute, not from now_. Negative seconds go forward: ago(30, -30)
    // is 29 min 30 s before minuteNow_.
    qint64 ago(int minutes, int seconds = 0) const
    {
        return minuteNow_ - minutes * kMinuteMs - seconds * 1000LL;
    }

private slots:
    void initTestCase()
    {
        path_ = home_.filePath(QStringLiteral("data/Brightfold/Quovex/journal.sqlite"));
        now_ = QDateTime::currentMSecsSinceEpoch();
        minuteNow_ = now_ - now_ % kMinuteMs;
        JournalBatch b;
        // Covers ago(60) to ago(1) and leaves the minute at minuteNow_ free for
        // readsWhileWritten(). The sums are 60 * 30 = 1800 sent and 60 * 29 = 1740 answered.
        for (int i = 60; i >= 1; --i) {
            MinuteRow m;
            m.minuteMs = ago(i);
            m.target = QStringLiteral("8.8.8.8");
            m.sent = 30;
            m.answered = 29;
            m.minRttUs = 9000;
            // One slow minute tells a median from a mean: the median stays at 12 ms, while the
            // mean would be (59 * 12 + 90) / 60 = 13.3 ms.
            m.avgRttUs = i == 30 ? 90000 : 12000;
            m.maxRttUs = 40000;
            m.jitterUs = 700;
            m.gatewaySent = m.gatewayAnswered = 15;
            b.minutes.push_back(m);
        }
        // The first lies 14400 minutes, ten days, back and shows in the long spans alone. The next
        // two last 60 s and 30 s, the latter closed at a restart; the last has no end and is still
        // going on.
        b.outages = {
            Outage{0, ago(14400), ago(14398), QStringLiteral("8.8.8.8"), OutageScope::Internet,
                   false},
            Outage{0, ago(50), ago(49), QStringLiteral("8.8.8.8"), OutageScope::Local, false},
            Outage{0, ago(30), ago(30, -30), kOdd, OutageScope::Unknown, true},
            Outage{0, ago(2), std::nullopt, QStringLiteral("8.8.8.8"), OutageScope::Internet,
                   false},
        };
        b.heartbeatMs = now_;
        // Kept open, as the running program keeps it.
        store_ = std::make_unique<JournalStore>(path_);
        QVERIFY(store_->write(b));
    }
    // Does nothing if noJournal() has already closed the store.
    void cleanupTestCase() { store_.reset(); }

    void json()
    {
        const Run r
            = run({QStringLiteral("--report"), QStringLiteral("--format"), QStringLiteral("json"),
                   QStringLiteral("--since"), QStringLiteral("24h")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QJsonParseError error;
        const QJsonObject report = QJsonDocument::fromJson(r.out, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const QJsonArray outages = report.value(QStringLiteral("outages")).toArray();
        // The outage of ten days ago falls outside the 24 hours.
        QCOMPARE(outages.size(), 3);
        const QJsonObject first = outages[0].toObject();
        QCOMPARE(first.value(QStringLiteral("start")).toString(), isoTime(ago(50)));
        // The line above compares with the journal's own isoTime(), which would hide an offset
        // wrong on both sides; here the UTC offset is pinned as text.
        QVERIFY(first.value(QStringLiteral("start")).toString().endsWith(QStringLiteral("+00:00")));
        QCOMPARE(first.value(QStringLiteral("end")).toString(), isoTime(ago(49)));
        QCOMPARE(first.value(QStringLiteral("duration_s")).toDouble(), 60.0);
        QCOMPARE(first.value(QStringLiteral("scope")).toString(), QStringLiteral("local"));
        QCOMPARE(first.value(QStringLiteral("target")).toString(), QStringLiteral("8.8.8.8"));
        const QJsonObject second = outages[1].toObject();
        QCOMPARE(second.value(QStringLiteral("scope")).toString(), QStringLiteral("unknown"));
        QCOMPARE(second.value(QStringLiteral("target")).toString(), kOdd);
        QVERIFY(second.value(QStringLiteral("closed_at_restart")).toBool());
        const QJsonObject lasting = outages[2].toObject();
        // A missing key would be undefined, not null, so this also demands that "end" is present.
        QVERIFY(lasting.value(QStringLiteral("end")).isNull());
        const double lastingS = lasting.value(QStringLiteral("duration_s")).toDouble();
        // The outage began 120 s before minuteNow_ and must reach at least to now_. With now_ 45 s
        // into its minute that makes 165 s or more; even at 59.999 s the upper bound leaves about
        // 20 s for the program to run.
        QVERIFY2(lastingS >= 120.0 + (now_ - minuteNow_) / 1000.0 && lastingS < 200.0,
                 qPrintable(QString::number(lastingS)));

        const QJsonObject s = report.value(QStringLiteral("summary")).toObject();
        QCOMPARE(s.value(QStringLiteral("outages")).toInt(), 3);
        // (1800 - 1740) / 1800 = 3.333 %, rounded to three decimals.
        QCOMPARE(s.value(QStringLiteral("loss_pct")).toDouble(), 3.333);
        QCOMPARE(s.value(QStringLiteral("median_rtt_ms")).toDouble(), 12.0);
        QCOMPARE(s.value(QStringLiteral("jitter_ms")).toDouble(), 0.7);
        // Sixty minute rows of 60 s each.
        QCOMPARE(s.value(QStringLiteral("monitored_s")).toDouble(), 3600.0);
        QCOMPARE(s.value(QStringLiteral("longest_outage_s")).toDouble(), lastingS);
        const double downtime = s.value(QStringLiteral("downtime_s")).toDouble();
        // The two ended outages give 60 + 30 = 90 s.
        QCOMPARE(downtime, 90.0 + lastingS);
        // Rounds the percentage to three decimals: a downtime of 240 s gives 93333.3, rounded to
        // 93333, hence 93.333.
        QCOMPARE(s.value(QStringLiteral("availability_pct")).toDouble(),
                 std::round(100000.0 * (1.0 - downtime / 3600.0)) / 1000.0);
    }

    void csv()
    {
        const Run r = run({QStringLiteral("--report"), QStringLiteral("--format=csv")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // Records end in CR LF.
        QList<QByteArray> lines = r.out.split('\n');
        // The piece after the final line feed must be empty, which shows that the last record is
        // terminated too.
        QCOMPARE(lines.takeLast(), QByteArray());
        QCOMPARE(lines.size(), 5); // header, three outages, summary
        for (QByteArray &l : lines) {
            QVERIFY2(l.endsWith('\r'), l.constData());
            l.chop(1);
        }
        QVERIFY(lines[0].startsWith("record,start,end,duration_s,scope,target,"));
        // Splitting at commas works here because the scope comes before the target, whose own
        // comma would shift the later fields.
        QCOMPARE(lines[2].split(',')[4], QByteArray("unknown"));
        QVERIFY2(lines[2].contains(",\"a \"\"quoted\"\", target\",1,"), lines[2].constData());
        // The two commas enclose the empty end of the lasting outage.
        QVERIFY(lines[3].startsWith("outage," + isoTime(ago(2)).toUtf8() + ",,"));
        QVERIFY(lines[4].startsWith("summary,"));
    }

    void text()
    {
        const Run r = run({QStringLiteral("--report")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QString out = QString::fromUtf8(r.out);
        QVERIFY2(out.contains(QStringLiteral("Outages: 3\n")), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("(lasting)")));
        QVERIFY(out.contains(QStringLiteral("1 min 0 s")));
        // Holds only before readsWhileWritten() adds its 200 pings.
        QVERIFY(out.contains(QStringLiteral("Loss:          3.33 % of 1800 pings")));
        QVERIFY(out.contains(QStringLiteral("Median RTT:    12.0 ms")));
    }

    void since_data()
    {
        QTest::addColumn<QString>("since");
        QTest::addColumn<int>("outages");
        // The outage at ago(50) is the oldest of the three, and still within the hour though now_
        // may be almost a minute past minuteNow_.
        QTest::newRow("1h") << "1h" << 3;
        QTest::newRow("24h") << "24h" << 3;
        QTest::newRow("30d reaches the outage ten days back") << "30d" << 4;
        QTest::newRow("all") << "all" << 4;
    }
    void since()
    {
        QFETCH(QString, since);
        const Run r = run({QStringLiteral("--report"), QStringLiteral("--format"),
                           QStringLiteral("json"), QStringLiteral("--since"), since});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QJsonObject report = QJsonDocument::fromJson(r.out).object();
        QTEST(int(report.value(QStringLiteral("outages")).toArray().size()), "outages");
    }

    // The running program's newest minute is seen: the reader takes what is
    // committed, beside the writer.
    void readsWhileWritten()
    {
        JournalBatch b;
        MinuteRow m;
        // The minute initTestCase() left out, so the row adds to the sixty others: 1800 + 200 =
        // 2000 pings.
        m.minuteMs = minuteNow_;
        m.target = QStringLiteral("8.8.8.8");
        m.sent = 200;
        m.answered = 200;
        b.minutes.push_back(m);
        QVERIFY(store_->write(b));
        const Run r = run({QStringLiteral("--report"), QStringLiteral("--format=json")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QJsonObject s
            = QJsonDocument::fromJson(r.out).object().value(QStringLiteral("summary")).toObject();
        QCOMPARE(s.value(QStringLiteral("pings_sent")).toInt(), 2000);
    }

    // The report opens no socket of any kind.
    void opensNoSocket()
    {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("strace is not installed");
        const QString log = home_.filePath(QStringLiteral("strace.log"));
        // -f follows threads and child processes as well. openat is traced so that a working trace
        // leaves something in the log; an empty one would pass the socket checks.
        const Run r = run({QStringLiteral("--report")}, strace,
                          {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"),
                           QStringLiteral("trace=socket,socketpair,connect,openat"),
                           QStringLiteral("-o"), log});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray calls = f.readAll();
        // The trace saw the journal opened, and nothing else of interest.
        QVERIFY2(calls.contains("journal.sqlite"), calls.constData());
        // "socket(" does not match "socketpair(", so each call needs its own search.
        QVERIFY2(!calls.contains("socket(") && !calls.contains("socketpair(")
                     && !calls.contains("connect("),
                 calls.constData());
    }

    // Exit code 2 stands for arguments the program refuses, apart from the 1 that noJournal()
    // expects.
    void arguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "quovex 1.";
        QTest::newRow("--help names the report") << QStringList{"--help"} << 0 << "--report";
        QTest::newRow("a span it does not know")
            << QStringList{"--report", "--since", "3x"} << 2 << "--since";
        QTest::newRow("a format it does not know")
            << QStringList{"--report", "--format", "xml"} << 2 << "--format";
        QTest::newRow("--since without --report")
            << QStringList{"--since", "7d"} << 2 << "--report";
    }
    void arguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const Run r = run(args);
        QTEST(r.exitCode, "exitCode");
        // Both streams are searched, so a row need not say which one carries the text.
        QVERIFY2(QString::fromUtf8(r.out + r.err).contains(says), (r.out + r.err).constData());
    }

    void noJournal()
    {
        // Leaves store_ empty, so a test that writes through it cannot come after this one.
        store_.reset();
        QVERIFY(QFile::rename(path_, path_ + QStringLiteral(".moved")));
        const Run r = run({QStringLiteral("--report")});
        // Moved back before the checks, since a failing check returns from the function at once.
        QFile::rename(path_ + QStringLiteral(".moved"), path_);
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains("no journal"));
    }
};

QUOVEX_NETNS_TEST_MAIN(ReportTest)
#include "report_itest.moc"
