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
    presentation::Language language{QStringLiteral("en")};
    core::RestartStep n{m, nullptr};
    presentation::RestartWindowHolder holder{n, language, QRect(0, 0, 1280, 800)};

    Rig()
    {
        m.cfg.expertMode = true;
        m.cfg.restartEnabled = true;
        m.isOffline = true;
        m.restartState = 1;
        for (int i = 0; i <= 5; ++i)
            cycle(i);
    }
    void cycle(int offline)
    {
        clock.advance(1000);
        m.offlineCount = offline;
        n.step();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

class RestartWindowTest : public QObject {
    Q_OBJECT
private slots:
    void closeCancels()
    {
        Rig r;
        QPointer<presentation::RestartWindow> f = r.holder.window();
        QVERIFY(f && f->isVisible());
        f->close();
        QVERIFY(!f->isVisible());
        r.cycle(6);
        QCOMPARE(r.m.restartState, 0);
        QVERIFY(!f); // destroyed, not merely hidden with the countdown running on
    }
    void connectionBackCloses()
    {
        Rig r;
        QPointer<presentation::RestartWindow> f = r.holder.window();
        r.m.isOffline = false;
        r.m.restartState = 1;
        r.cycle(0);
        QVERIFY(!f);
    }
};

QTEST_MAIN(RestartWindowTest)
#include "restart_window_test.moc"
