// Memory figures read from /proc-style files the test writes itself.

#include "platform/linux/linux_memory_facts.h"

#include <QTemporaryDir>
#include <QtTest>

using quovex::platform::LinuxMemoryFacts;

// Each row writes its own meminfo and status text to a temporary folder and compares three figures
// in kB; realFiles() then reads the running system once.
class LinuxMemoryFactsTest : public QObject {
    Q_OBJECT
private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("meminfo");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QList<qint64>>("kb"); // total, available, resident; -1: unreadable

        // MemFree stands beside MemAvailable with a different number, so a reader that took the
        // free figure for the available one would give 1234567 instead of 9876543.
        const QByteArray meminfo = "MemTotal:       16323584 kB\nMemFree:         1234567 kB\n"
                                   "MemAvailable:    9876543 kB\nBuffers:          123 kB\n";
        const QByteArray status
            = "Name:\tquovex\nVmPeak:\t  99999 kB\nVmRSS:\t   52224 kB\nThreads:\t4\n";
        QTest::newRow("all three") << meminfo << status << QList<qint64>{16323584, 9876543, 52224};
        QTest::newRow("kernel without MemAvailable")
            << QByteArray("MemTotal: 2048 kB\nMemFree: 1024 kB\n") << status
            << QList<qint64>{2048, -1, 52224};
        // Only a number followed by kB counts: 2048 without the unit and "lots" both give -1,
        // while the status file beside them is still read.
        QTest::newRow("value without unit or not a number")
            << QByteArray("MemTotal: 2048\nMemAvailable: lots kB\n") << status
            << QList<qint64>{-1, -1, 52224};
        QTest::newRow("similar names do not count")
            << QByteArray("MemTotalX: 1 kB\n") << QByteArray("VmRSSmax: 5 kB\n")
            << QList<qint64>{-1, -1, -1};
        QTest::newRow("files missing") << QByteArray() << QByteArray() << QList<qint64>{-1, -1, -1};
    }
    void read()
    {
        QFETCH(QByteArray, meminfo);
        QFETCH(QByteArray, status);
        QFETCH(QList<qint64>, kb);
        QTemporaryDir dir;
        // The QFile goes out of scope with each call, which flushes and closes it before the facts
        // object gets the path. The folder must outlive read(), since its destructor removes the
        // files.
        auto write = [&dir](const char *name, const QByteArray &content) {
            const QString path = dir.filePath(QLatin1String(name));
            if (content.isEmpty())
                return path; // left absent
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(content);
            return path;
        };
        LinuxMemoryFacts facts(write("meminfo", meminfo), write("status", status));
        const auto f = facts.read();
        // The facts are in bytes, the column in kB: 52224 kB comes back as 53477376 and is divided
        // by 1024. An empty optional becomes -1.
        auto value = [](const std::optional<qint64> &v) { return v ? *v / 1024 : -1; };
        QCOMPARE((QList<qint64>{value(f.totalPhysical), value(f.availablePhysical),
                                value(f.processResident)}),
                 kb);
    }

    void realFiles()
    {
        const auto f = LinuxMemoryFacts().read();
        // This check must come before the next one, which dereferences the optionals; QVERIFY
        // leaves the test when it fails.
        QVERIFY(f.totalPhysical && f.availablePhysical && f.processResident);
        QVERIFY(*f.processResident > 0 && *f.processResident < *f.totalPhysical);
    }
};

QTEST_GUILESS_MAIN(LinuxMemoryFactsTest)
#include "linux_memory_facts_test.moc"
