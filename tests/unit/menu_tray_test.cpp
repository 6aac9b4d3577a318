// The context menu's items and the tray icon's routines on the offscreen
// platform, where normally no tray exists; the window must not depend on one.

#include "display_fixture.h"
#include "presentation/main_window.h"

#include <QSystemTrayIcon>
#include <QtTest>

using namespace quovex;
using namespace quovex::presentation;

namespace {

struct Fixture : testing::MonitorFixture {
    int lageGeschrieben = 0;
    int redraws = 0;
    TQuovex_main w{m, QSize(1920, 1080)};
    Fixture()
    {
        w.fensterlageSchreiben = [this] { ++lageGeschrieben; };
        w.zeiten = {0, 0, 0};
        m.hooks.anzeigeAktualisieren = [this] { ++redraws; };
        m.cfg.window_nor_left = m.cfg.window_nor_top = 100;
        m.cfg.window_nor_width = 200;
        m.cfg.window_nor_height = 100;
        w.Expertmodus();
    }
};

} // namespace

class MenuTrayTest : public QObject {
    Q_OBJECT
private slots:
    void aufbau();
    void hakenFolgenDenEinstellungen_data();
    void hakenFolgenDenEinstellungen();
    void fixierenUndPausieren();
    void optionenUndDebugLeerenMenuAuf();
    void ohneTrayBleibtDasFensterErreichbar();
};

void MenuTrayTest::aufbau()
{
    Fixture f;
    PopupMenu1 &p = f.w.PopupMenu();
    const QList<QAction *> a = p.actions();
    QCOMPARE(a.size(), 9);
    QCOMPARE(a, (QList<QAction *>{p.MOptionen, p.N1, p.Mfixieren, p.Mloggen, p.Mpausieren, p.N2,
                                  p.MExit, p.N3, p.Debugm}));
    QCOMPARE(p.defaultAction(), p.MOptionen);
    QVERIFY(p.MOptionen->font().bold());
    QVERIFY(!p.Debugm->isVisible());
    QVERIFY(!p.N3->isVisible());
    QCOMPARE(p.Debugm->text(), QStringLiteral("Debug"));
    QVERIFY(p.Mfixieren->isCheckable() && p.Mloggen->isCheckable() && p.Mpausieren->isCheckable());
    f.w.PopupMenu1Popup();
    QCOMPARE(p.MOptionen->text(), QStringLiteral("options"));
    QCOMPARE(p.Mloggen->text(), QStringLiteral("write protocol"));

    f.w.debugmZeigen(); // the options window's hidden strips
    QVERIFY(p.Debugm->isVisible());
    QVERIFY(!p.N3->isVisible());
}

void MenuTrayTest::hakenFolgenDenEinstellungen_data()
{
    QTest::addColumn<bool>("fix");
    QTest::addColumn<bool>("loggen");
    QTest::addColumn<bool>("pause");
    QTest::newRow("none") << false << false << false;
    QTest::newRow("all") << true << true << true;
    QTest::newRow("only logging") << false << true << false;
}

void MenuTrayTest::hakenFolgenDenEinstellungen()
{
    QFETCH(bool, fix);
    QFETCH(bool, loggen);
    QFETCH(bool, pause);
    Fixture f;
    f.w.setFixiert(fix);
    f.m.cfg.loggen_b = loggen;
    f.m.pausiert_b = pause;
    f.w.PopupMenu1Popup();
    PopupMenu1 &p = f.w.PopupMenu();
    QCOMPARE(p.Mfixieren->isChecked(), fix);
    QCOMPARE(p.Mloggen->isChecked(), loggen);
    QCOMPARE(p.Mpausieren->isChecked(), pause);
}

void MenuTrayTest::fixierenUndPausieren()
{
    Fixture f;
    f.w.show();
    f.w.PopupMenu1Popup();
    PopupMenu1 &p = f.w.PopupMenu();
    p.Mfixieren->trigger();
    QVERIFY(f.m.fixiert_b);
    QCOMPARE(f.lageGeschrieben, 1);
    const QPoint lage = f.w.pos();
    f.w.Expertmodus(); // an immovable window refuses the program's own moves
    QCOMPARE(f.w.pos(), lage);

    f.m.menu_auf = 0;
    p.Mpausieren->trigger();
    QVERIFY(f.m.pausiert_b);
    QCOMPARE(f.lageGeschrieben, 2);
    const int pings = f.m.ping_nr, redraws = f.redraws;
    for (int i = 0; i < 3; ++i) {
        f.clock.advance(3000);
        f.m.Timer1Timer();
    }
    // The cycle does nothing: no ping, no redraw, the picture stays.
    QCOMPARE(f.m.ping_nr, pings);
    QCOMPARE(f.redraws, redraws);

    p.Mpausieren->trigger();
    QVERIFY(!f.m.pausiert_b);
    f.clock.advance(3000);
    f.m.Timer1Timer();
    QCOMPARE(f.m.ping_nr, pings + 1);
    p.Mfixieren->trigger();
    QVERIFY(!f.m.fixiert_b);
}

void MenuTrayTest::optionenUndDebugLeerenMenuAuf()
{
    Fixture f;
    f.clock.ms = 5000;
    f.w.PopupMenu1Popup();
    QCOMPARE(f.m.menu_auf, 5000u);
    f.w.PopupMenu().MOptionen->trigger();
    QVERIFY(f.w.optionen && f.w.optionen->isVisible());
    QCOMPARE(f.m.menu_auf, 0u);
    f.w.PopupMenu1Popup();
    f.w.debugmZeigen();
    f.w.PopupMenu1Popup();
    f.w.PopupMenu().Debugm->trigger();
    QVERIFY(f.w.Quovex_debug() && f.w.Quovex_debug()->isVisible());
    QCOMPARE(f.m.menu_auf, 0u);

    // Without the diagnostics and options services the windows still open, and nothing fails.
    Fixture g;
    g.w.PopupMenu().MOptionen->trigger();
    g.w.PopupMenu().Debugm->trigger();
}

void MenuTrayTest::ohneTrayBleibtDasFensterErreichbar()
{
    Fixture f;
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    f.w.TaskBarAddIcon();
    QVERIFY(f.w.trayIcon());
    QCOMPARE(f.w.trayIcon()->toolTip(), QStringLiteral("Quovex"));
    QVERIFY(f.w.isVisible()); // the window never hides itself for the icon
    f.w.TaskBarRemoveIcon();
    f.w.TaskBarRemoveIcon();
    QVERIFY(f.w.isVisible());

    // A click on the icon brings back a hidden or minimised main window, and
    // an open options window above it; one the user has hidden stays hidden.
    f.w.MOptionenClick();
    QVERIFY(f.w.optionen);
    f.w.optionen->hide();
    f.w.hide();
    f.w.klick_auf_icon_lmt();
    QVERIFY(f.w.isVisible());
    QVERIFY(!f.w.optionen->isVisible());
    f.w.klick_auf_icon_rmt();
    f.w.PopupMenu().close();
    QVERIFY(!f.w.optionen->isVisible());

    f.w.MOptionenClick();
    f.w.optionen->showMinimized();
    f.w.showMinimized();
    f.w.klick_auf_icon_lmt();
    QVERIFY(!f.w.isMinimized());
    QVERIFY(f.w.optionen->isVisible() && !f.w.optionen->isMinimized());
}

QTEST_MAIN(MenuTrayTest)
#include "menu_tray_test.moc"
