// The context menu's items and the tray icon's routines on the offscreen
// platform, where normally no tray exists; the window must not depend on one.

#include "display_fixture.h"
#include "presentation/main_window.h"

#include <QSystemTrayIcon>
#include <QtTest>

using namespace quovex;
using namespace quovex::presentation;

namespace {

// A placed window over a fake monitor that counts geometry writes and redraw signals. The settings
// must be filled before applyExpertMode() at the end, which gives the window its geometry.
struct Fixture : testing::MonitorFixture {
    int placeWritten = 0;
    int redraws = 0;
    MainWindow w{m, QSize(1920, 1080)};
    Fixture()
    {
        w.writeGeometry = [this] { ++placeWritten; };
        w.timings = {0, 0, 0};
        // Counts the monitor's requests to redraw, not actual paint events; pinAndPause() uses it
        // to show that a paused cycle asks for none.
        QObject::connect(&m.notifier(), &core::MonitorNotifier::displayChanged,
                         [this] { ++redraws; });
        m.settings().normalWindowLeft = m.settings().normalWindowTop = 100;
        m.settings().normalWindowWidth = 200;
        m.settings().normalWindowHeight = 100;
        w.applyExpertMode();
    }
};

} // namespace

class MenuTrayTest : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void checksFollowTheSettings_data();
    void checksFollowTheSettings();
    void pinAndPause();
    void optionsAndDebugClearMenuOpen();
    void withoutTrayTheWindowStaysReachable();
};

void MenuTrayTest::layout()
{
    Fixture f;
    PopupMenuWidget &p = f.w.contextMenu();
    const QList<QAction *> a = p.actions();
    QCOMPARE(a.size(), 10);
    // Seven items and three separators in exactly this order. The extra parentheses keep the macro
    // from splitting the list at its commas.
    QCOMPARE(a, (QList<QAction *>{p.optionsAction, p.historyAction, p.optionsSeparator, p.pinAction,
                                  p.logAction, p.pauseAction, p.exitSeparator, p.exitAction,
                                  p.debugSeparator, p.debugAction}));
    QCOMPARE(p.historyAction->objectName(), QStringLiteral("MHistory"));
    QCOMPARE(p.defaultAction(), p.optionsAction);
    QVERIFY(p.optionsAction->font().bold());
    // An action's visibility is a property of its own, so it can be checked although the menu was
    // never opened.
    QVERIFY(!p.debugAction->isVisible());
    QVERIFY(!p.debugSeparator->isVisible());
    QCOMPARE(p.debugAction->text(), QStringLiteral("Debug"));
    QVERIFY(p.pinAction->isCheckable() && p.logAction->isCheckable()
            && p.pauseAction->isCheckable());
    // The item texts are checked only after this call, which prepares the menu for each opening.
    f.w.onMenuAboutToShow();
    QCOMPARE(p.optionsAction->text(), QStringLiteral("options"));
    QCOMPARE(p.logAction->text(), QStringLiteral("write protocol"));
    QCOMPARE(p.historyAction->text(), QStringLiteral("connection history"));

    f.w.showDebugItem(); // the options window's hidden strips
    QVERIFY(p.debugAction->isVisible());
    // Only the item appears; its separator stays hidden.
    QVERIFY(!p.debugSeparator->isVisible());
}

void MenuTrayTest::checksFollowTheSettings_data()
{
    QTest::addColumn<bool>("fix");
    QTest::addColumn<bool>("logging");
    QTest::addColumn<bool>("pause");
    QTest::newRow("none") << false << false << false;
    QTest::newRow("all") << true << true << true;
    QTest::newRow("only logging") << false << true << false;
}

void MenuTrayTest::checksFollowTheSettings()
{
    QFETCH(bool, fix);
    QFETCH(bool, logging);
    QFETCH(bool, pause);
    Fixture f;
    // The three checks have three sources: the pinned flag set through the window, the logging
    // setting and the monitor's pause. The menu is refreshed after all of them are set, because
    // the check marks follow when it is about to show.
    f.w.setPinned(fix);
    f.m.settings().logging = logging;
    f.m.pause(pause);
    f.w.onMenuAboutToShow();
    PopupMenuWidget &p = f.w.contextMenu();
    QCOMPARE(p.pinAction->isChecked(), fix);
    QCOMPARE(p.logAction->isChecked(), logging);
    QCOMPARE(p.pauseAction->isChecked(), pause);
}

void MenuTrayTest::pinAndPause()
{
    Fixture f;
    f.w.show();
    f.w.onMenuAboutToShow();
    PopupMenuWidget &p = f.w.contextMenu();
    p.pinAction->trigger();
    QVERIFY(f.m.pinned());
    // Toggling the pin writes the place at once, and so does the pause item further down, which
    // makes it two.
    QCOMPARE(f.placeWritten, 1);
    const QPoint place = f.w.pos();
    f.w.applyExpertMode(); // an immovable window refuses the program's own moves
    QCOMPARE(f.w.pos(), place);

    // The menu was only announced, not opened, so the test has to report its closing. An open menu
    // holds the cycle as well and would hide the effect of the pause item.
    f.m.menuClosed();
    p.pauseAction->trigger();
    QVERIFY(f.m.paused());
    QCOMPARE(f.placeWritten, 2);
    // Taken after the pause has begun, so a redraw caused by pausing itself does not count.
    const int pings = f.m.pings().lastNumber(), redraws = f.redraws;
    for (int i = 0; i < 3; ++i) {
        f.clock.advance(3000);
        f.m.tick();
    }
    // The cycle does nothing: no ping, no redraw, the picture stays.
    QCOMPARE(f.m.pings().lastNumber(), pings);
    QCOMPARE(f.redraws, redraws);

    p.pauseAction->trigger();
    QVERIFY(!f.m.paused());
    f.clock.advance(3000);
    f.m.tick();
    // Exactly one: the three ticks missed during the pause are not made up for.
    QCOMPARE(f.m.pings().lastNumber(), pings + 1);
    p.pinAction->trigger();
    QVERIFY(!f.m.pinned());
}

void MenuTrayTest::optionsAndDebugClearMenuOpen()
{
    Fixture f;
    f.clock.ms = 5000;
    f.w.onMenuAboutToShow();
    QVERIFY(f.m.menuOpen());
    // Triggering an item must clear the open flag itself, or the cycle would stay held while the
    // new window is open.
    f.w.contextMenu().optionsAction->trigger();
    QVERIFY(f.w.optionsWindow && f.w.optionsWindow->isVisible());
    QVERIFY(!f.m.menuOpen());
    f.w.onMenuAboutToShow();
    f.w.showDebugItem();
    f.w.onMenuAboutToShow();
    f.w.contextMenu().debugAction->trigger();
    QVERIFY(f.w.debugWindow() && f.w.debugWindow()->isVisible());
    QVERIFY(!f.m.menuOpen());

    // One history window, asking the journal through the monitor's workers;
    // closing it destroys it.
    f.w.onMenuAboutToShow();
    // The queue may already hold other work, so the test compares the increase: opening the
    // history adds one request.
    const int queued = f.workers.outstanding();
    f.w.contextMenu().historyAction->trigger();
    QVERIFY(!f.m.menuOpen());
    QPointer<HistoryWindow> history = f.w.historyWindow;
    QVERIFY(history && history->isVisible());
    QCOMPARE(f.workers.outstanding(), queued + 1);
    f.w.contextMenu().historyAction->trigger();
    // A second choice reuses the open window.
    QCOMPARE(f.w.historyWindow, history);
    history->close();
    // Deletion on close is deferred, so these events are sent by hand. The test's QPointer and the
    // window's own pointer must then both be empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!history && !f.w.historyWindow);

    // Without the diagnostics and options services the windows still open, and nothing fails.
    Fixture g;
    // Nothing is compared here; the test passes if both calls return.
    g.w.contextMenu().optionsAction->trigger();
    g.w.contextMenu().debugAction->trigger();
}

void MenuTrayTest::withoutTrayTheWindowStaysReachable()
{
    Fixture f;
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    f.w.showTrayIcon();
    // The icon object exists even where the platform offers no tray.
    QVERIFY(f.w.trayIcon());
    QCOMPARE(f.w.trayIcon()->toolTip(), QStringLiteral("Quovex"));
    QVERIFY(f.w.isVisible()); // the window never hides itself for the icon
    f.w.hideTrayIcon();
    // The second call finds the icon already hidden and must change nothing.
    f.w.hideTrayIcon();
    QVERIFY(f.w.isVisible());

    // A click on the icon brings back a hidden or minimised main window, and
    // an open options window above it; one the user has hidden stays hidden.
    f.w.onOptionsClicked();
    QVERIFY(f.w.optionsWindow);
    // hide() counts as the user's choice, unlike minimising, so the left click brings back only
    // the main window.
    f.w.optionsWindow->hide();
    f.w.hide();
    f.w.onTrayLeftClick();
    QVERIFY(f.w.isVisible());
    QVERIFY(!f.w.optionsWindow->isVisible());
    f.w.onTrayRightClick();
    // The right click opens the context menu, which is closed again before the options window is
    // checked.
    f.w.contextMenu().close();
    QVERIFY(!f.w.optionsWindow->isVisible());

    f.w.onOptionsClicked();
    f.w.optionsWindow->showMinimized();
    f.w.showMinimized();
    f.w.onTrayLeftClick();
    QVERIFY(!f.w.isMinimized());
    // A minimised window still counts as visible in Qt, so both conditions are needed to prove it
    // was restored.
    QVERIFY(f.w.optionsWindow->isVisible() && !f.w.optionsWindow->isMinimized());
}

QTEST_MAIN(MenuTrayTest)
#include "menu_tray_test.moc"
