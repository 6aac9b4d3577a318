#include "platform/session_signals.h"

#include <QSignalSpy>
#include <QtTest>
#include <csignal>

using quovex::platform::SessionSignals;

class SessionSignalsTest : public QObject {
    Q_OBJECT
private slots:
    void signalEndsSession_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM at log-out") << int(SIGTERM);
        QTest::newRow("SIGINT from a terminal") << int(SIGINT);
    }
    void signalEndsSession()
    {
        QFETCH(int, signal);
        SessionSignals s;
        QSignalSpy spy(&s, &SessionSignals::sessionEnding);
        ::raise(signal);
        ::raise(signal); // two before the loop runs still end the session once
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_MAIN(SessionSignalsTest)
#include "session_signals_test.moc"
