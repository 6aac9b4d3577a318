// The restart window with the real restart step: a window closed by the window
// manager cancels this restart, and the window goes when the connection is back.

#include "core/restart_step.h"
#include "display_fixture.h"
#include "presentation/language.h"
#include "presentation/restart_window.h"

#include <QtTest>

using namespace quovex;

namespace {

struct Rig : testing::MonitorFixture {
    presentation::Language sprache{QStringLiteral("en")};
    core::Neustart n{m, nullptr};
    presentation::RestartFensterHalter halter{n, sprache, QRect(0, 0, 1280, 800)};

    Rig()
    {
        m.cfg.expertenmodus_b = true;
        m.cfg.restart_b = true;
        m.pc_ist_offline_b = true;
        m.neustart_status_i = 1;
        for (int i = 0; i <= 5; ++i)
            zyklus(i);
    }
    void zyklus(int offline)
    {
        clock.advance(1000);
        m.offline_i = offline;
        n.schritt();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

class RestartWindowTest : public QObject {
    Q_OBJECT
private slots:
    void schliessenBrichtAb()
    {
        Rig r;
        QPointer<presentation::TQuovex_restart> f = r.halter.fenster();
        QVERIFY(f && f->isVisible());
        f->close();
        QVERIFY(!f->isVisible());
        r.zyklus(6);
        QCOMPARE(r.m.neustart_status_i, 0);
        QVERIFY(!f); // destroyed, not merely hidden with the countdown running on
    }
    void verbindungZurueckSchliesst()
    {
        Rig r;
        QPointer<presentation::TQuovex_restart> f = r.halter.fenster();
        r.m.pc_ist_offline_b = false;
        r.m.neustart_status_i = 1;
        r.zyklus(0);
        QVERIFY(!f);
    }
};

QTEST_MAIN(RestartWindowTest)
#include "restart_window_test.moc"
