#pragma once

// A monitor over fakes, as the display tests need it: state set by hand, nothing
// started.

#include "core/monitor.h"
#include "fakes.h"

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

namespace quovex::testing {

struct MonitorFixture {
    FakeClock clock;
    FakeEcho echo;
    FakeResolver resolver;
    FakeWorkers workers;
    core::Monitor m{core::Services{clock, echo, resolver, workers}};

    MonitorFixture()
    {
        m.startphase_b = false;
        m.pc_ist_offline_seit_time = clock.now();
    }
    void online()
    {
        m.pc_ist_online_b = true;
        m.pc_ist_offline_b = false;
    }
    void offline()
    {
        m.pc_ist_online_b = false;
        m.pc_ist_offline_b = true;
    }
};

/** Counts the paint events a widget receives. */
class MalZaehler : public QObject {
public:
    explicit MalZaehler(QWidget *w) { w->installEventFilter(this); }
    int anzahl = 0;
    QRegion gemalt; ///< everything the paint events asked for

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++anzahl;
            gemalt += static_cast<QPaintEvent *>(e)->region();
        }
        return false;
    }
};

/** Number of pixels of `bild` inside `bereich` that have exactly the colour `c`. */
inline int pixelZahl(const QImage &bild, const QColor &c, QRect bereich = QRect())
{
    if (bereich.isNull())
        bereich = bild.rect();
    const QRgb soll = c.rgb();
    int n = 0;
    for (int y = bereich.top(); y <= bereich.bottom(); ++y)
        for (int x = bereich.left(); x <= bereich.right(); ++x)
            if (bild.pixel(x, y) == soll)
                ++n;
    return n;
}

} // namespace quovex::testing
