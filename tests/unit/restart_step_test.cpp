// The restart step's states with a clock the test sets, a window that records
// what it is asked, and a restart service that answers when the test says so.

#include "core/restart_step.h"
#include "display_fixture.h"
#include "state_builder.h"
#include "trace_capture.h"

#include <QtTest>

using namespace quovex;
using core::RestartState;
using testing::StateBuilder;

namespace {

class FakeReboot : public platform::Reboot {
public:
    std::vector<Answer> pendingAnswers;
    int requests = 0;
    void requestRestart(Answer answer) override
    {
        ++requests;
        pendingAnswers.push_back(std::move(answer));
    }
    void answer(bool ok)
    {
        auto a = std::move(pendingAnswers.front());
        pendingAnswers.erase(pendingAnswers.begin());
        a(ok, ok ? QString() : QStringLiteral("org.freedesktop.DBus.Error.AccessDenied: no"));
    }
};

struct Rig : testing::MonitorFixture {
    FakeReboot reboot;
    core::RestartStep n{m, &reboot};
    bool visible = false;
    bool exists = false;
    QList<uint32_t> colors;
    QString b4;
    int infoBeeps = 0, saved = 0, checkBox = 0;
    QStringList testMessages;

    Rig()
    {
        m.settings().expertMode = true;
        m.settings().restartEnabled = true;
        m.settings().restartDelay = QStringLiteral("00:00:30");
        n.window.exists = [this] { return exists; };
        n.window.show = [this] { exists = visible = true; };
        n.window.hide = [this] { visible = false; };
        n.window.destroy = [this] { exists = visible = false; };
        n.window.setColor = [this](uint32_t c) { colors << c; };
        n.window.setCountdownText = [this](const QString &t) { b4 = t; };
        n.environment.countdownCaption = [] { return QStringLiteral("in:"); };
        n.environment.beepInfo = [this] { ++infoBeeps; };
        n.environment.uncheckOptionsRestart = [this] { ++checkBox; };
        n.environment.testMessage = [this](const QString &t) { testMessages << t; };
        m.setSettingsSaver([this] { ++saved; });
        StateBuilder::offline(m); // the connection is lost unless a test brings it back
    }
    /** One cycle `ms` after the last with the given offline count; `transition`
     *  is what the cycle's judgement gave (a lasting loss unless said otherwise). */
    void cycle(int offline, uint32_t ms = 1000,
               core::Transition transition = core::Transition::StayedOffline)
    {
        clock.advance(ms);
        StateBuilder::setOfflineCount(m, offline);
        n.step(transition);
    }
    /** The newest echo was answered (not yet a confirmed online cycle). */
    void answered() { StateBuilder::online(m); }
    /** Armed, then offline until the window shows. */
    void untilWindow()
    {
        StateBuilder::setRestartState(n, RestartState::Armed);
        for (int i = 0; i <= 5; ++i)
            cycle(i);
    }
};

constexpr uint32_t kRed = 0x0000FF, kWhite = 0xFFFFFF;

} // namespace

class RestartStepTest : public QObject {
    Q_OBJECT
private slots:
    void countdownText_data();
    void countdownText();
    void windowOnlyAtExactlyFive();
    void blinksAndCountsDown();
    void buttons_data();
    void buttons();
    void normalModeEnded();
    void connectionBackStopsCountdown();
    void buttonsAfterReturnCancel_data();
    void buttonsAfterReturnCancel();
    void neverWhileOnline();
    void suspendDoesNotCount();
    void requestOnlyOnceUntilAnswer();
    void refusalCancels();
    void windowClosedCancels();
    void diagnosticsWindowShowsMessageInsteadOfRestart();
    void resetAfterForced();
};

void RestartStepTest::countdownText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("30 s") << qint64(30000) << "00:30";
    QTest::newRow("30 min shows minutes and seconds only") << qint64(1800000) << "30:00";
    QTest::newRow("partial second truncated") << qint64(4999) << "00:04";
    QTest::newRow("below zero") << qint64(-20) << "00:00";
}

void RestartStepTest::countdownText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(core::countdownText(ms), text);
}

void RestartStepTest::windowOnlyAtExactlyFive()
{
    Rig r;
    StateBuilder::setRestartState(r.n, RestartState::Armed);
    for (int i = 0; i < 5; ++i)
        r.cycle(i);
    QVERIFY(!r.exists);
    r.cycle(5);
    QVERIFY(r.visible);
    QCOMPARE(r.n.state(), RestartState::CountingDown);
    QCOMPARE(r.infoBeeps, 1);
    QCOMPARE(r.m.connection().offlineSince(), r.clock.now()); // the countdown starts now
    // Shown white with the full countdown in the same cycle.
    QCOMPARE(r.colors, (QList<uint32_t>{kRed, kWhite}));
    QCOMPARE(r.b4, QStringLiteral("in: 00:30"));

    // Unarmed (after "cancel this restart"), 5 does not bring it back, nor 99.
    Rig s;
    s.m.settings().restartSound = false;
    StateBuilder::setRestartState(s.n, RestartState::Off);
    s.cycle(5);
    s.cycle(99);
    QVERIFY(!s.exists);
    QCOMPARE(s.infoBeeps, 0);
}

void RestartStepTest::blinksAndCountsDown()
{
    Rig r;
    r.untilWindow();
    r.colors.clear();
    r.cycle(6);
    r.cycle(7);
    QCOMPARE(r.colors, (QList<uint32_t>{kRed, kWhite}));
    QCOMPARE(r.b4, QStringLiteral("in: 00:28"));
    r.cycle(8, 28000); // exactly 0 left: not yet
    QCOMPARE(r.n.state(), RestartState::CountingDown);
    QCOMPARE(r.reboot.requests, 0);
    r.cycle(9, 1);
    QCOMPARE(r.n.state(), RestartState::Restarting);
    QCOMPARE(r.saved, 1);
    QVERIFY(!r.visible);
    QCOMPARE(r.reboot.requests, 1);
}

void RestartStepTest::buttons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("restartOn");
    QTest::addColumn<int>("requestsAtOnce");
    QTest::addColumn<int>("saved");
    QTest::newRow("B2 cancels this restart") << 2 << 0 << true << 0 << 0;
    QTest::newRow("B3 cancels, disables and saves at once") << 3 << 0 << false << 0 << 1;
    QTest::newRow("B4 hides, countdown runs") << 4 << 5 << true << 0 << 0;
    QTest::newRow("B5 saves and restarts in the next cycle") << 5 << 6 << true << 1 << 1;
}

void RestartStepTest::buttons()
{
    QFETCH(int, button);
    QFETCH(int, status);
    QFETCH(bool, restartOn);
    QFETCH(int, requestsAtOnce);
    QFETCH(int, saved);
    Rig r;
    r.untilWindow();
    r.cycle(6, 10000); // 20 s left
    switch (button) {
    case 2:
        r.n.cancelClicked();
        break;
    case 3:
        r.n.disableClicked();
        break;
    case 4:
        r.n.countdownClicked();
        break;
    case 5:
        r.n.restartNowClicked();
        break;
    }
    QVERIFY(!r.visible);
    r.cycle(7);
    QCOMPARE(r.n.state(), core::RestartState(status));
    QCOMPARE(r.m.settings().restartEnabled, restartOn);
    QCOMPARE(r.checkBox, restartOn ? 0 : 1);
    QCOMPARE(r.reboot.requests, requestsAtOnce);
    QCOMPARE(r.saved, saved);
    if (button == 4) {
        QVERIFY(!r.exists);
        r.cycle(8, 19000); // 0 left
        QCOMPARE(r.reboot.requests, 0);
        r.cycle(9, 1);
        QCOMPARE(r.n.state(), RestartState::Restarting);
        QCOMPARE(r.reboot.requests, 1);
    }
    if (button == 2 || button == 3) {
        r.cycle(99, 60000); // the same loss brings nothing back
        QVERIFY(!r.exists);
        QCOMPARE(r.reboot.requests, 0);
    }
}

void RestartStepTest::normalModeEnded()
{
    Rig r;
    r.untilWindow();
    r.m.settings().expertMode = false;
    r.cycle(6);
    QCOMPARE(r.n.state(), RestartState::Off);
    QVERIFY(!r.exists);
    r.cycle(7, 60000);
    QCOMPARE(r.reboot.requests, 0);
}

void RestartStepTest::connectionBackStopsCountdown()
{
    Rig r;
    r.untilWindow();
    // A confirmed online cycle arms the restart again.
    r.answered();
    r.colors.clear();
    r.cycle(0, 60000, core::Transition::StayedOnline);
    QCOMPARE(r.n.state(), RestartState::Armed);
    QVERIFY(!r.exists); // the window goes with the loss
    QVERIFY(r.colors.isEmpty());
    QCOMPARE(r.reboot.requests, 0);

    // A window shown for a look (diagnostics) while armed and online stays.
    r.exists = r.visible = true;
    r.cycle(0, 1000, core::Transition::StayedOnline);
    QVERIFY(r.exists);
}

void RestartStepTest::buttonsAfterReturnCancel_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("B4 hide and restart") << 4;
    QTest::newRow("B5 restart now") << 5;
}

void RestartStepTest::buttonsAfterReturnCancel()
{
    // The first answer is in, not yet confirmed: the state still counts down.
    QFETCH(int, button);
    Rig r;
    r.untilWindow();
    r.answered();
    button == 4 ? r.n.countdownClicked() : r.n.restartNowClicked();
    r.cycle(0, 1000, core::Transition::CameOnline);
    QCOMPARE(r.n.state(), RestartState::Off); // as "cancel this restart"
    QVERIFY(!r.exists);
    StateBuilder::offline(r.m); // lost again at once: the same loss brings nothing
    r.cycle(99, 60000);
    QCOMPARE(r.reboot.requests, 0);
    QCOMPARE(r.saved, 0);
}

void RestartStepTest::neverWhileOnline()
{
    // The newest echo was answered, not yet confirmed as online.
    Rig r;
    r.untilWindow();
    r.answered();
    r.cycle(0, 31000, core::Transition::CameOnline); // the countdown is over
    QCOMPARE(r.n.state(), RestartState::CountingDown);
    // "Restart now" from before the answer.
    StateBuilder::setRestartState(r.n, RestartState::Restarting);
    r.cycle(0, 1000, core::Transition::CameOnline);
    QCOMPARE(r.reboot.requests, 0);
    QCOMPARE(r.saved, 0);
    StateBuilder::offline(r.m); // lost again
    r.cycle(6);
    QCOMPARE(r.reboot.requests, 1);
}

void RestartStepTest::suspendDoesNotCount()
{
    // The machine sleeps for an hour during the countdown (B4 and shown window
    // alike): the wall clock jumps, the monotonic clock does not.
    for (bool hidden : {false, true}) {
        Rig r;
        r.untilWindow();
        if (hidden)
            r.n.countdownClicked();
        r.cycle(6, 10000); // 20 s left
        r.clock.dateTime = r.clock.dateTime.addSecs(3600);
        r.cycle(7, 1000);
        QCOMPARE(r.n.state(), hidden ? RestartState::Hidden : RestartState::CountingDown);
        QCOMPARE(r.reboot.requests, 0);
        if (!hidden)
            QCOMPARE(r.b4, QStringLiteral("in: 00:19"));
        r.cycle(8, 19001);
        QCOMPARE(r.reboot.requests, 1);
    }
}

void RestartStepTest::requestOnlyOnceUntilAnswer()
{
    Rig r;
    r.n.retryMs = 60000;
    StateBuilder::setRestartState(r.n, RestartState::Restarting);
    for (int i = 0; i < 5; ++i)
        r.cycle(99);
    QCOMPARE(r.reboot.requests, 1); // unanswered: no second request
    QCOMPARE(r.saved, 1);
    // Taken but the machine still runs: asked again, not before the pause.
    r.reboot.answer(true);
    r.cycle(99, 58000);
    QCOMPARE(r.reboot.requests, 1);
    r.cycle(99, 2001);
    QCOMPARE(r.reboot.requests, 2);
    QCOMPARE(r.n.state(), RestartState::Restarting);
}

void RestartStepTest::refusalCancels()
{
    // Refused by the system, or cancelled by the user at its password prompt.
    testing::TraceCapture trace;
    Rig r;
    r.untilWindow();
    r.n.restartNowClicked();
    r.cycle(6);
    QCOMPARE(r.reboot.requests, 1);
    r.reboot.answer(false);
    r.cycle(7);
    QCOMPARE(r.n.state(), RestartState::Off);
    QVERIFY(!r.exists);
    QCOMPARE(trace.starting(QStringLiteral("restart refused")).size(), 1);
    for (int i = 8; i < 20; ++i)
        r.cycle(i, 60000);
    QCOMPARE(r.reboot.requests, 1); // no prompt every minute

    // The next loss arms it anew, unaffected by the old refusal.
    r.untilWindow();
    r.cycle(6, 31000);
    QCOMPARE(r.reboot.requests, 2);
    QCOMPARE(r.n.state(), RestartState::Restarting);
}

void RestartStepTest::windowClosedCancels()
{
    testing::TraceCapture trace;
    Rig r;
    r.untilWindow();
    r.n.windowClosed();
    QVERIFY(!r.visible);
    r.cycle(6);
    QCOMPARE(r.n.state(), RestartState::Off);
    QVERIFY(!r.exists);
    r.cycle(7, 60000);
    QCOMPARE(r.reboot.requests, 0);
    QCOMPARE(trace.starting(QStringLiteral("restart window closed")).size(), 1);
}

void RestartStepTest::diagnosticsWindowShowsMessageInsteadOfRestart()
{
    Rig r;
    r.m.setDiagnosticsOpen(true);
    StateBuilder::setRestartState(r.n, RestartState::Restarting);
    r.cycle(99);
    r.cycle(99);
    QCOMPARE(r.testMessages, QStringList{QStringLiteral("Neustart wäre jetzt!!")});
    QCOMPARE(r.reboot.requests, 0);
}

void RestartStepTest::resetAfterForced()
{
    // A test with forced offline results reached "restart now"; the forcing
    // ends (switch off or window closed) while the real line is fine.
    for (RestartState step :
         {RestartState::CountingDown, RestartState::Hidden, RestartState::Restarting}) {
        Rig r;
        r.m.setDiagnosticsOpen(true);
        r.untilWindow();
        StateBuilder::setRestartState(r.n, step);
        r.cycle(6, 31000);
        r.n.reset();
        r.m.setDiagnosticsOpen(false);
        QCOMPARE(r.n.state(), RestartState::Armed);
        QVERIFY(!r.exists);
        r.answered();
        r.cycle(0, 60000, core::Transition::StayedOnline);
        QCOMPARE(r.reboot.requests, 0);
    }
    // Restart switched off: not armed.
    Rig s;
    s.m.settings().restartEnabled = false;
    StateBuilder::setRestartState(s.n, RestartState::Restarting);
    s.n.reset();
    QCOMPARE(s.n.state(), RestartState::Off);
}

QTEST_GUILESS_MAIN(RestartStepTest)
#include "restart_step_test.moc"
