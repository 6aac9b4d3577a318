/*
 * Draws a time range of ping statistics as a chart: outages as shaded spans, loss as bars, and the
 * round trip as a band from minimum to maximum with a line for the average. setData replaces the
 * whole content, and each paint works out scales, grid and layers anew from the stored buckets, so
 * nothing derived can go stale. Mouse moves are turned into a bucket index, which is marked in the
 * chart and announced by a signal. The width of the plot is announced on each resize.
 */
#include "presentation/history_chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace quovex::presentation {

namespace {

// The left margin holds the round-trip labels, the right one the loss labels, the top the legend
// and the bottom the time labels.
constexpr int kLeftMargin = 60, kRightMargin = 48, kTopMargin = 24, kBottomMargin = 24;
/** Least room between two labels of the time axis. */
constexpr int kTickSpacingPx = 90;

const QColor kRttColor(31, 119, 180);
const QColor kLossColor(148, 103, 189);

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

/** A round step (1, 2 or 5 times a power of ten) of at least `value`. */
double roundStep(double value)
{
    if (value <= 0)
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    // For 30 the power is 10, and 10 and 20 are too small, so the step is 50; for 70 it is 100.
    // The tiny tolerance keeps a value that rounding has put just above 20 from jumping to 50.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= value * (1 - 1e-9))
            return m * power;
    return 10 * power;
}

QString numberText(double value, const QLocale &locale)
{
    // Six significant digits hide the error of repeated adding: 0.1 added three times reads 0.3.
    return locale.toString(value, 'g', 6);
}

} // namespace

HistoryChart::HistoryChart(QWidget *parent) : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    // Tells Qt not to clear the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void HistoryChart::setTexts(const HistoryTexts &texts)
{
    texts_ = texts;
    update();
}

// The hover index refers to the old buckets, so it is reset. The signal is sent even if nothing
// was hovered, unlike in setHovered. untilMs serves as the end of outages that have none.
void HistoryChart::setData(const TimeRange &chart, std::vector<journal::MinuteBucket> buckets,
                           std::vector<journal::Outage> outages, qint64 untilMs)
{
    chart_ = chart;
    buckets_ = std::move(buckets);
    outages_ = std::move(outages);
    untilMs_ = untilMs;
    hovered_ = -1;
    emit hoveredChanged(-1);
    update();
}

QRect HistoryChart::plotRect() const
{
    return rect().adjusted(kLeftMargin, kTopMargin, -kRightMargin, -kBottomMargin);
}

// Times outside the range land on its edges. With a range 1000 ms long, a plot starting at 60 and
// 500 wide, 250 ms after the start gives 60 + 125 = 185. The empty range is handled first because
// its length is the divisor.
double HistoryChart::xOf(qint64 ms, const QRect &plot) const
{
    if (chart_.empty())
        return plot.left();
    const qint64 clamped = std::clamp(ms, chart_.fromMs, chart_.toMs);
    return plot.left() + double(clamped - chart_.fromMs) * plot.width() / double(chart_.length());
}

// Buckets share the width equally, and the index one past the last gives the right edge, so
// neighbours meet without a gap. Needs at least one bucket, as it divides by their number.
double HistoryChart::bucketLeft(int index, const QRect &plot) const
{
    return plot.left() + double(index) * plot.width() / double(buckets_.size());
}

void HistoryChart::hoverAt(QPoint pos)
{
    const QRect plot = plotRect();
    // Only the height is tested here; bucketAt gets the horizontal position together with the
    // plot's bounds.
    const bool inside = pos.y() >= plot.top() && pos.y() <= plot.bottom();
    setHovered(inside ? bucketAt(pos.x(), plot.left(), plot.width(), int(buckets_.size())) : -1);
}

void HistoryChart::setHovered(int bucket)
{
    // Moving within one bucket ends here, which avoids a repaint and a signal for each mouse
    // event.
    if (bucket == hovered_)
        return;
    hovered_ = bucket;
    update();
    emit hoveredChanged(bucket);
}

void HistoryChart::mouseMoveEvent(QMouseEvent *event)
{
    hoverAt(event->position().toPoint());
}

void HistoryChart::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(-1);
}

void HistoryChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width can be zero or negative in a widget no wider than the two side margins.
    emit plotWidthChanged(plotRect().width());
}

void HistoryChart::drawLegend(QPainter &p) const
{
    const QFontMetrics fm = p.fontMetrics();
    const int y = (kTopMargin - fm.height()) / 2;
    int x = kLeftMargin;
    const auto item = [&](const QString &text, auto swatch) {
        // An entry that would pass the right edge is left out without moving x, so a shorter one
        // after it may still use the room.
        if (x + 14 + fm.horizontalAdvance(text) > width())
            return;
        swatch(QRect(x, y + (fm.height() - 10) / 2, 12, 10));
        x += 16;
        // Set after the swatch is drawn, since a swatch may change the pen.
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRect(x, y, fm.horizontalAdvance(text), fm.height()), Qt::AlignVCenter, text);
        x += fm.horizontalAdvance(text) + 14;
    };
    item(texts_.legendRtt, [&](QRect r) { p.fillRect(r, withAlpha(kRttColor, 80)); });
    item(texts_.legendAverage, [&](QRect r) {
        p.setPen(QPen(kRttColor, 2));
        p.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
    });
    item(texts_.legendLoss, [&](QRect r) { p.fillRect(r, withAlpha(kLossColor, 170)); });
    // The index doubles as the OutageScope value, so the names in scopes must be in the order of
    // that enumeration.
    for (int s = 0; s < int(texts_.scopes.size()); ++s)
        item(texts_.legendOutage + QStringLiteral(" (") + texts_.scopes[size_t(s)]
                 + QLatin1Char(')'),
             [&](QRect r) { p.fillRect(r, withAlpha(scopeColor(journal::OutageScope(s)), 70)); });
}

void HistoryChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Comes before the early return, so that a widget too small for a plot is still filled.
    p.fillRect(rect(), palette().color(QPalette::Base));
    const QRect plot = plotRect();
    if (plot.width() <= 0 || plot.height() <= 0)
        return;
    const QColor textColor = palette().color(QPalette::Text);
    const QColor gridColor = withAlpha(textColor, 40);
    const QFontMetrics fm = p.fontMetrics();
    drawLegend(p);

    // Outages behind everything else.
    for (const journal::Outage &o : outages_) {
        // An outage without an end runs to untilMs_.
        const double x1 = xOf(o.startMs, plot), x2 = xOf(o.endMs.value_or(untilMs_), plot);
        if (chart_.empty() || x2 < plot.left() || x1 > plot.right())
            continue;
        // At least one pixel wide, or short outages would vanish: with 30 days on 800 pixels a
        // minute is about 0.02 pixels.
        p.fillRect(QRectF(x1, plot.top(), std::max(1.0, x2 - x1), plot.height()),
                   withAlpha(scopeColor(o.scope), 60));
    }

    // The scales: round trip on the left, loss on the right.
    qint64 highestUs = 0;
    double highestLoss = 0;
    for (const journal::MinuteBucket &b : buckets_) {
        // A bucket without a maximum counts with its average, and one without either leaves the
        // scale alone.
        highestUs = std::max(highestUs, b.maxRttUs.value_or(b.avgRttUs.value_or(0)));
        highestLoss = std::max(highestLoss, bucketLossPercent(b).value_or(0));
    }
    // Aims at about four steps. A highest time of 87 ms gives 21.75, rounded up to 50, and a top
    // of 2 * 50 = 100. Without data the lower limit of 1 ms yields a step and top of 0.5, which
    // keeps the divisor in yOfMs above zero.
    const double rttStep = roundStep(std::max(double(highestUs) / 1000.0, 1.0) / 4.0);
    const double rttTop = std::max(1.0, std::ceil(double(highestUs) / 1000.0 / rttStep)) * rttStep;
    // The smallest of the fixed tops that holds the highest loss: 7 % gives 10, and anything above
    // 50 keeps 100.
    double lossTop = 100;
    for (double top : {5.0, 10.0, 20.0, 50.0})
        if (highestLoss <= top) {
            lossTop = top;
            break;
        }
    const auto yOfMs = [&](double ms) { return plot.bottom() - ms / rttTop * plot.height(); };

    p.setFont(font());
    // The tolerance lets the topmost line appear even if the added steps end slightly above
    // rttTop.
    for (double v = 0; v <= rttTop * (1 + 1e-9); v += rttStep) {
        const int y = int(std::lround(yOfMs(v)));
        p.setPen(gridColor);
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(textColor);
        p.drawText(QRect(0, y - fm.height() / 2, kLeftMargin - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter,
                   numberText(v, texts_.locale) + QStringLiteral(" ms"));
    }
    for (double v : {0.0, lossTop / 2, lossTop}) {
        const int y = int(std::lround(plot.bottom() - v / lossTop * plot.height()));
        p.setPen(kLossColor);
        p.drawText(QRect(plot.right() + 6, y - fm.height() / 2, kRightMargin - 6, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   numberText(v, texts_.locale) + QStringLiteral(" %"));
    }

    // The time axis.
    const std::vector<TimeTick> ticks
        = timeTicks(chart_, tickStep(chart_.length(), plot.width(), kTickSpacingPx), texts_.locale);
    int labelEnd = 0;
    for (const TimeTick &t : ticks) {
        const int x = int(std::lround(xOf(t.atMs, plot)));
        p.setPen(gridColor);
        p.drawLine(x, plot.top(), x, plot.bottom());
        p.setPen(textColor);
        p.drawLine(x, plot.bottom(), x, plot.bottom() + 4);
        const int w = fm.horizontalAdvance(t.label);
        const int left = std::clamp(x - w / 2, 0, width() - w);
        // Only the label is skipped when it would run into the one before; its grid line and tick
        // are already drawn.
        if (left < labelEnd)
            continue;
        p.drawText(QRect(left, plot.bottom() + 5, w, fm.height()), Qt::AlignCenter, t.label);
        labelEnd = left + w + 8;
    }

    // Loss bars, the round-trip band, then the average over both.
    const int n = int(buckets_.size());
    for (int i = 0; i < n; ++i) {
        const auto loss = bucketLossPercent(buckets_[size_t(i)]);
        if (!loss || *loss <= 0)
            continue;
        const double x1 = bucketLeft(i, plot), x2 = bucketLeft(i + 1, plot);
        const double h = std::min(*loss, lossTop) / lossTop * plot.height();
        // QRect::bottom() is the last row inside the plot, so the + 1 makes the bar include it.
        p.fillRect(QRectF(x1, plot.bottom() + 1 - h, std::max(1.0, x2 - x1), h),
                   withAlpha(kLossColor, 170));
    }
    for (int i = 0; i < n; ++i) {
        const journal::MinuteBucket &b = buckets_[size_t(i)];
        if (!b.avgRttUs)
            continue;
        const double x1 = bucketLeft(i, plot), x2 = bucketLeft(i + 1, plot);
        // A missing maximum or minimum falls back to the average; the band then has no height of
        // its own and is drawn one pixel high.
        const double top = yOfMs(double(b.maxRttUs.value_or(*b.avgRttUs)) / 1000.0);
        const double bottom = yOfMs(double(b.minRttUs.value_or(*b.avgRttUs)) / 1000.0);
        p.fillRect(QRectF(x1, top, std::max(1.0, x2 - x1), std::max(1.0, bottom - top)),
                   withAlpha(kRttColor, 80));
    }
    p.setRenderHint(QPainter::Antialiasing);
    // A line through the buckets' middles; a bucket without neighbours gets a
    // dash across its width, so that it shows at all.
    QPainterPath average;
    for (int i = 0; i < n; ++i) {
        const journal::MinuteBucket &b = buckets_[size_t(i)];
        if (!b.avgRttUs)
            continue;
        const double y = yOfMs(double(*b.avgRttUs) / 1000.0);
        const double x1 = bucketLeft(i, plot), x2 = bucketLeft(i + 1, plot);
        const bool joined = i > 0 && buckets_[size_t(i - 1)].avgRttUs;
        const bool continued = i + 1 < n && buckets_[size_t(i + 1)].avgRttUs;
        // This test has to come first: a bucket with a left neighbour extends the line that ended
        // at that neighbour's middle. With averages in buckets 0, 1 and 3 of five, 0 starts a
        // line, 1 extends it and 3 gets a dash.
        if (joined)
            average.lineTo((x1 + x2) / 2, y);
        else if (continued)
            average.moveTo((x1 + x2) / 2, y);
        else {
            average.moveTo(x1, y);
            average.lineTo(std::max(x2, x1 + 2), y);
        }
    }
    p.strokePath(average, QPen(kRttColor, 1.5));
    // Switched off again so that the hover line and the frame stay sharp.
    p.setRenderHint(QPainter::Antialiasing, false);

    if (hovered_ >= 0 && hovered_ < n) {
        const int x = int((bucketLeft(hovered_, plot) + bucketLeft(hovered_ + 1, plot)) / 2);
        p.setPen(QPen(textColor, 1, Qt::DashLine));
        p.drawLine(x, plot.top(), x, plot.bottom());
    }
    p.setPen(textColor);
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen paints one column and one row beyond the rectangle's size, hence the
    // reduction by 1. The empty brush keeps the frame from covering the chart.
    p.drawRect(plot.adjusted(0, 0, -1, -1));
}

} // namespace quovex::presentation
