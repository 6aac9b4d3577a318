/*
 * Tests the main window's placement, pinning, opacity, fading and shutdown over a monitor whose
 * clock and workers the test controls. Most tests fill the settings, let applyExpertMode() turn
 * them into a geometry, act on the window and then compare window and settings. The fixture counts
 * settings saves and geometry writes separately, because correcting a place must not write it,
 * while the exit, close and session end paths must save exactly once. Whatever runs on timers or
 * on window system events is awaited with the QTRY macros.
 */
#include "display_fixture.h"
#include "monitor_fakes.h"
#include "presentation/expert_display.h"
#include "presentation/main_window.h"

#include <QMenu>
#include <QMessageBox>
#include <QtTest>

using namespace quovex;
using namespace quovex::presentation;
using quovex::testing::MonitorFixture;
using quovex::testing::StateBuilder;

namespace {

const QSize kScreen(1920, 1080);

/** A window over a monitor whose saver and timer count what the stop paths ask for. */
struct WindowFixture : MonitorFixture {
    int saved = 0;
    int placeWritten = 0;
    testing::FakeCycleTimer timer;
    // Built last and destroyed first, so the timer and the counters its callbacks use outlive it.
    // The monitor m comes from the base class and therefore exists already.
    MainWindow w{m, kScreen};

    WindowFixture()
    {
        m.setSettingsSaver([this] { ++saved; });
        m.setCycleTimer(&timer);
        w.writeGeometry = [this] { ++placeWritten; };
        // Zero keeps the fades and the closing wait short; closeWaitsForHandBack() sets its own
        // values to make the wait observable.
        w.timings = {0, 0, 0};
        // The two modes differ in each of the four values, so using the wrong mode's set shows at
        // once. The window takes them over only when a test calls applyExpertMode().
        auto &c = m.settings();
        c.normalWindowLeft = 100;
        c.normalWindowTop = 100;
        c.normalWindowWidth = 200;
        c.normalWindowHeight = 100;
        c.expertWindowLeft = 50;
        c.expertWindowTop = 50;
        c.expertWindowWidth = 600;
        c.expertWindowHeight = 300;
    }
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void positionCorrection_data();
    void positionCorrection();
    void modeSwitchCorrectsAndClamps();
    void pinnedPreventsEveryChange();
    void dragWithTheMouse();
    void pinnedFromSettingsStaysAtStoredPlace();
    void transparency_data();
    void transparency();
    void fadeInKeepsTheSize_data();
    void fadeInKeepsTheSize();
    void fadeInAndOutEnd_data();
    void fadeInAndOutEnd();
    void closeWaitsForHandBack_data();
    void closeWaitsForHandBack();
    void sessionEndSaves();
    void sessionEndDuringStartUp();
    void menuNotesOpeningAfterStart_data();
    void menuNotesOpeningAfterStart();
    void repeatedMessageStaysOneBox();
};

void MainWindowTest::positionCorrection_data()
{
    QTest::addColumn<bool>("expert");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");

    // The right edge would be at -400, so nothing is visible. Only the offending coordinate is
    // changed; the other one stays.
    QTest::newRow("normal far left comes back to 0")
        << false << QPoint(-500, 100) << QSize(100, 50) << QPoint(0, 100);
    QTest::newRow("normal 20 px visible stays")
        << false << QPoint(-80, 100) << QSize(100, 50) << QPoint(-80, 100);
    // Just 10 px would show. The window is brought back completely: 1920 - 100 = 1820.
    QTest::newRow("normal beyond the right edge")
        << false << QPoint(1910, 100) << QSize(100, 50) << QPoint(1820, 100);
    QTest::newRow("normal above the top")
        << false << QPoint(10, -31) << QSize(100, 50) << QPoint(10, 0);
    // At 1061 only 19 px of the window remain above the screen's lower edge, so it moves up to
    // 1080 - 50 = 1030. The next row, at 1060, shows exactly 20 px and is left alone.
    QTest::newRow("normal below the bottom")
        << false << QPoint(10, 1061) << QSize(100, 50) << QPoint(10, 1030);
    QTest::newRow("normal at the bottom limit stays")
        << false << QPoint(10, 1060) << QSize(100, 50) << QPoint(10, 1060);
    QTest::newRow("expert far left comes back to 0")
        << true << QPoint(-1000, 100) << QSize(300, 150) << QPoint(0, 100);
    // Expert mode asks for more: -250 + 300 leaves 50 px, which is just enough.
    QTest::newRow("expert 50 px visible stays")
        << true << QPoint(-250, 100) << QSize(300, 150) << QPoint(-250, 100);
    // The limit is 1080 - 50 = 1030; one pixel below it the window goes up to 1080 - 150 = 930.
    QTest::newRow("expert below SH - 50")
        << true << QPoint(10, 1031) << QSize(300, 150) << QPoint(10, 930);
    QTest::newRow("expert above the top")
        << true << QPoint(10, -131) << QSize(300, 150) << QPoint(10, 0);
}

void MainWindowTest::positionCorrection()
{
    QFETCH(bool, expert);
    QFETCH(QPoint, place);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QCOMPARE(correctedPosition(expert, place, size, kScreen), expected);
}

void MainWindowTest::modeSwitchCorrectsAndClamps()
{
    WindowFixture f;
    auto &c = f.m.settings();
    c.normalWindowLeft = -500;
    c.normalWindowWidth = 1000; // larger than normal mode allows
    c.normalWindowHeight = 1000;
    f.w.applyExpertMode();
    // The size is clamped before the place is checked. With the stored width of 1000 the window
    // would reach to 500 and could stay; clamped to 300 it ends at -200 and goes to 0.
    QCOMPARE(f.w.geometry(), QRect(0, 100, 300, 150));
    // The corrected place is also put back into the settings.
    QCOMPARE(c.normalWindowLeft, 0);
    QCOMPARE(f.w.maximumSize(), QSize(300, 150));
    QCOMPARE(f.w.minimumSize(), QSize(80, 40));

    c.expertMode = true;
    c.expertWindowLeft = -1900; // less than 50 px of the 1920 px wide window visible
    c.expertWindowWidth = 2500;
    c.expertWindowHeight = 20;
    f.w.applyExpertMode();
    // Same order as in normal mode: clamped to 1920 the window ends at 20, less than the 50 px
    // needed, whereas 2500 would have left 600 px visible. The height of 20 is raised to the
    // minimum of 40.
    QCOMPARE(f.w.geometry(), QRect(0, 50, 1920, 40));
    QCOMPARE(c.expertWindowLeft, 0);
    QCOMPARE(f.w.maximumSize(), QSize(1920, 500));
    QCOMPARE(f.w.minimumSize(), QSize(100, 40));
    // The width limit is the screen's width but at most 2000: 1920 above, 2000 on a 2560 px
    // screen.
    QCOMPARE(maximumWindowSize(true, 2560), QSize(2000, 500));
    // Entering a mode stores nothing by itself.
    QCOMPARE(f.placeWritten, 0);
}

void MainWindowTest::pinnedPreventsEveryChange()
{
    WindowFixture f;
    f.w.applyExpertMode();
    const QRect before = f.w.geometry();
    QCOMPARE(before, QRect(100, 100, 200, 100));
    f.w.setPinned(true);
    f.m.settings().expertMode = true;
    f.w.applyExpertMode();
    // Pinning holds against a mode change too: the settings already say expert, yet place and size
    // stay, and minimum and maximum size are both fixed to the current size.
    QCOMPARE(f.w.geometry(), before);
    QCOMPARE(f.w.minimumSize(), before.size());
    QCOMPARE(f.w.maximumSize(), before.size());

    f.w.setPinned(false);
    // Unpinning alone does not bring in the pending mode; this call does, and it also replaces the
    // fixed size limits.
    f.w.applyExpertMode();
    QCOMPARE(f.w.geometry(), QRect(50, 50, 600, 300));
}

void MainWindowTest::dragWithTheMouse()
{
    WindowFixture f;
    f.w.applyExpertMode();
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    const QPoint start = f.w.pos();

    f.w.setPinned(true);
    // The same gesture, 30 px right and 10 px down, is made twice: pinned it must neither move the
    // window nor write its place.
    QTest::mousePress(&f.w, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(&f.w, QPoint(80, 60));
    QTest::mouseRelease(&f.w, Qt::LeftButton, {}, QPoint(80, 60));
    QCOMPARE(f.w.pos(), start);
    QCOMPARE(f.placeWritten, 0);
    // A move from elsewhere (the window manager's, or the program's own) goes back.
    f.w.move(start + QPoint(40, 40));
    // The way back is not immediate, so the test waits for it.
    QTRY_COMPARE(f.w.pos(), start);

    f.w.setPinned(false);
    QTest::mousePress(&f.w, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(&f.w, QPoint(80, 60));
    QTest::mouseRelease(&f.w, Qt::LeftButton, {}, QPoint(80, 60));
    // The release writes the place once, after the new position has reached the settings.
    QTRY_COMPARE(f.placeWritten, 1);
    QCOMPARE(QPoint(f.m.settings().normalWindowLeft, f.m.settings().normalWindowTop), f.w.pos());
    QVERIFY(f.w.pos() != start);
}

// Start-up places the window and then takes "Fenster fix" into the live flag
// before the window is shown: the window manager's placement when it is shown
// goes back to the stored place, not to the screen's corner.
void MainWindowTest::pinnedFromSettingsStaysAtStoredPlace()
{
    WindowFixture f;
    f.w.applyExpertMode();
    // Set on the monitor and not through the window's own setPinned(), so the window has to notice
    // the flag by itself when it is shown.
    f.m.setPinned(true);
    f.w.fadeIn();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    f.w.move(300, 400); // the window manager's placement
    // The move back and the window system's answers to each move run out.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(f.w.geometry(), QRect(100, 100, 200, 100));
}

void MainWindowTest::transparency_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("overlap");
    // The opacity is 250 minus the value, out of 255, with the value held between 0 and 250. So 0
    // still gives 250/255, and 300 gives 0 rather than a negative opacity.
    QTest::newRow("0 leaves the window slightly transparent") << 0 << 250;
    QTest::newRow("default 50") << 50 << 200;
    QTest::newRow("170 gives 80") << 170 << 80;
    QTest::newRow("above 250 invisible") << 300 << 0;
    QTest::newRow("below 0 clamped") << -5 << 250;
}

void MainWindowTest::transparency()
{
    QFETCH(int, value);
    QFETCH(int, overlap);
    MonitorFixture f;
    MainWindow w(f.m, kScreen);
    w.setTransparency(value);
    // Opacity is a fraction from 0 to 1; rounding removes the floating-point error of scaling it
    // back to 255.
    QCOMPARE(qRound(w.windowOpacity() * 255), overlap);
}

void MainWindowTest::fadeInAndOutEnd_data()
{
    QTest::addColumn<int>("transparency");
    QTest::newRow("steps of 3 in and 5 out") << 50;
    // With a step of 0 the opacity would never reach its target by stepping, so the fade has to
    // end some other way.
    QTest::newRow("step 0 below 10") << 5;
    QTest::newRow("no transparency") << 0;
}

void MainWindowTest::fadeInAndOutEnd()
{
    QFETCH(int, transparency);
    WindowFixture f;
    f.m.settings().transparency = transparency;
    f.w.applyExpertMode();
    bool faded = false;
    // The callback marks the end of the fade; the opacity is compared only after it, for example
    // 250 - 50 = 200 in the first row.
    f.w.fadeIn([&] { faded = true; });
    QVERIFY(f.w.isVisible());
    QTRY_VERIFY(faded);
    QCOMPARE(qRound(f.w.windowOpacity() * 255), 250 - transparency);

    f.w.onExitClicked();
    QTRY_VERIFY(f.m.stopped());
    QVERIFY(!f.w.isVisible());
    // -1 would mean that no interval was ever set, so 0 proves that the stop path really asked the
    // timer for it.
    QCOMPARE(f.timer.intervals.value(0, -1), 0);
    QCOMPARE(f.placeWritten, 1);
    QCOMPARE(f.saved, 1);
    QVERIFY(f.m.stopped());
}

void MainWindowTest::fadeInKeepsTheSize_data()
{
    QTest::addColumn<int>("height");
    // 40 is the smallest height normal mode allows, where a fade that changed the height even
    // briefly would run into the limit.
    QTest::newRow("at the minimum height") << 40;
    QTest::newRow("above the minimum") << 100;
}

void MainWindowTest::fadeInKeepsTheSize()
{
    QFETCH(int, height);
    WindowFixture f;
    f.m.settings().normalWindowHeight = height;
    f.w.applyExpertMode();
    const QSize before = f.w.size();
    QCOMPARE(before.height(), height);
    f.w.fadeIn();
    QCOMPARE(f.w.size(), before);
    // Storing reads the size back from the window, so a height altered by the fade would end up in
    // the settings and return at the next start.
    f.w.storeGeometry();
    QCOMPARE(f.m.settings().normalWindowHeight, height);
}

void MainWindowTest::closeWaitsForHandBack_data()
{
    QTest::addColumn<int>("stillOpen");
    QTest::addColumn<int>("handBackAfterMs");
    QTest::addColumn<bool>("arrived");
    // The hand-back at 50 ms must fall within the wait, so the monitor stops after it. -1 in the
    // next row means that no worker runs at all, and the monitor must stop all the same.
    QTest::newRow("outstanding ping hands back during the wait") << 1 << 50 << true;
    QTest::newRow("worker that never hands back ends the wait") << 1 << -1 << false;
}

void MainWindowTest::closeWaitsForHandBack()
{
    QFETCH(int, stillOpen);
    QFETCH(int, handBackAfterMs);
    QFETCH(bool, arrived);
    WindowFixture f;
    f.w.timings = {0, 20, 400};
    // Pings launched whose workers have not run yet.
    for (int i = 0; i < stillOpen; ++i)
        f.m.startPing();
    QCOMPARE(f.m.probesInFlight(), stillOpen);
    bool returned = false;
    if (handBackAfterMs >= 0) {
        // The window is the timer's context, so the lambda cannot run after the window is
        // destroyed; it uses local variables of this test by reference.
        QTimer::singleShot(handBackAfterMs, &f.w, [&] {
            // The hand-back still finds a live monitor.
            QVERIFY(!f.m.stopped());
            f.workers.runNext(); // one ping runs and hands back
            returned = true;
        });
    }
    f.w.show();
    f.w.close();
    // The wait runs on a timer: the window is gone at once, the monitor stops later.
    QVERIFY(!f.w.isVisible());
    QVERIFY(!f.m.stopped());
    QTRY_VERIFY(f.m.stopped());
    QCOMPARE(returned, arrived);
    QCOMPARE(f.saved, 1);
    QCOMPARE(f.timer.intervals.value(0, -1), 0);
    QVERIFY(f.m.stopped());
    // A second close runs nothing more.
    f.w.close();
    // The stop path runs once: a repeated close must not save again.
    QCOMPARE(f.saved, 1);
}

void MainWindowTest::sessionEndSaves()
{
    WindowFixture f;
    f.w.applyExpertMode();
    f.w.move(321, 234);
    f.w.endSession();
    // Checked without waiting: endSession() must have finished when it returns, since no event
    // loop may run afterwards.
    QCOMPARE(f.timer.intervals.value(0, -1), 0);
    QCOMPARE(f.m.settings().normalWindowLeft, 321);
    QCOMPARE(f.m.settings().normalWindowTop, 234);
    QCOMPARE(f.placeWritten, 1);
    QCOMPARE(f.saved, 1);
    f.w.close();
    QCOMPARE(f.saved, 1);
}

void MainWindowTest::sessionEndDuringStartUp()
{
    WindowFixture f;
    f.w.beginStartUp();
    // The session ends while start-up waits on the hot key's box.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("BFS Quovex"),
                    QStringLiteral("Hotkey: F2 initialization failed"), QMessageBox::Ok);
    bool stayedOpen = false;
    // Both timers fire inside the box's own event loop, in the order they were started: first the
    // session ends, then the second looks whether that closed the box. Its close() keeps exec()
    // from hanging if it did not.
    QTimer::singleShot(0, &f.w, [&f] { f.w.endSession(); });
    QTimer::singleShot(0, &box, [&box, &stayedOpen] {
        stayedOpen = box.isVisible();
        box.close();
    });
    box.exec();
    QVERIFY(!stayedOpen);
    // Nothing is saved from settings not yet loaded or a window not yet placed.
    QCOMPARE(f.saved, 0);
    QCOMPARE(f.placeWritten, 0);

    f.w.applyExpertMode();
    f.w.move(321, 234);
    // The postponed end is carried out here, once settings and place are valid: the position just
    // set is stored and saved. The endSession() after it must not save a second time.
    f.w.finishStartUp();
    QCOMPARE(f.m.settings().normalWindowLeft, 321);
    QCOMPARE(f.placeWritten, 1);
    QCOMPARE(f.saved, 1);
    f.w.endSession();
    QCOMPARE(f.saved, 1);
}

void MainWindowTest::menuNotesOpeningAfterStart_data()
{
    QTest::addColumn<bool>("startUp");
    QTest::addColumn<bool>("menuOpen");
    QTest::newRow("start phase: menu opens, cycle goes on") << true << false;
    QTest::newRow("running: cycle pauses while the menu is open") << false << true;
}

void MainWindowTest::menuNotesOpeningAfterStart()
{
    QFETCH(bool, startUp);
    QFETCH(bool, menuOpen);
    WindowFixture f;
    // Set before the menu opens, since the flag decides whether opening is noted in the monitor
    // and which items are enabled.
    StateBuilder::setInStartUp(f.m, startUp);
    f.clock.ms = 777;
    f.w.applyExpertMode();
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 20), f.w.mapToGlobal(QPoint(20, 20)));
    // The event goes straight to the window, so the test does not depend on how the platform turns
    // a right click into a menu request.
    QApplication::sendEvent(&f.w, &e);
    QMenu *menu = &f.w.contextMenu();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(f.m.menuOpen(), menuOpen);
    // During the start phase only "exit" can be chosen.
    PopupMenuWidget &p = f.w.contextMenu();
    for (QAction *a : {p.optionsAction, p.pinAction, p.logAction, p.pauseAction})
        QCOMPARE(a->isEnabled(), !startUp);
    QVERIFY(p.exitAction->isEnabled());
    QCOMPARE(p.exitAction->text(), QString("exit"));
    menu->close();
}

void MainWindowTest::repeatedMessageStaysOneBox()
{
    // Counts visible boxes only, as a closed one may exist until it is deleted.
    const auto boxes = [] {
        QList<QMessageBox *> openBoxes;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                openBoxes << b;
        return openBoxes;
    };
    presentation::RecurringWarning message;
    message.show(QStringLiteral("q.log: No space left on device"));
    // The box is still open here, so the second message must replace its text instead of opening
    // another box.
    message.show(QStringLiteral("q.log: File too large"));
    QCOMPARE(boxes().size(), 1);
    QCOMPARE(boxes()[0]->text(), QStringLiteral("q.log: File too large"));

    // Once closed, the next failure opens a box again.
    boxes()[0]->close();
    QTRY_COMPARE(boxes().size(), 0);
    message.show(QStringLiteral("q.log: No space left on device"));
    QCOMPARE(boxes().size(), 1);
    boxes()[0]->close();
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
