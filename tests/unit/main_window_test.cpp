#include "display_fixture.h"
#include "presentation/expert_display.h"
#include "presentation/main_window.h"

#include <QMenu>
#include <QMessageBox>
#include <QtTest>

using namespace quovex;
using namespace quovex::presentation;
using quovex::testing::MonitorFixture;

namespace {

const QSize kScreen(1920, 1080);

/** A window over a monitor with hooks that count what the stop paths ask for. */
struct FensterFixture : MonitorFixture {
    int gespeichert = 0;
    int lageGeschrieben = 0;
    QList<int> intervalle;
    TQuovex_main w{m, kScreen};

    FensterFixture()
    {
        m.hooks.inispeichern = [this] { ++gespeichert; };
        m.hooks.setTimerInterval = [this](int ms) { intervalle << ms; };
        w.fensterlageSchreiben = [this] { ++lageGeschrieben; };
        w.zeiten = {0, 0, 0};
        auto &c = m.cfg;
        c.window_nor_left = 100;
        c.window_nor_top = 100;
        c.window_nor_width = 200;
        c.window_nor_height = 100;
        c.window_exp_left = 50;
        c.window_exp_top = 50;
        c.window_exp_width = 600;
        c.window_exp_height = 300;
    }
};

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void positionKorrektur_data();
    void positionKorrektur();
    void moduswechselKorrigiertUndBegrenzt();
    void fixiertVerhindertJedeAenderung();
    void ziehenMitDerMaus();
    void festAusDenEinstellungenBleibtAmGespeichertenPlatz();
    void transparenz_data();
    void transparenz();
    void einblendenBehaeltDieGroesse_data();
    void einblendenBehaeltDieGroesse();
    void einUndAusblendenEnden_data();
    void einUndAusblendenEnden();
    void schliessenWartetAufRueckgabe_data();
    void schliessenWartetAufRueckgabe();
    void sitzungsEndeSpeichert();
    void sitzungsEndeWaehrendDesStarts();
    void menueMerktOeffnungNachDemStart_data();
    void menueMerktOeffnungNachDemStart();
    void wiederkehrendeMeldungBleibtEineBox();
};

void MainWindowTest::positionKorrektur_data()
{
    QTest::addColumn<bool>("expert");
    QTest::addColumn<QPoint>("lage");
    QTest::addColumn<QSize>("groesse");
    QTest::addColumn<QPoint>("erwartet");

    QTest::newRow("normal far left comes back to 0") << false << QPoint(-500, 100) << QSize(100, 50) << QPoint(0, 100);
    QTest::newRow("normal 20 px visible stays") << false << QPoint(-80, 100) << QSize(100, 50) << QPoint(-80, 100);
    QTest::newRow("normal beyond the right edge") << false << QPoint(1910, 100) << QSize(100, 50) << QPoint(1820, 100);
    QTest::newRow("normal above the top") << false << QPoint(10, -31) << QSize(100, 50) << QPoint(10, 0);
    QTest::newRow("normal below the bottom") << false << QPoint(10, 1061) << QSize(100, 50) << QPoint(10, 1030);
    QTest::newRow("normal at the bottom limit stays") << false << QPoint(10, 1060) << QSize(100, 50) << QPoint(10, 1060);
    QTest::newRow("expert far left comes back to 0") << true << QPoint(-1000, 100) << QSize(300, 150) << QPoint(0, 100);
    QTest::newRow("expert 50 px visible stays") << true << QPoint(-250, 100) << QSize(300, 150) << QPoint(-250, 100);
    QTest::newRow("expert below SH - 50") << true << QPoint(10, 1031) << QSize(300, 150) << QPoint(10, 930);
    QTest::newRow("expert above the top") << true << QPoint(10, -131) << QSize(300, 150) << QPoint(10, 0);
}

void MainWindowTest::positionKorrektur()
{
    QFETCH(bool, expert);
    QFETCH(QPoint, lage);
    QFETCH(QSize, groesse);
    QFETCH(QPoint, erwartet);
    QCOMPARE(positionKorrigieren(expert, lage, groesse, kScreen), erwartet);
}

void MainWindowTest::moduswechselKorrigiertUndBegrenzt()
{
    FensterFixture f;
    auto &c = f.m.cfg;
    c.window_nor_left = -500;
    c.window_nor_width = 1000;  // larger than normal mode allows
    c.window_nor_height = 1000;
    f.w.Expertmodus();
    QCOMPARE(f.w.geometry(), QRect(0, 100, 300, 150));
    QCOMPARE(c.window_nor_left, 0);
    QCOMPARE(f.w.maximumSize(), QSize(300, 150));
    QCOMPARE(f.w.minimumSize(), QSize(80, 40));

    c.expertenmodus_b = true;
    c.window_exp_left = -1900; // less than 50 px of the 1920 px wide window visible
    c.window_exp_width = 2500;
    c.window_exp_height = 20;
    f.w.Expertmodus();
    QCOMPARE(f.w.geometry(), QRect(0, 50, 1920, 40));
    QCOMPARE(c.window_exp_left, 0);
    QCOMPARE(f.w.maximumSize(), QSize(1920, 500));
    QCOMPARE(f.w.minimumSize(), QSize(100, 40));
    QCOMPARE(groessteGroesse(true, 2560), QSize(2000, 500));
    // Entering a mode stores nothing by itself.
    QCOMPARE(f.lageGeschrieben, 0);
}

void MainWindowTest::fixiertVerhindertJedeAenderung()
{
    FensterFixture f;
    f.w.Expertmodus();
    const QRect vorher = f.w.geometry();
    QCOMPARE(vorher, QRect(100, 100, 200, 100));
    f.w.setFixiert(true);
    f.m.cfg.expertenmodus_b = true;
    f.w.Expertmodus();
    QCOMPARE(f.w.geometry(), vorher);
    QCOMPARE(f.w.minimumSize(), vorher.size());
    QCOMPARE(f.w.maximumSize(), vorher.size());

    f.w.setFixiert(false);
    f.w.Expertmodus();
    QCOMPARE(f.w.geometry(), QRect(50, 50, 600, 300));
}

void MainWindowTest::ziehenMitDerMaus()
{
    FensterFixture f;
    f.w.Expertmodus();
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    const QPoint start = f.w.pos();

    f.w.setFixiert(true);
    QTest::mousePress(&f.w, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(&f.w, QPoint(80, 60));
    QTest::mouseRelease(&f.w, Qt::LeftButton, {}, QPoint(80, 60));
    QCOMPARE(f.w.pos(), start);
    QCOMPARE(f.lageGeschrieben, 0);
    // A move from elsewhere (the window manager's, or the program's own) goes back.
    f.w.move(start + QPoint(40, 40));
    QTRY_COMPARE(f.w.pos(), start);

    f.w.setFixiert(false);
    QTest::mousePress(&f.w, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(&f.w, QPoint(80, 60));
    QTest::mouseRelease(&f.w, Qt::LeftButton, {}, QPoint(80, 60));
    QTRY_COMPARE(f.lageGeschrieben, 1);
    QCOMPARE(QPoint(f.m.cfg.window_nor_left, f.m.cfg.window_nor_top), f.w.pos());
    QVERIFY(f.w.pos() != start);
}

// Start-up places the window and then takes "Fenster fix" into the live flag
// before the window is shown: the window manager's placement when it is shown
// goes back to the stored place, not to the screen's corner.
void MainWindowTest::festAusDenEinstellungenBleibtAmGespeichertenPlatz()
{
    FensterFixture f;
    f.w.Expertmodus();
    f.m.fixiert_b = true;
    f.w.einblenden();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    f.w.move(300, 400); // the window manager's placement
    // The move back and the window system's answers to each move run out.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(f.w.geometry(), QRect(100, 100, 200, 100));
}

void MainWindowTest::transparenz_data()
{
    QTest::addColumn<int>("wert");
    QTest::addColumn<int>("deckung");
    QTest::newRow("0 leaves the window slightly transparent") << 0 << 250;
    QTest::newRow("default 50") << 50 << 200;
    QTest::newRow("170 gives 80") << 170 << 80;
    QTest::newRow("above 250 invisible") << 300 << 0;
    QTest::newRow("below 0 clamped") << -5 << 250;
}

void MainWindowTest::transparenz()
{
    QFETCH(int, wert);
    QFETCH(int, deckung);
    MonitorFixture f;
    TQuovex_main w(f.m, kScreen);
    w.Transparent(wert);
    QCOMPARE(qRound(w.windowOpacity() * 255), deckung);
}

void MainWindowTest::einUndAusblendenEnden_data()
{
    QTest::addColumn<int>("transparenz");
    QTest::newRow("steps of 3 in and 5 out") << 50;
    QTest::newRow("step 0 below 10") << 5;
    QTest::newRow("no transparency") << 0;
}

void MainWindowTest::einUndAusblendenEnden()
{
    QFETCH(int, transparenz);
    FensterFixture f;
    f.m.cfg.transparenz_i = transparenz;
    f.w.Expertmodus();
    f.w.einblenden();
    QVERIFY(f.w.isVisible());
    QCOMPARE(qRound(f.w.windowOpacity() * 255), 250 - transparenz);

    f.w.MExitClick();
    QVERIFY(!f.w.isVisible());
    QCOMPARE(f.intervalle.value(0, -1), 0);
    QCOMPARE(f.lageGeschrieben, 1);
    QCOMPARE(f.gespeichert, 1);
    QVERIFY(f.m.stopped());
}

void MainWindowTest::einblendenBehaeltDieGroesse_data()
{
    QTest::addColumn<int>("hoehe");
    QTest::newRow("at the minimum height") << 40;
    QTest::newRow("above the minimum") << 100;
}

void MainWindowTest::einblendenBehaeltDieGroesse()
{
    QFETCH(int, hoehe);
    FensterFixture f;
    f.m.cfg.window_nor_height = hoehe;
    f.w.Expertmodus();
    const QSize vorher = f.w.size();
    QCOMPARE(vorher.height(), hoehe);
    f.w.einblenden();
    QCOMPARE(f.w.size(), vorher);
    f.w.Fensterlage_sp();
    QCOMPARE(f.m.cfg.window_nor_height, hoehe);
}

void MainWindowTest::schliessenWartetAufRueckgabe_data()
{
    QTest::addColumn<int>("offen");
    QTest::addColumn<int>("rueckgabeNachMs");
    QTest::addColumn<bool>("angekommen");
    QTest::newRow("outstanding ping hands back during the wait") << 1 << 50 << true;
    QTest::newRow("worker that never hands back ends the wait") << 1 << -1 << false;
}

void MainWindowTest::schliessenWartetAufRueckgabe()
{
    QFETCH(int, offen);
    QFETCH(int, rueckgabeNachMs);
    QFETCH(bool, angekommen);
    FensterFixture f;
    f.w.zeiten = {0, 20, 400};
    f.m.offene_threads_i = offen;
    bool zurueck = false;
    if (rueckgabeNachMs >= 0) {
        QTimer::singleShot(rueckgabeNachMs, &f.w, [&] {
            // The hand-back still finds a live monitor.
            QVERIFY(!f.m.stopped());
            --f.m.offene_threads_i;
            zurueck = true;
        });
    }
    f.w.show();
    f.w.close();
    QCOMPARE(zurueck, angekommen);
    QCOMPARE(f.gespeichert, 1);
    QCOMPARE(f.intervalle.value(0, -1), 0);
    QVERIFY(f.m.stopped());
    // A second close runs nothing more.
    f.w.close();
    QCOMPARE(f.gespeichert, 1);
}

void MainWindowTest::sitzungsEndeSpeichert()
{
    FensterFixture f;
    f.w.Expertmodus();
    f.w.move(321, 234);
    f.w.sitzungsEnde();
    QCOMPARE(f.intervalle.value(0, -1), 0);
    QCOMPARE(f.m.cfg.window_nor_left, 321);
    QCOMPARE(f.m.cfg.window_nor_top, 234);
    QCOMPARE(f.lageGeschrieben, 1);
    QCOMPARE(f.gespeichert, 1);
    f.w.close();
    QCOMPARE(f.gespeichert, 1);
}

void MainWindowTest::sitzungsEndeWaehrendDesStarts()
{
    FensterFixture f;
    f.w.startBeginnt();
    // The session ends while start-up waits on the hot key's box.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("BFS Quovex"), QStringLiteral("Hotkey: F2 initialization failed"),
                    QMessageBox::Ok);
    bool bliebOffen = false;
    QTimer::singleShot(0, &f.w, [&f] { f.w.sitzungsEnde(); });
    QTimer::singleShot(0, &box, [&box, &bliebOffen] {
        bliebOffen = box.isVisible();
        box.close();
    });
    box.exec();
    QVERIFY(!bliebOffen);
    // Nothing is saved from settings not yet loaded or a window not yet placed.
    QCOMPARE(f.gespeichert, 0);
    QCOMPARE(f.lageGeschrieben, 0);

    f.w.Expertmodus();
    f.w.move(321, 234);
    f.w.startBeendet();
    QCOMPARE(f.m.cfg.window_nor_left, 321);
    QCOMPARE(f.lageGeschrieben, 1);
    QCOMPARE(f.gespeichert, 1);
    f.w.sitzungsEnde();
    QCOMPARE(f.gespeichert, 1);
}

void MainWindowTest::menueMerktOeffnungNachDemStart_data()
{
    QTest::addColumn<bool>("startphase");
    QTest::addColumn<uint>("menuAuf");
    QTest::newRow("start phase: menu opens, cycle goes on") << true << 0u;
    QTest::newRow("running: cycle pauses while the menu is open") << false << 777u;
}

void MainWindowTest::menueMerktOeffnungNachDemStart()
{
    QFETCH(bool, startphase);
    QFETCH(uint, menuAuf);
    FensterFixture f;
    f.m.startphase_b = startphase;
    f.clock.ms = 777;
    f.w.Expertmodus();
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 20), f.w.mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(&f.w, &e);
    QMenu *menu = &f.w.PopupMenu();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(f.m.menu_auf, menuAuf);
    // During the start phase only "exit" can be chosen.
    PopupMenu1 &p = f.w.PopupMenu();
    for (QAction *a : {p.MOptionen, p.Mfixieren, p.Mloggen, p.Mpausieren})
        QCOMPARE(a->isEnabled(), !startphase);
    QVERIFY(p.MExit->isEnabled());
    QCOMPARE(p.MExit->text(), QString("exit"));
    menu->close();
}

void MainWindowTest::wiederkehrendeMeldungBleibtEineBox()
{
    const auto boxen = [] {
        QList<QMessageBox *> offen;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                offen << b;
        return offen;
    };
    presentation::WiederkehrendeMeldung meldung;
    meldung.zeigen(QStringLiteral("q.log: No space left on device"));
    meldung.zeigen(QStringLiteral("q.log: File too large"));
    QCOMPARE(boxen().size(), 1);
    QCOMPARE(boxen()[0]->text(), QStringLiteral("q.log: File too large"));

    // Once closed, the next failure opens a box again.
    boxen()[0]->close();
    QTRY_COMPARE(boxen().size(), 0);
    meldung.zeigen(QStringLiteral("q.log: No space left on device"));
    QCOMPARE(boxen().size(), 1);
    boxen()[0]->close();
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
