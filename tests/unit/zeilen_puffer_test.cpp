// Trace lines from several threads reach the interface thread complete and in
// the order each thread wrote them.

#include "diagnostics/zeilen_puffer.h"

#include <QtTest>
#include <thread>
#include <vector>

using quovex::diagnostics::ZeilenPuffer;

class ZeilenPufferTest : public QObject {
    Q_OBJECT
private slots:
    void mehrereThreadsInReihenfolge()
    {
        constexpr int kThreads = 4, kZeilen = 3000;
        QStringList empfangen;
        Qt::HANDLE empfaenger = nullptr;
        // Room for every line even if none is delivered before the end: how
        // often the interface thread gets to deliver depends on the scheduler,
        // and this case is about order, not about the limit.
        ZeilenPuffer puffer([&](const QStringList &z) {
            empfaenger = QThread::currentThreadId();
            empfangen << z;
        }, kThreads * kZeilen + 50);

        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&puffer, t] {
                for (int i = 0; i < kZeilen; ++i)
                    puffer.anhaengen(QStringLiteral("%1:%2").arg(t).arg(i));
            });
        // The interface thread writes too, between the workers' lines.
        for (int i = 0; i < 50; ++i) {
            puffer.anhaengen(QStringLiteral("ui:%1").arg(i));
            QCoreApplication::processEvents();
        }
        for (std::thread &t : threads)
            t.join();
        QTRY_COMPARE_WITH_TIMEOUT(empfangen.size(), kThreads * kZeilen + 50, 20000);
        QCOMPARE(empfaenger, QThread::currentThreadId());

        QHash<QString, int> naechste;
        for (const QString &z : empfangen) {
            const QString von = z.section(u':', 0, 0);
            QCOMPARE(z.section(u':', 1).toInt(), naechste.value(von));
            naechste[von] = naechste.value(von) + 1;
        }
        QCOMPARE(puffer.verworfen(), 0);
    }

    void zuVieleWartendeVerdraengenDieAeltesten()
    {
        QStringList empfangen;
        ZeilenPuffer puffer([&](const QStringList &z) { empfangen << z; }, 10);
        for (int i = 0; i < 25; ++i)
            puffer.anhaengen(QString::number(i));
        puffer.abholen();
        QCOMPARE(empfangen.first(), QStringLiteral("15"));
        QCOMPARE(empfangen.size(), 10);
        QCOMPARE(puffer.verworfen(), 15);
        QCoreApplication::processEvents(); // the delivery already made leaves nothing behind
        QCOMPARE(empfangen.size(), 10);
    }
};

QTEST_GUILESS_MAIN(ZeilenPufferTest)
#include "zeilen_puffer_test.moc"
