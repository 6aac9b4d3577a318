// The restart window with the real restart step: each button is a command of the
// step, a window closed by the window manager cancels this restart, and the
// window goes when the connection is back.

#include "core/restart_step.h"
#include "display_fixture.h"
#include "presentation/language.h"
#include "presentation/restart_window.h"
#include "state_builder.h"

#include <QPushButton>
#include <QtTest>

using namespace quovex;
using core::RestartState;
using testing::StateBuilder;

Q_DECLARE_METATYPE(quovex::core::RestartState)

namespace {

struct Rig : testing::MonitorFixture {
    presentation::Language language{QStringLiteral("en")};
    core::RestartStep n{m, nullptr};
    presentation::RestartWindowHolder holder{n, language, QRect(0, 0, 1280, 800)};

    Rig()
    {
        m.settings().expertMode = true;
        m.settings().restartEnabled = true;
        n.environment.countdownCaption = [] { return QStringLiteral("restart in"); };
        StateBuilder::offline(m);
        StateBuilder::setRestartState(n, RestartState::Armed);
        for (int i = 0; i <= 5; ++i)
            cycle(i);
    }
    /** One cycle with the given offline count; `transition` is what the cycle's
     *  judgement gave. */
    void cycle(int offline, core::Transition transition = core::Transition::StayedOffline)
    {
        clock.advance(1000);
        StateBuilder::setOfflineCount(m, offline);
        n.step(transition);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

class RestartWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Each button is its command of the restart step; the window only shows.
    void buttonsReachTheStep_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<RestartState>("state");
        QTest::newRow("B2 cancels this restart") << "B2" << RestartState::Cancelled;
        QTest::newRow("B3 switches the restart off") << "B3" << RestartState::SwitchedOff;
        QTest::newRow("B4 counts down without the window") << "B4" << RestartState::Hidden;
        QTest::newRow("B5 restarts now") << "B5" << RestartState::Restarting;
    }
    void buttonsReachTheStep()
    {
        QFETCH(QString, button);
        QFETCH(RestartState, state);
        Rig r;
        presentation::RestartWindow *f = r.holder.window();
        QVERIFY(f && f->isVisible());
        QCOMPARE(f->geometry(), QRect(457, 321, 366, 157)); // centred on the desktop
        QCOMPARE(f->windowTitle(), r.language.text(QStringLiteral("neustart.caption")));
        auto *b = f->findChild<QPushButton *>(button);
        QVERIFY(b);
        QCOMPARE(b->geometry().size(), QSize(317, 25));
        if (button != QLatin1String("B4"))
            QCOMPARE(b->text(), r.language.text(button + QStringLiteral(".text")));
        else
            QCOMPARE(b->text(), QStringLiteral("restart in 00:30"));
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(r.n.state(), state);
        QVERIFY(!f->isVisible());
    }
    void closeCancels()
    {
        Rig r;
        QPointer<presentation::RestartWindow> f = r.holder.window();
        QVERIFY(f && f->isVisible());
        f->close();
        QVERIFY(!f->isVisible());
        r.cycle(6);
        QCOMPARE(r.n.state(), RestartState::Off);
        QVERIFY(!f); // destroyed, not merely hidden with the countdown running on
    }
    void connectionBackCloses()
    {
        Rig r;
        QPointer<presentation::RestartWindow> f = r.holder.window();
        // A confirmed online cycle arms the restart again.
        StateBuilder::online(r.m);
        r.cycle(0, core::Transition::StayedOnline);
        QCOMPARE(r.n.state(), RestartState::Armed);
        QVERIFY(!f);
    }
};

QTEST_MAIN(RestartWindowTest)
#include "restart_window_test.moc"
