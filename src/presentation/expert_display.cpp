/*
 * Works out, lays out and paints the expert view: a bar graph of ping times with eight labels over
 * it. A refresh turns the history into per-column bar tops and figures, sets the value texts, then
 * measures and places the labels; painting reads that stored state and writes the bars before the
 * labels. Comparing the states before and after a refresh gives a shift and a region, so that a
 * new ping need not repaint the whole window. A fingerprint of the inputs lets a refresh be
 * skipped altogether. The remaining functions set the labels on entering the mode and keep the
 * window's size and position within bounds.
 */
#include "presentation/expert_display.h"

#include "core/rounding.h"
#include "diagnostics/trace.h"
#include "presentation/colors.h"
#include "presentation/normal_display.h"
#include "probes/icmp.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPaintEngine>
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace quovex::presentation {
namespace {

// The history runs from old to new, so walks back in time start at this index and count down.
constexpr int kNewest = core::kHistorySize - 1;

/** Rounds to the nearest integer, halves to the even neighbour (the default
 *  floating-point rounding mode). */
int roundToInt(double v)
{
    return int(core::roundHalfEven(v));
}

// A label that fits but has no text paints nothing, so drawing and change detection both treat it
// as absent.
bool isShown(const ExpertLabel &l)
{
    return l.visible && !l.text.isEmpty();
}

/** Lays out and measures the label's text again when it or the point size
 *  changed since the last time. */
void prepareText(const ExpertLabel &l, int pointSize)
{
    // The point size starts at 0, so even an empty text is measured the first time and gets the
    // font's height.
    if (l.laidOut.text() == l.text && l.laidOutPointSize == pointSize)
        return;
    const QFont font = displayFont(pointSize);
    const QFontMetrics fm(font);
    l.laidOut.setText(l.text);
    l.laidOut.setTextFormat(Qt::PlainText);
    // Does the glyph layout now, with the font and untransformed matrix used for painting, so that
    // drawing can reuse it.
    l.laidOut.prepare(QTransform(), font);
    l.laidOutPointSize = pointSize;
    l.textSize = QSize(fm.horizontalAdvance(l.text), fm.height());
}

/** Draws the visible labels, the current value aligned right in its place,
 *  the others left, each centred in the height of its place. */
void drawLabels(QPainter &p, const ExpertDisplay &a)
{
    const QFont font = displayFont(a.pointSize);
    p.setFont(font);
    const int lineHeight = QFontMetrics(font).height();
    for (int i = 0; i < kExpertLabelCount; ++i) {
        const ExpertLabel &l = a.labels[size_t(i)];
        if (!isShown(l))
            continue;
        prepareText(l, a.pointSize);
        // Right alignment uses the laid-out text's own width, which may differ from the advance
        // the place was sized with.
        const qreal x = i == CurrentLabel
                            ? l.rect.left() + l.rect.width() - l.laidOut.size().width()
                            : l.rect.left();
        p.setPen(a.labelColors[size_t(i)]);
        p.drawStaticText(QPointF(x, l.rect.top() + (l.rect.height() - lineHeight) / 2), l.laidOut);
    }
}

} // namespace

// Walks back from the newest entry twice: first for the figures, then, if bars are wanted and the
// times differ, to turn times into rows. The vector is resized to the width in every case, so
// callers can rely on it after an Empty or Flat result too.
GraphFigures computeGraph(const core::PingHistory &h, QSize size, std::vector<int> *bars)
{
    const int w0 = std::max(size.width(), 0);
    const int h0 = std::max(size.height(), 0);
    // The height means no bar, because a bar starting there would lie below the last row. Columns
    // not written later, such as the rightmost, keep it.
    if (bars)
        bars->assign(size_t(w0), h0);
    GraphFigures g;
    g.cur = h[kNewest].rtt;
    qint64 sum = 0;
    int count = 0;
    // At most one entry per pixel of width counts. An entry without a positive time uses up its
    // place but leaves the figures alone; index 0 is not read.
    for (int i = kNewest, n = 0; n < w0 && i >= 1; --i, ++n) {
        const int v = h[size_t(i)].rtt;
        if (v > 0) {
            g.max = std::max(g.max, v);
            g.min = std::min(g.min, v);
            sum += v;
            ++count;
        }
    }
    // Equal times would make the scale below divide by zero. Both early results leave all columns
    // without a bar; after Flat, max and min are set but avg stays 0.
    if (sum == 0 || g.max - g.min < 1) {
        g.result = sum == 0 ? GraphResult::Empty : GraphResult::Flat;
        return g;
    }
    g.avg = int(sum / count);
    g.result = GraphResult::Drawn;
    if (!bars)
        return g;

    // The largest time ends a twentieth of the height below the top edge and the smallest falls on
    // the bottom edge. With height 200 and times from 10 to 29, the scale is 190 / 19 = 10 and the
    // offset 100: 29 starts at row 10, 20 at row 100, and 10 at row 200, which is no bar.
    const double topMargin = h0 / 20.0;
    const double bottomMargin = 0;
    const double scale = (h0 - topMargin - bottomMargin) / (g.max - g.min);
    const int baseOffset = roundToInt(g.min * scale - bottomMargin);
    int c = 0;
    int i = kNewest;
    do {
        const core::PingResult &r = h[size_t(i)];
        // Entries without a positive number take no column, so the bars close up over them.
        if (r.number > 0) {
            // A time of 0 or less counts as 1, which puts it no higher than the smallest time. Its
            // column is still used up, so a ping without a time leaves a gap in the graph.
            const int v = std::max(r.rtt, 1);
            const int x = w0 - 2 - c;
            const int top = roundToInt(h0 + baseOffset - v * scale);
            // In a plot one column wide or less, x is negative even for the newest entry. A top at
            // the height or below it stays "no bar".
            if (x >= 0 && top < h0)
                (*bars)[size_t(x)] = std::max(top, 0);
            ++c;
        }
        --i;
    } while (i >= 2003 - w0 && i != 0);
    return g;
}

namespace {

/** The picture the painter draws into, when its pixels can be written directly
 *  for `flaeche` from the origin: a raster picture in a 32-bit format that
 *  holds the area, no transformation, not shared with another picture. */
QImage *directImage(QPainter &p, QSize graphSize)
{
    QPaintEngine *engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    auto *image = dynamic_cast<QImage *>(engine->paintDevice());
    // scanLine() detaches a shared image and would give it new memory while the active painter
    // still works on the old pixels. The size check keeps the row pointers inside the image.
    if (!image || !image->isDetached() || image->width() < graphSize.width()
        || image->height() < graphSize.height() || image->devicePixelRatio() != 1.0
        || p.deviceTransform().type() != QTransform::TxNone)
        return nullptr;
    // These formats store a pixel as one 32-bit QRgb word. The colours come from QColor::rgb()
    // with full alpha, so the same word is also right for the premultiplied format.
    switch (image->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    default:
        return nullptr;
    }
}

/** Each row of `bereich` is the row above plus the bars that start in it, so
 *  the area is written one row copy at a time. */
void writeBars(QImage &image, QSize graphSize, const QRect &area, const std::vector<int> &bars,
               QRgb background, QRgb pen)
{
    const QRect r = area & QRect(QPoint(0, 0), graphSize);
    if (r.isEmpty())
        return;
    const int x0 = r.left();
    const int width = r.width();
    const int y0 = r.top();
    const int height = r.height();
    // Columns by the row of the area their bar starts in (hoehe: none in it).
    std::vector<int> startRow(static_cast<size_t>(width));
    std::vector<int> countPerRow(size_t(height) + 1, 0);
    for (int k = 0; k < width; ++k) {
        const size_t x = size_t(x0 + k);
        const int barTop = x < bars.size() ? bars[x] : graphSize.height();
        // Bars that start above the area begin in its first row, and those that start below it go
        // to the extra bucket `height`, which the row loop does not reach.
        startRow[size_t(k)] = std::clamp(barTop - y0, 0, height);
        ++countPerRow[size_t(startRow[size_t(k)])];
    }
    // One entry more than there are buckets, so that the end of a bucket can be read as the
    // beginning of the next.
    std::vector<int> rowBegin(size_t(height) + 2, 0);
    for (int y = 0; y <= height; ++y)
        rowBegin[size_t(y) + 1] = rowBegin[size_t(y)] + countPerRow[size_t(y)];
    std::vector<int> columns(static_cast<size_t>(width));
    std::vector<int> nextSlot(rowBegin.begin(), rowBegin.end() - 1);
    for (int k = 0; k < width; ++k)
        columns[size_t(nextSlot[size_t(startRow[size_t(k)])]++)] = k;

    const size_t rowBytes = size_t(width) * sizeof(QRgb);
    // Rows must go from top to bottom, since each copies the finished row above it. A pixel once
    // set to the pen colour is thereby carried down to the bottom of the area.
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y0 + y)) + x0;
        if (y == 0)
            std::fill(row, row + width, background);
        else
            std::memcpy(row, reinterpret_cast<const QRgb *>(image.constScanLine(y0 + y - 1)) + x0,
                        rowBytes);
        for (int k = rowBegin[size_t(y)]; k < rowBegin[size_t(y) + 1]; ++k)
            row[columns[size_t(k)]] = pen;
    }
}

} // namespace

// The direct path writes pixels past the painter, so its clip, opacity and composition mode have
// no effect there. `area` alone limits what is touched, and callers must pass it already cut to
// what may change.
void paintBars(QPainter &p, QSize graphSize, const QRect &area, const std::vector<int> &bars,
               const QColor &background, const QColor &pen)
{
    if (QImage *image = directImage(p, graphSize)) {
        writeBars(*image, graphSize, area, bars, background.rgb(), pen.rgb());
        return;
    }
    const QRect r = area & QRect(QPoint(0, 0), graphSize);
    if (r.isEmpty())
        return;
    p.fillRect(r, background);
    // Neighbouring columns that start in the same row are one rectangle.
    const int limit = std::min(int(bars.size()), r.right() + 1);
    // Tops above the area are raised to its first row before they are compared, so such neighbours
    // merge as well: with the area starting at row 50, tops 10, 30 and 50 become one rectangle
    // three columns wide. Columns past the end of `bars` keep the background.
    for (int x = r.left(); x < limit;) {
        const int barTop = std::max(bars[size_t(x)], r.top());
        int end = x + 1;
        while (end < limit && std::max(bars[size_t(end)], r.top()) == barTop)
            ++end;
        if (barTop <= r.bottom())
            p.fillRect(QRect(x, barTop, end - x, r.bottom() + 1 - barTop), pen);
        x = end;
    }
}

GraphFigures drawGraph(QImage &image, const core::PingHistory &h, const QColor &background,
                       const QColor &pen)
{
    std::vector<int> bars;
    const GraphFigures g = computeGraph(h, image.size(), &bars);
    QPainter p(&image);
    paintBars(p, image.size(), image.rect(), bars, background, pen);
    return g;
}

// Works on sizes alone. Hidden labels in the top row take no horizontal space, but the current
// value's left edge and the public address's height shape the layout even when those labels are
// hidden.
std::array<LabelPlace, kExpertLabelCount>
expertLayout(QSize client, const std::array<QSize, kExpertLabelCount> &sizes,
             const std::array<bool, kExpertLabelCount> &shown, int fs)
{
    const int w0 = client.width();
    const int h0 = client.height();
    const int mv = h0 / 100;
    const int mh = w0 / 100;
    const int gap = w0 / 25;
    std::array<LabelPlace, kExpertLabelCount> p;
    for (int i = 0; i < kExpertLabelCount; ++i)
        p[size_t(i)].rect.setSize(sizes[size_t(i)]);
    auto r = [&p](LabelSlot l) -> QRect & { return p[size_t(l)].rect; };
    auto fits = [&p](LabelSlot l) -> bool & { return p[size_t(l)].fits; };

    // Integer divisions make the margins 0 in a client area smaller than 100 pixels, so the fixed
    // 3 pixels still keep the text off the edge.
    const int top = mv + 3;
    for (LabelSlot l :
         {PublicAddressLabel, LocalAddressLabel, GatewayLabel, PingTargetLabel, CurrentLabel})
        r(l).moveTop(top);
    r(CurrentLabel).moveLeft(w0 - mh - r(CurrentLabel).width());
    const int curLeft = r(CurrentLabel).left();

    // x is where the next label begins. In a client 500 wide, mh is 5 and the gap 20: the first
    // label stands at 8 and, if 80 wide, puts the next at 108. A label that does not fit still
    // moves x on, so those after it do not slide into its place.
    int x = mh + 3;
    for (LabelSlot l : {LocalAddressLabel, GatewayLabel, PublicAddressLabel}) {
        if (!shown[size_t(l)])
            continue;
        r(l).moveLeft(x);
        x = x + r(l).width() + gap;
        if (x + 2 * fs > curLeft)
            fits(l) = false;
    }
    // The ping target comes last and has no gap after it, so its own right edge is tested instead
    // of the next start.
    if (shown[PingTargetLabel]) {
        r(PingTargetLabel).moveLeft(x);
        if (x + r(PingTargetLabel).width() + 2 * fs > curLeft)
            fits(PingTargetLabel) = false;
    }

    for (LabelSlot l : {MaximumLabel, AverageLabel, MinimumLabel})
        r(l).moveLeft(mh + 3);
    // The order matters: the average's top is halfway between the tops of the other two. In a
    // client 200 high with labels 20 high, the maximum is at 25, the minimum at 178 and the
    // average at 101.
    r(MaximumLabel).moveTop(r(PublicAddressLabel).top() + r(PublicAddressLabel).height());
    r(MinimumLabel).moveTop(h0 - r(MinimumLabel).height() - mv);
    r(AverageLabel)
        .moveTop(r(MaximumLabel).top() + (r(MinimumLabel).top() - r(MaximumLabel).top()) / 2);

    // With labels of equal height, an average clear of the maximum is also clear of the minimum,
    // since its top is halfway between theirs.
    const int b = r(MaximumLabel).top() + r(MaximumLabel).height();
    if (b > r(AverageLabel).top())
        fits(AverageLabel) = false;
    if (b > r(MinimumLabel).top())
        fits(MinimumLabel) = false;
    if (h0 - mv - r(MaximumLabel).height() < r(MaximumLabel).top())
        fits(MaximumLabel) = false;
    // The second number is how many pixels a label may exceed the height, so the labels drop out
    // one after another as the client gets lower. At height 40 with text 38 high, 2 plus this
    // number is compared with the top, 3: the local address no longer fits and the others still
    // do.
    const std::array<std::pair<LabelSlot, int>, 5> slack = {{{LocalAddressLabel, 0},
                                                             {GatewayLabel, 1},
                                                             {PublicAddressLabel, 2},
                                                             {PingTargetLabel, 3},
                                                             {CurrentLabel, 5}}};
    for (auto [l, s] : slack)
        if (h0 - 2 * mv - r(l).height() + s < r(l).top())
            fits(l) = false;
    return p;
}

// Measures the texts as they stand, so the value labels must have theirs before this is called.
void layoutExpertLabels(ExpertDisplay &a, core::Monitor &m, const DisplayTexts &texts, QSize client)
{
    auto &l = a.labels;
    l[LocalAddressLabel].text = m.hostInfo().localAddress();
    l[GatewayLabel].text = m.hostInfo().gatewayAddress();
    l[PublicAddressLabel].text = m.discovery().address();
    for (LabelSlot i : {LocalAddressLabel, GatewayLabel, PublicAddressLabel, CurrentLabel,
                        MaximumLabel, AverageLabel, MinimumLabel})
        l[i].hint = texts.hints[i];
    const core::PingTargetDisplay target = m.pingTargetDisplay();
    if (target.isDefault) {
        l[PingTargetLabel].text = QStringLiteral("0.0.0.0");
        l[PingTargetLabel].hint = texts.hints[PingTargetLabel];
    } else {
        l[PingTargetLabel].text = target.address;
        // What the user gave as target comes first: the address if the target is itself that
        // address, otherwise the host name. The two-argument arg() replaces both places at once,
        // so a "%1" inside a name is not replaced in turn.
        l[PingTargetLabel].hint
            = probes::canonicalAddress(target.target) == target.address
                  ? QStringLiteral(" %1 (%2)").arg(target.address, target.hostName)
                  : QStringLiteral(" %1 (%2)").arg(target.hostName, target.address);
    }

    std::array<QSize, kExpertLabelCount> sizes;
    for (int i = 0; i < kExpertLabelCount; ++i) {
        // Hidden labels are measured too, since the layout takes some positions from their sizes.
        prepareText(l[size_t(i)], m.settings().expertFontSize);
        sizes[size_t(i)] = l[size_t(i)].textSize;
    }
    const auto places
        = expertLayout(client, sizes, m.settings().labelShown, m.settings().expertFontSize);
    for (int i = 0; i < kExpertLabelCount; ++i) {
        l[size_t(i)].rect = places[size_t(i)].rect;
        l[size_t(i)].visible = m.settings().labelShown[size_t(i)] && places[size_t(i)].fits;
    }
}

void updateExpertDisplay(ExpertDisplay &a, core::Monitor &m, const DisplayTexts &texts,
                         QSize client)
{
    a.clientSize = client;
    const settings::Settings &c = m.settings();
    a.background = toQColor(c.backgroundColor);
    a.pen = toQColor(c.penColor);
    for (int i = 0; i < kExpertLabelCount; ++i)
        a.labelColors[size_t(i)] = toQColor(c.labelColor[size_t(i)]);
    a.pointSize = c.expertFontSize;
    // The bars are replaced on each refresh, whatever the result, and match the client size stored
    // above.
    const GraphFigures g = computeGraph(m.pings().history(), client, &a.bars);
    // Without new figures the value labels keep their last texts or placeholders. The texts are
    // set before the layout because their widths decide the places.
    if (g.result == GraphResult::Drawn) {
        a.labels[MaximumLabel].text = QString::number(g.max);
        a.labels[MinimumLabel].text = QString::number(g.min);
        a.labels[AverageLabel].text = QString::number(g.avg);
        a.labels[CurrentLabel].text = g.cur >= 1 ? QString::number(g.cur) : QStringLiteral("--");
    }
    // Equal times leave the labels where they were; labels never placed yet are
    // placed all the same, or they would have nowhere to stand.
    if (g.result != GraphResult::Flat || a.labels[MaximumLabel].rect.isNull())
        layoutExpertLabels(a, m, texts, client);
}

// The bars go first because painting them also fills the background, which would wipe out the
// labels. They keep to each rectangle by themselves; text does not, so the clip is set for the
// labels. The restore also undoes their font and pen.
void paintExpertDisplay(QPainter &p, const QRegion &area, const ExpertDisplay &a)
{
    for (const QRect &r : area)
        paintBars(p, a.clientSize, r, a.bars, a.background, a.pen);
    p.save();
    p.setClipRegion(area);
    drawLabels(p, a);
    p.restore();
}

namespace {

/** Where a label's pixels may lie: its place with room for glyphs that reach
 *  beyond their advance and for the edge smoothing. */
QRect labelArea(const ExpertLabel &l)
{
    // A label 20 high gets 11 extra pixels on each side.
    const int margin = l.rect.height() / 2 + 1;
    return l.rect.adjusted(-margin, -margin, margin, margin);
}

} // namespace

// The caller must move the picture before painting the region, as the region is worked out for the
// moved picture.
ExpertTransition expertTransition(const ExpertDisplay &before, const ExpertDisplay &after)
{
    const QRect client(QPoint(0, 0), after.clientSize);
    const ExpertTransition fullRepaint{0, QRegion(client)};
    // These change pixels anywhere in the window, and before the first refresh there is no picture
    // to build on. Texts, places and visibility are left to the label loop below.
    if (!before.clientSize.isValid() || before.clientSize != after.clientSize
        || before.background != after.background || before.pen != after.pen
        || before.labelColors != after.labelColors || before.pointSize != after.pointSize)
        return fullRepaint;

    // Columns whose bar differs from the one the picture holds there after a
    // shift by s; past the old picture's right edge nothing is known.
    const int w = client.width();
    const auto &oldBars = before.bars;
    const auto &newBars = after.bars;
    auto differs = [&](int x, int s) {
        const size_t source = size_t(x + s);
        return size_t(x) >= newBars.size() || source >= oldBars.size()
               || newBars[size_t(x)] != oldBars[source];
    };
    auto countDiffering = [&](int s) {
        int n = 0;
        for (int x = 0; x < w; ++x)
            n += differs(x, s) ? 1 : 0;
        return n;
    };
    const int unshifted = countDiffering(0);
    // A shift is taken when it leaves fewer columns to paint. Old tops {7, 5, 3, H} and new tops
    // {5, 3, 9, H}, with H for no bar, differ in three columns unshifted but in two after a shift
    // by one, so columns 2 and 3 are painted as one stripe.
    const int s = unshifted > 0 && countDiffering(1) < unshifted ? 1 : 0;

    // Changed columns in full height, a run of neighbours as one rectangle.
    constexpr int kMaxStripes = 32;
    ExpertTransition u{s, QRegion()};
    int stripes = 0;
    for (int x = 0; x < w;) {
        if (!differs(x, s)) {
            ++x;
            continue;
        }
        int end = x + 1;
        while (end < w && differs(end, s))
            ++end;
        // A region of very many pieces is given up in favour of the whole client area, which needs
        // no shift.
        if (++stripes > kMaxStripes)
            return fullRepaint;
        u.dirty += QRect(x, 0, end - x, client.height());
        x = end;
    }
    // Labels: where one stood (moved with the picture) and where it stands now,
    // unless nothing about it changed and the picture stays in place.
    for (int i = 0; i < kExpertLabelCount; ++i) {
        const ExpertLabel &a = before.labels[size_t(i)];
        const ExpertLabel &b = after.labels[size_t(i)];
        const bool unchanged
            = isShown(a) == isShown(b) && (!isShown(a) || (a.text == b.text && a.rect == b.rect));
        // After a shift even an unchanged label is repainted, because its pixels moved along with
        // the graph.
        if (s == 0 && unchanged)
            continue;
        // The old label's pixels now lie s columns further left, and that is where they must be
        // painted over.
        if (isShown(a))
            u.dirty += labelArea(a).translated(-s, 0);
        if (isShown(b))
            u.dirty += labelArea(b);
    }
    u.dirty &= client;
    return u;
}

namespace {

/** FNV-1a, 64 bit. */
class Fingerprint {
public:
    void bytes(const void *data, size_t n)
    {
        const auto *b = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < n; ++i) {
            h_ ^= b[i];
            h_ *= 0x100000001b3ULL;
        }
    }
    // Hashes the bytes of the object itself, so T must have no padding: its contents are not part
    // of the value, and equal values could then give different results.
    template <typename T>
    void value(const T &v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&v, sizeof v);
    }
    /** A whole 64-bit word in one step. Every step is invertible, so a change
     *  of a single word always changes the result. */
    void word(quint64 w)
    {
        // Multiplying by an odd number can be undone modulo 2^64, and so can the shifted xor,
        // which brings the high bits down to the low ones.
        h_ = (h_ ^ w) * 0x100000001b3ULL;
        h_ ^= h_ >> 32;
    }
    void text(const QString &t)
    {
        value(t.size()); // keeps "ab"+"c" apart from "a"+"bc"
        bytes(t.constData(), size_t(t.size()) * sizeof(QChar));
    }
    quint64 result() const { return h_; }

private:
    quint64 h_ = 0xcbf29ce484222325ULL;
};

} // namespace

// Whatever a refresh newly comes to depend on must be added here too, or a change of it would be
// taken for no change and the refresh skipped.
quint64 expertFingerprint(core::Monitor &m, const DisplayTexts &texts, QSize client)
{
    Fingerprint f;
    f.value(client.width());
    f.value(client.height());
    // Read every second: one step per history entry.
    for (const core::PingResult &p : m.pings().history())
        f.word(quint64(quint32(p.number)) << 32 | quint32(p.rtt));
    const settings::Settings &c = m.settings();
    f.value(c.backgroundColor);
    f.value(c.penColor);
    f.value(c.labelColor);
    f.value(c.labelShown);
    f.value(c.expertFontSize);
    f.text(m.hostInfo().localAddress());
    f.text(m.hostInfo().gatewayAddress());
    f.text(m.discovery().address());
    // The ping target's label and hint are built from these four fields, so all of them count.
    const core::PingTargetDisplay target = m.pingTargetDisplay();
    f.value(target.isDefault);
    f.text(target.address);
    f.text(target.hostName);
    f.text(target.target);
    for (const QString &h : texts.hints)
        f.text(h);
    return f.result();
}

// Visibility follows the settings alone here; whether a label fits is decided by the next layout.
// The address texts are not touched, as layoutExpertLabels() fills them in.
void beginExpertDisplay(ExpertDisplay &a, const core::Monitor &m, const DisplayTexts &texts)
{
    for (int i = 0; i < kExpertLabelCount; ++i)
        a.labels[size_t(i)].visible = m.settings().labelShown[size_t(i)];
    a.labels[CurrentLabel].text = texts.valuePlaceholders[0];
    a.labels[MaximumLabel].text = texts.valuePlaceholders[1];
    a.labels[AverageLabel].text = texts.valuePlaceholders[2];
    a.labels[MinimumLabel].text = texts.valuePlaceholders[3];
}

QSize minimumWindowSize(bool expert)
{
    return expert ? QSize(100, 40) : QSize(80, 40);
}

QSize maximumWindowSize(bool expert, int screenWidth)
{
    return expert ? QSize(std::min(screenWidth, 2000), 500) : QSize(300, 150);
}

// Each axis is corrected by itself. An expert window 300 wide may stand as far left as -250, with
// 50 pixels still in view; at -251 it goes to 0. On a screen 1920 wide it may stand at 1900, while
// 1901 becomes 1620, flush with the right edge.
QPoint correctedPosition(bool expert, QPoint position, QSize g, QSize screen)
{
    const int sw = screen.width();
    const int sh = screen.height();
    int left = position.x();
    int top = position.y();
    if (left < (expert ? 50 : 20) - g.width())
        left = 0;
    if (left > sw - 20)
        left = sw - g.width();
    if (top < 20 - g.height())
        top = 0;
    if (top > sh - (expert ? 50 : 20))
        top = sh - g.height();
    return QPoint(left, top);
}

} // namespace quovex::presentation
