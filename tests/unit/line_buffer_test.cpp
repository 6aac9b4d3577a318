// Trace lines from several threads reach the interface thread complete and in
// the order each thread wrote them.

#include "diagnostics/line_buffer.h"

#include <QtTest>
#include <thread>
#include <vector>

using quovex::diagnostics::LineBuffer;

class LineBufferTest : public QObject {
    Q_OBJECT
private slots:
    void severalThreadsInOrder()
    {
        constexpr int kThreads = 4, kLines = 3000;
        QStringList received;
        Qt::HANDLE receiver = nullptr;
        // Room for every line even if none is delivered before the end: how
        // often the interface thread gets to deliver depends on the scheduler,
        // and this case is about order, not about the limit.
        LineBuffer buffer(
            [&](const QStringList &z) {
                receiver = QThread::currentThreadId();
                received << z;
            },
            kThreads * kLines + 50);

        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&buffer, t] {
                for (int i = 0; i < kLines; ++i)
                    buffer.append(QStringLiteral("%1:%2").arg(t).arg(i));
            });
        // The interface thread writes too, between the workers' lines.
        for (int i = 0; i < 50; ++i) {
            buffer.append(QStringLiteral("ui:%1").arg(i));
            QCoreApplication::processEvents();
        }
        for (std::thread &t : threads)
            t.join();
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), kThreads * kLines + 50, 20000);
        QCOMPARE(receiver, QThread::currentThreadId());

        QHash<QString, int> next;
        for (const QString &z : received) {
            const QString from = z.section(u':', 0, 0);
            QCOMPARE(z.section(u':', 1).toInt(), next.value(from));
            next[from] = next.value(from) + 1;
        }
        QCOMPARE(buffer.dropped(), 0);
    }

    void tooManyWaitingDropTheOldest()
    {
        QStringList received;
        LineBuffer buffer([&](const QStringList &z) { received << z; }, 10);
        for (int i = 0; i < 25; ++i)
            buffer.append(QString::number(i));
        buffer.flush();
        QCOMPARE(received.first(), QStringLiteral("15"));
        QCOMPARE(received.size(), 10);
        QCOMPARE(buffer.dropped(), 15);
        QCoreApplication::processEvents(); // the delivery already made leaves nothing behind
        QCOMPARE(received.size(), 10);
    }
};

QTEST_GUILESS_MAIN(LineBufferTest)
#include "line_buffer_test.moc"
