// The ping log: line format, batches through the monitor cycle, the flushes at
// switch-off and at save, and a failed write that keeps its pings.

#include "core/ping_log.h"
#include "display_fixture.h"
#include "presentation/language.h"
#include "presentation/main_window.h"
#include "private_home.h"
#include "sanitizer_skip.h"
#include "settings/persisted_state.h"
#include "settings/settings_store.h"
#include "state_builder.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>
#include <QtTest>

using namespace quovex;
using quovex::testing::ip4;

namespace {

// Builds a result with fixed names and addresses. The seconds of its time are the number modulo 60
// with two digits, so ping 5 is stamped 12:00:05, and so is ping 65.
core::PingResult ping(int number, int rtt, int status)
{
    core::PingResult p;
    p.number = number;
    p.rtt = rtt;
    p.ip = QStringLiteral("default");
    p.hostName = QStringLiteral("dns.google");
    p.time = QStringLiteral("2026-01-05 12:00:%1").arg(number % 60, 2, 10, QLatin1Char('0'));
    p.status = status;
    p.publicAddress = QStringLiteral("203.0.113.7");
    return p;
}

// Uses the program's own formatter, so comparisons with whole files check which pings were written
// and in what order. The format itself is pinned by lineFormat.
QByteArray logLine(int logLine, int rtt, int status)
{
    return core::logLine(ping(logLine, rtt, status)).toUtf8();
}

// A file that cannot be opened reads as empty, so a log not yet created counts as zero lines.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/** A monitor whose log goes to a fresh folder. */
struct LogFixture : testing::MonitorFixture {
    QTemporaryDir folder;
    core::PingLog log{m};
    QStringList messages;

    // The monitor gets the same save() the tests call themselves, and write errors are collected
    // instead of shown.
    LogFixture()
    {
        m.settings().logDir = folder.path() + QLatin1Char('/');
        m.settings().logFile = QStringLiteral("quovex.log");
        log.onWriteError = [this](const QString &t) { messages << t; };
        m.setLogWriter([this] { log.save(); });
    }
    // Put together anew on each call, so it follows a test that changes the folder or file name.
    QString path() const { return m.settings().logDir + m.settings().logFile; }
    /** Pushes results 1..n into the history as the cycle would. */
    void pings(int from, int to)
    {
        // Each ping is merged by itself, placed in the last slot of an otherwise empty buffer.
        // Numbers divisible by 7 become failures with round trip -1 and status 11010.
        for (int number = from; number <= to; ++number) {
            core::PingBuffer b{};
            b[core::kInboxSize - 1]
                = ping(number, number % 7 == 0 ? -1 : 20, number % 7 == 0 ? 11010 : 0);
            core::mergeIntoHistory(b, testing::StateBuilder::history(m));
        }
    }
    // Must use the same rule for failed pings as pings(), or the comparisons no longer match.
    QByteArray expected(int from, int to) const
    {
        QByteArray t;
        for (int number = from; number <= to; ++number)
            t += logLine(number, number % 7 == 0 ? -1 : 20, number % 7 == 0 ? 11010 : 0);
        return t;
    }
};

} // namespace

class PingLogTest : public QObject {
    Q_OBJECT
private slots:
    void lineFormat_data();
    void lineFormat();
    void batchThroughTheCycle();
    void failedWriteKeepsThePings();
    void fullDiskLeavesNoRemains();
    void switchingOffAndSavingWriteAtOnce();
    void existingFileIsContinued_data();
    void existingFileIsContinued();
    void dialogShowsFilesWithoutDot();
};

void PingLogTest::lineFormat_data()
{
    QTest::addColumn<int>("rtt");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("forced");
    QTest::addColumn<QByteArray>("expected");
    // Eight fields separated by tabs and ended by CR LF. With an empty note the tab before it
    // still stands, so the number of fields stays the same.
    QTest::newRow("answered")
        << 23 << 0 << int(core::ForcedResult::None)
        << QByteArray("5\t2026-01-05 12:00:05\t23\t[203.0.113.7]\tdefault\t(dns.google)\t0\t\r\n");
    QTest::newRow("failed: -1 and its status")
        << -1 << 11010 << int(core::ForcedResult::None)
        << QByteArray(
               "5\t2026-01-05 12:00:05\t-1\t[203.0.113.7]\tdefault\t(dns.google)\t11010\t\r\n");
    QTest::newRow("under one millisecond, with a note")
        << 0 << 0 << int(core::ForcedResult::Online)
        << QByteArray(
               "5\t2026-01-05 12:00:05\t0\t[203.0.113.7]\tdefault\t(dns.google)\t0\tonline Test\r\n");
}

void PingLogTest::lineFormat()
{
    QFETCH(int, rtt);
    QFETCH(int, status);
    QFETCH(int, forced);
    QFETCH(QByteArray, expected);
    core::PingResult p = ping(5, rtt, status);
    // The column holds the enum as an int; this turns it back.
    p.forced = core::ForcedResult(forced);
    QCOMPARE(core::logLine(p).toUtf8(), expected);
}

void PingLogTest::batchThroughTheCycle()
{
    // The real cycle with answered pings: the file grows by 39 lines at a time.
    testing::FakeClock clock;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    core::Monitor m{core::Services{clock, echo, resolver, workers}};
    QTemporaryDir folder;
    core::PingLog log{m};
    m.setLogWriter([&] { log.save(); });
    echo.fallback = {true, ip4(8, 8, 8, 8), 0, 20};
    m.initialize();
    m.applyPersisted(settings::PersistedState{}); // nothing stored
    m.start();
    m.settings().logging = true;
    m.settings().logDir = folder.path() + QLatin1Char('/');
    m.settings().logFile = QStringLiteral("q.log");
    // Collects every distinct line count seen after a cycle, so a batch written in parts would
    // leave an extra value here.
    QSet<int> lineCounts;
    // 100 cycles are enough for two batches (78 lines) but not for a third, which would need 117.
    for (int i = 0; i < 100; ++i) {
        clock.advance(2100);
        m.tick();
        workers.runAll();
        lineCounts << int(read(m.settings().logDir + m.settings().logFile).count("\r\n"));
    }
    QCOMPARE(lineCounts, (QSet<int>{0, 39, 78}));
    const QList<QByteArray> lines = read(m.settings().logDir + m.settings().logFile).split('\n');
    // Line i must begin with number i + 1, which shows that no ping is missing, doubled or out of
    // order across the two batches.
    for (int i = 0; i < 78; ++i)
        QVERIFY2(lines[i].startsWith(QByteArray::number(i + 1) + '\t'), lines[i].constData());
    QCOMPARE(m.pings().lastLogged(), 78);
}

void PingLogTest::failedWriteKeepsThePings()
{
    LogFixture f;
    const QString good = f.m.settings().logDir;
    // This folder does not exist yet, and save() does not create it, so opening the file fails.
    f.m.settings().logDir = good + QStringLiteral("noch-nicht-da/");
    f.pings(1, 39);
    QVERIFY(!f.log.save());
    f.pings(40, 78);
    QVERIFY(!f.log.save());
    // The mark of the last logged ping moves only after a successful write. It stays at 0 here, so
    // the next save starts again from ping 1.
    QCOMPARE(f.m.pings().lastLogged(), 0);
    QCOMPARE(f.messages.size(), 1); // once per streak, with the system's text
    QVERIFY2(f.messages[0].contains(QStringLiteral("No such file")), qPrintable(f.messages[0]));

    QVERIFY(QDir().mkpath(f.m.settings().logDir));
    // One successful save writes all 78 pings, those of both failed attempts, and ends the streak
    // of failures.
    QVERIFY(f.log.save());
    QCOMPARE(read(f.path()), f.expected(1, 78));
    QCOMPARE(f.m.pings().lastLogged(), 78);

    // A new streak of failures is reported again.
    f.m.settings().logDir = good + QStringLiteral("weg/");
    f.pings(79, 80);
    QVERIFY(!f.log.save());
    QCOMPARE(f.messages.size(), 2);
}

void PingLogTest::fullDiskLeavesNoRemains()
{
    // The file size limit stands in for a full disk: a batch that does not fit
    // leaves the file as it was and is written whole once there is room.
    LogFixture f;
    f.pings(1, 10);
    QVERIFY(f.log.save());
    const qint64 size = QFileInfo(f.path()).size();

    struct sigaction alt {};
    struct sigaction ignorieren {};
    // Exceeding the limit raises SIGXFSZ, which would end the process by default. Ignored, it lets
    // the write fail with an error that save() can handle.
    ignorieren.sa_handler = SIG_IGN;
    QCOMPARE(sigaction(SIGXFSZ, &ignorieren, &alt), 0);
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit tight = before;
    // A line is about 65 bytes here, so 100 bytes take one line and part of a second out of the 30
    // pending. Only the soft limit is lowered, so it can be raised again afterwards.
    tight.rlim_cur = rlim_t(size + 100); // room for part of the next batch only
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);

    f.pings(11, 40);
    // The results are kept in locals and checked after limit and signal are restored: a failed
    // check returns from the function at once and would leave the tight limit to the tests that
    // follow.
    const bool written = f.log.save();
    const QByteArray afterError = read(f.path());
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &before), 0);
    sigaction(SIGXFSZ, &alt, nullptr);

    QVERIFY(!written);
    // The part that did fit is gone again, so the later save cannot write those lines twice.
    QCOMPARE(afterError, f.expected(1, 10));
    QCOMPARE(f.m.pings().lastLogged(), 10);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(QStringLiteral("too large")), qPrintable(f.messages[0]));

    f.pings(41, 45);
    QVERIFY(f.log.save());
    // The 30 pings held back and the 5 new ones follow the first 10 without gap or repetition.
    QCOMPARE(read(f.path()), f.expected(1, 45));
}

void PingLogTest::switchingOffAndSavingWriteAtOnce()
{
    LogFixture f;
    presentation::MainWindow w{f.m, QSize(1920, 1080)};
    // Set directly, so that the click below switches logging off rather than on.
    f.m.settings().logging = true;
    f.pings(1, 5);
    w.onLogClicked(); // off: the five pending pings are written, no dialog
    QVERIFY(!f.m.settings().logging);
    QVERIFY(!w.contextMenu().logAction->isChecked());
    QCOMPARE(read(f.path()), f.expected(1, 5));

    // The settings save writes what is pending while logging is on.
    presentation::Language language{QStringLiteral("English")};
    settings::SettingsStore store{f.m.settings(), language, QSize(1920, 1080)};
    // The store does not write the log itself; it calls this effect, which the test connects to
    // the window.
    store.effects.saveLog = [&w] { w.writeLog(); };
    // Three pings are far below a batch of 39, so only the save can bring them into the file.
    // Pings 1 to 5 are already marked as logged and must not appear again.
    f.pings(6, 8);
    f.m.settings().logging = true;
    store.save(f.m.persistedState());
    QCOMPARE(read(f.path()), f.expected(1, 8));
}

void PingLogTest::existingFileIsContinued_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("existing file chosen") << false;
    QTest::newRow("dialog cancelled") << true;
}

void PingLogTest::existingFileIsContinued()
{
    QFETCH(bool, cancel);
    LogFixture f;
    presentation::MainWindow w{f.m, QSize(1920, 1080)};
    const QString file = f.folder.path() + QStringLiteral("/alt.log");
    {
        QFile alt(file);
        QVERIFY(alt.open(QIODevice::WriteOnly));
        alt.write("old line\r\n");
    }
    QString title, suggestion;
    // Stands in for the file dialog: it records what would be shown and returns the chosen file,
    // or an empty path for a cancelled dialog.
    w.chooseLogFile = [&](const QString &folder, const QString &name, const QString &t) {
        title = t;
        suggestion = folder + name;
        return cancel ? QString() : file;
    };
    QStringList messages;
    w.message = [&](const QString &t) { messages << t; };
    // Taken before the click, which changes the path when a file is chosen.
    const QString previous = f.path();
    w.onLogClicked();
    QCOMPARE(title, QStringLiteral(" Choose a new or an existing file..."));
    QCOMPARE(suggestion, previous);
    // Logging starts switched off here; a cancelled dialog must leave it so, in the settings as
    // well as in the menu.
    QCOMPARE(f.m.settings().logging, !cancel);
    QCOMPARE(w.contextMenu().logAction->isChecked(), !cancel);
    if (cancel) {
        QVERIFY(messages.isEmpty());
        QCOMPARE(f.path(), previous);
        return;
    }
    QCOMPARE(messages, QStringList{QStringLiteral("alt.log will continue to be used.")});
    // The chosen path is stored as folder and file name; joined again they must give the same
    // path.
    QCOMPARE(f.path(), file);
    f.pings(1, 2);
    QVERIFY(f.log.save());
    // The log is appended to: the old line stays in front of the new ones.
    QCOMPARE(read(file), QByteArray("old line\r\n") + f.expected(1, 2));
}

// The program's own file dialog: its last filter shows every file, also one
// without a dot in its name, as many files here are.
void PingLogTest::dialogShowsFilesWithoutDot()
{
    QUOVEX_SKIP_UNDER_TSAN("the file dialog reads the folder in Qt's own pooled threads");
    LogFixture f;
    presentation::MainWindow w{f.m, QSize(1920, 1080)};
    for (const char *name : {"ohnepunkt", "alt.log", "notiz.txt"}) {
        QFile file(f.folder.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList shown;
    // onLogClicked() blocks while the modal dialog is open. The timer is set up beforehand so that
    // its function runs in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        d->selectNameFilter(d->nameFilters().last());
        auto *model = d->findChild<QFileSystemModel *>();
        const QModelIndex root = model ? model->index(f.folder.path()) : QModelIndex();
        // Lists the rows the model shows under the folder, so files hidden by the name filter are
        // missing. Sorting makes the result independent of the view's order.
        const auto list = [&] {
            QStringList names;
            for (int i = 0; model && i < model->rowCount(root); ++i)
                names << model->index(i, 0, root).data().toString();
            names.sort();
            return names;
        };
        // The folder is read on the model's own thread.
        if (!QTest::qWaitFor([&] { return list().size() >= 3; }))
            qWarning("the dialog lists %s only", qPrintable(list().join(u',')));
        shown = list();
        // Closes the dialog as a cancel, which lets onLogClicked() return and leaves logging off.
        // The names are copied before, while the dialog and its model still exist.
        d->reject();
    });
    w.onLogClicked();
    QCOMPARE(shown, (QStringList{"alt.log", "notiz.txt", "ohnepunkt"}));
    QVERIFY(!f.m.settings().logging);
}

int main(int argc, char **argv)
{
    return testing::withOwnHome<PingLogTest>(argc, argv);
}

#include "ping_log_test.moc"
