// The login autostart entry: written atomically into $XDG_CONFIG_HOME/autostart,
// valid for desktop-file-validate with awkward program paths, removed again.

#include "platform/linux/xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quovex;

// Checks the Exec quoting as plain text, then installs, reads back and removes real entries in a
// temporary folder. The tests that write files point XDG_CONFIG_HOME at their own QTemporaryDir
// first, since the entry's path is derived from that variable. The variable belongs to the process
// and keeps its value after a test, so each test that depends on the path sets it itself. The
// quoting is covered from both sides: execQuoting compares the exact text, while
// writtenValidAndRemoved undoes the escaping and expects the program path back.
class AutostartTest : public QObject {
    Q_OBJECT
private slots:
    void execQuoting_data();
    void execQuoting();
    void writtenValidAndRemoved_data();
    void writtenValidAndRemoved();
    void relativeConfigHomeFallsBackToHome();
    void failuresSayWhy();
};

// Apart from the plain path, the rows hold characters that an Exec value treats specially or that
// must survive as UTF-8.
void AutostartTest::writtenValidAndRemoved_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("plain") << "/usr/bin/quovex";
    QTest::newRow("blanks") << "/opt/my apps/quovex";
    QTest::newRow("quote, dollar, backtick") << "/opt/a\"b$c`d/quovex";
    QTest::newRow("backslash") << "/opt/a\\b/quovex";
    QTest::newRow("percent") << "/opt/100%/quovex";
    QTest::newRow("umlaut") << "/home/jörg/quovex";
}

void AutostartTest::writtenValidAndRemoved()
{
    QFETCH(QString, program);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    const QString file = dir.path() + QStringLiteral("/autostart/quovex.desktop");
    QCOMPARE(platform::XdgAutostart::entryPath(), file);

    platform::XdgAutostart a(program);
    QVERIFY(a.install());
    QVERIFY(QFile::exists(file));
    QVERIFY(a.install()); // rewriting an existing entry

    const QString validate
        = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The validator is optional: without it the test only warns, and the reading back below still
    // checks the entry.
    if (!validate.isEmpty()) {
        QProcess p;
        p.start(validate, {file});
        QVERIFY(p.waitForFinished(20000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());
    } else {
        qWarning("desktop-file-validate not installed; the entry was not validated");
    }

    // What a launcher reads back: the Exec value unescaped and unquoted.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QString exec;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n'))
        if (line.startsWith(QStringLiteral("Exec=")))
            exec = line.mid(5);
    QString value; // string escapes
    // Undoes the outer layer, the escapes of desktop entry strings: "\s" is a blank, "\n" a line
    // break, and a backslash before another character gives that character. A path with one
    // backslash is stored with four, which become two here and one in the loop further down.
    for (int i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 1 < exec.size()) {
            const QChar n = exec[++i];
            value += n == u's' ? QChar(u' ') : n == u'n' ? QChar(u'\n') : n;
        } else {
            value += exec[i];
        }
    }
    // A single percent sign starts a field code in Exec, so a literal one is stored doubled:
    // "100%%" goes back to "100%".
    value.replace(QStringLiteral("%%"), QStringLiteral("%"));
    // The quotes are expected around every path, even one that would not need them.
    QVERIFY(value.startsWith(u'"') && value.endsWith(u'"'));
    QString arg; // quoting of the Exec key
    // Runs from 1 to size - 1 to leave out the enclosing quotes. A backslash is skipped and the
    // character after it taken as it is, so an escaped quote does not end the argument.
    for (int i = 1; i < value.size() - 1; ++i) {
        if (value[i] == u'\\')
            ++i;
        arg += value[i];
    }
    QCOMPARE(arg, program);

    QVERIFY(a.remove());
    QVERIFY(!QFile::exists(file));
    // Removing an entry that does not exist counts as success.
    QVERIFY(a.remove()); // nothing left to remove
}

void AutostartTest::relativeConfigHomeFallsBackToHome()
{
    // The XDG rules want absolute paths, so a relative value is ignored and the default under the
    // home folder is used. Only the path is computed; nothing is written there.
    qputenv("XDG_CONFIG_HOME", "relative/dir");
    QCOMPARE(platform::XdgAutostart::entryPath(),
             QDir::homePath() + QStringLiteral("/.config/autostart/quovex.desktop"));
}

void AutostartTest::failuresSayWhy()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    const QString folder = dir.path() + QStringLiteral("/autostart");
    const QString file = folder + QStringLiteral("/quovex.desktop");
    platform::XdgAutostart a(QStringLiteral("/usr/bin/quovex"));

    // A file where the folder should be: nothing can be written.
    {
        QFile f(folder);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(!a.install());
    // The message must begin with the path that caused the trouble: the folder here, the entry
    // itself in the second case.
    QVERIFY2(a.error().startsWith(folder + QStringLiteral(": ")), qPrintable(a.error()));
    QVERIFY(QFile::remove(folder));

    // A folder with contents where the entry should be: it can be neither
    // written nor removed.
    QVERIFY(QDir().mkpath(file + QStringLiteral("/inhalt")));
    QVERIFY(!a.install());
    QVERIFY2(a.error().startsWith(file + QStringLiteral(": ")), qPrintable(a.error()));
    QVERIFY(!a.remove());
    QVERIFY2(a.error().startsWith(file + QStringLiteral(": ")), qPrintable(a.error()));
    QVERIFY(QDir(file).removeRecursively());
    // The same object succeeds once the obstacle is gone, so an earlier error does not stick.
    QVERIFY(a.remove());
}

void AutostartTest::execQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/usr/bin/quovex"
                           << R"("/usr/bin/quovex")";
    QTest::newRow("blank") << "/opt/my apps/quovex"
                           << R"("/opt/my apps/quovex")";
    // Two layers add up: quoting turns " into \" and the string escape then doubles that
    // backslash, giving \\". By the same steps one backslash becomes four. The raw strings show
    // the text exactly as it stands in the file.
    QTest::newRow("quote") << R"(/opt/a"b/quovex)"
                           << R"("/opt/a\\"b/quovex")";
    QTest::newRow("dollar and backtick") << "/opt/$x`y/quovex"
                                         << R"("/opt/\\$x\\`y/quovex")";
    QTest::newRow("backslash") << R"(/opt/a\b/quovex)"
                               << R"("/opt/a\\\\b/quovex")";
    QTest::newRow("percent") << "/opt/100%/quovex"
                             << R"("/opt/100%%/quovex")";
}

void AutostartTest::execQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(platform::execArgument(path), exec);
    // The line breaks on both sides make sure that Exec starts a line and that the value is the
    // whole rest of it.
    QVERIFY(platform::autostartEntry(path).contains(QStringLiteral("\nExec=") + exec + u'\n'));
}

QTEST_GUILESS_MAIN(AutostartTest)
#include "autostart_test.moc"
