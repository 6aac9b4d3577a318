#pragma once

// A monitor over fakes, as the display tests need it: state set by hand, nothing
// started.

#include "core/monitor.h"
#include "fakes.h"
#include "state_builder.h"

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
        StateBuilder::setInStartUp(m, false);
        StateBuilder::setOfflineSince(m, clock.now());
    }
    void online() { StateBuilder::online(m); }
    void offline() { StateBuilder::offline(m); }
};

/** Counts the paint events a widget receives. */
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int count = 0;
    QRegion painted; ///< everything the paint events asked for

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++count;
            painted += static_cast<QPaintEvent *>(e)->region();
        }
        return false;
    }
};

/** Number of pixels of `bild` inside `bereich` that have exactly the colour `c`. */
inline int pixelCount(const QImage &image, const QColor &c, QRect area = QRect())
{
    if (area.isNull())
        area = image.rect();
    const QRgb wanted = c.rgb();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == wanted)
                ++n;
    return n;
}

} // namespace quovex::testing
