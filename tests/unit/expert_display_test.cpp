/*
 * Checks the expert mode display on three levels: the graph's figures and bars on plain images,
 * the label layout as pure geometry, and the finished window with its text, hints and repainting.
 * The tests write settings and ping history straight into a monitor, and a window or layout call
 * then turns them into pixels and labels. Where a window exists, changes to the monitor show only
 * after updateDisplay() or redrawExpertDisplay(). The last test compares the screen with a fresh
 * painting, so that partial repaints leave no stale pixels.
 */
#include "display_fixture.h"
#include "presentation/expert_display.h"
#include "presentation/main_window.h"

#include <QPainter>
#include <QPicture>
#include <QToolTip>
#include <QtTest>

using namespace quovex;
using namespace quovex::presentation;
using quovex::testing::MonitorFixture;
using quovex::testing::pixelCount;

namespace {

// One record for history(): the slot it goes into, the number of the ping and its time. Slot 2000
// is the newest; a time of -1 or 0 with a number is a failed ping.
struct Entry {
    int index;
    int number;
    int rtt;
};

core::PingHistory history(std::initializer_list<Entry> entries)
{
    // The history starts zeroed. Slots that are not named keep the number 0, which marks them as
    // unused, so a test lists only the records it needs.
    core::PingHistory h{};
    for (const Entry &e : entries) {
        h[size_t(e.index)].number = e.number;
        h[size_t(e.index)].rtt = e.rtt;
    }
    return h;
}

// labelsInTheWindow() sets no colours of its own, so these two must equal the colours a new
// monitor fixture starts with.
const QColor kBackground(0, 0, 0);
const QColor kPen(128, 0, 0);

/** Top row of the pen-coloured run at the bottom of column x; the height when
 *  the column has no bar. Fails when the column holds anything but one bar
 *  standing on the bottom edge. */
int barTop(const QImage &image, int x)
{
    // Climbs from the bottom edge as long as the pixels have the pen colour, then requires pure
    // background above. A bar from row 53 down returns 53. The -1 for anything else matches no
    // expected row, so the caller's comparison fails.
    int y = image.height();
    while (y > 0 && QColor(image.pixel(x, y - 1)) == kPen)
        --y;
    for (int r = 0; r < y; ++r)
        if (QColor(image.pixel(x, r)) != kBackground)
            return -1;
    return y;
}

using Columns = QList<QPair<int, int>>; // column, top row of its bar

/** Expert mode with a window of the given size and a history. */
void showExpert(MonitorFixture &f, QSize size, const core::PingHistory &h)
{
    // Changes only the monitor. The tests call it before they make the window, and
    // applyExpertMode() then takes over size and history.
    f.m.settings().expertMode = true;
    f.m.settings().expertWindowWidth = size.width();
    f.m.settings().expertWindowHeight = size.height();
    testing::StateBuilder::setHistory(f.m, h);
}

} // namespace

// Needed so that a whole history can be a column of a data table.
Q_DECLARE_METATYPE(core::PingHistory)

class ExpertDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void graph_data();
    void graph();
    void labelsInTheWindow();
    void emptyGraphKeepsWords_data();
    void emptyGraphKeepsWords();
    void layoutHidesWhatDoesNotFit_data();
    void layoutHidesWhatDoesNotFit();
    void pingTargetLabel();
    void equalTimesLeaveLabelsInPlace();
    void paintsOnlyWhatChanges_data();
    void paintsOnlyWhatChanges();
};

void ExpertDisplayTest::graph_data()
{
    QTest::addColumn<core::PingHistory>("h");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("result");
    // The average is compared only when a graph was drawn, so its entry has no effect in the other
    // rows.
    QTest::addColumn<QList<int>>("values"); // max, min, avg, cur
    QTest::addColumn<Columns>("bars"); // every column with a bar

    // Height 100: abzo 5, mast 95 / (max − min), abzuw = Round(min · mast).
    // 10/20/30: mast 4.75, abzuw Round(47.5) = 48; 30 → Round(5.5) = 6, 20 → 53, 10 → 100 (none).
    QTest::newRow("three results, newest in the second column from the right")
        << history({{2000, 3, 30}, {1999, 2, 20}, {1998, 1, 10}}) << QSize(110, 100)
        << int(GraphResult::Drawn) << QList<int>{30, 10, 20, 30} << Columns{{108, 6}, {107, 53}};
    // The newest record stands in column 110 - 2 = 108. The failed ping leaves 107 empty, the
    // unused slot is skipped, and so the time 20 lands in 106. The minimum 10 has no height and
    // gives no bar.
    QTest::newRow("failed ping takes a column, unused slot takes none")
        << history({{2000, 5, 30}, {1999, 4, -1}, {1998, 0, 0}, {1997, 3, 20}, {1996, 2, 10}})
        << QSize(110, 100) << int(GraphResult::Drawn) << QList<int>{30, 10, 20, 30}
        << Columns{{108, 6}, {106, 53}};
    // The failed newest ping still takes column 108, which moves 30 to column 107 and 20 to 106.
    QTest::newRow("newest failed shows no bar and no current value")
        << history({{2000, 4, -1}, {1999, 3, 30}, {1998, 2, 20}, {1997, 1, 10}}) << QSize(110, 100)
        << int(GraphResult::Drawn) << QList<int>{30, 10, 20, -1} << Columns{{107, 6}, {106, 53}};
    // Width 100 covers 100 records in the statistics but bars only for 98.
    QTest::newRow("oldest record counts for the maximum but gets no bar")
        << history({{2000, 100, 20}, {1999, 99, 10}, {1901, 2, 30}}) << QSize(100, 100)
        << int(GraphResult::Drawn) << QList<int>{30, 10, 20, 20} << Columns{{98, 53}};
    // Without a valid time the maximum stays 0 and the minimum 5000. The current value is 0 for an
    // unused newest slot, while the next row has -1 for a failed one.
    QTest::newRow("empty history: background only")
        << history({}) << QSize(110, 100) << int(GraphResult::Empty) << QList<int>{0, 5000, 0, 0}
        << Columns{};
    QTest::newRow("only failures: background only")
        << history({{2000, 2, -1}, {1999, 1, 0}}) << QSize(110, 100) << int(GraphResult::Empty)
        << QList<int>{0, 5000, 0, -1} << Columns{};
    // With maximum and minimum equal, the scale 95 / (max − min) would divide by zero. The case
    // therefore has a result of its own, and the figures are still reported.
    QTest::newRow("all times equal: background only")
        << history({{2000, 2, 25}, {1999, 1, 25}}) << QSize(110, 100) << int(GraphResult::Flat)
        << QList<int>{25, 25, 0, 25} << Columns{};
}

void ExpertDisplayTest::graph()
{
    QFETCH(core::PingHistory, h);
    QFETCH(QSize, size);
    QFETCH(int, result);
    QFETCH(QList<int>, values);
    QFETCH(Columns, bars);

    QImage image(size, QImage::Format_RGB32);
    // White is neither background nor pen, so a pixel that drawGraph() leaves out makes barTop()
    // return -1.
    image.fill(Qt::white);
    const GraphFigures g = drawGraph(image, h, kBackground, kPen);
    QCOMPARE(int(g.result), result);
    QCOMPARE(g.max, values[0]);
    QCOMPARE(g.min, values[1]);
    if (g.result == GraphResult::Drawn)
        QCOMPARE(g.avg, values[2]);
    QCOMPARE(g.cur, values[3]);
    // Checks the whole width and not only the listed columns. A column without an entry must have
    // no bar, which barTop() reports as the image height.
    for (int x = 0; x < size.width(); ++x) {
        int wanted = size.height();
        for (const auto &b : bars)
            if (b.first == x)
                wanted = b.second;
        QCOMPARE(barTop(image, x), wanted);
    }

    // A painter whose pixels cannot be written directly (a recording, here)
    // gets the same picture from rectangles; a part painted either way matches
    // the whole inside and leaves everything outside alone.
    std::vector<int> columns;
    computeGraph(h, size, &columns);
    // Cuts a piece out of the middle. For 110×100 it starts at 36, 25 and is 55 wide and 50 high,
    // so there is an outside on each of its four sides.
    const QRect part(size.width() / 3, size.height() / 4, size.width() / 2, size.height() / 2);
    for (const QRect &area : {QRect(QPoint(), size), part}) {
        QImage direct(size, QImage::Format_RGB32);
        direct.fill(Qt::white);
        {
            // The inner scope ends the painter before the image is read.
            QPainter p(&direct);
            paintBars(p, size, area, columns, kBackground, kPen);
        }
        QPicture recording;
        {
            // Here, too, the painter has to be finished first: a recording can be played only once
            // painting on it has ended.
            QPainter p(&recording);
            paintBars(p, size, area, columns, kBackground, kPen);
        }
        QImage replayed(size, QImage::Format_RGB32);
        replayed.fill(Qt::white);
        {
            QPainter p(&replayed);
            recording.play(&p);
        }
        QCOMPARE(replayed, direct);
        // Inside the area each pixel must equal drawGraph()'s picture; outside, the white filling
        // must still be there.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                QCOMPARE(direct.pixel(x, y),
                         area.contains(x, y) ? image.pixel(x, y) : QColor(Qt::white).rgb());
    }
}

void ExpertDisplayTest::labelsInTheWindow()
{
    MonitorFixture f;
    showExpert(f, QSize(400, 200), history({{2000, 3, 30}, {1999, 2, 20}, {1998, 1, 10}}));
    MainWindow w(f.m, QSize(1920, 1080));
    w.applyExpertMode();
    // A reference into the window's display, not a copy, so the check at the end of the test sees
    // the text that updateDisplay() writes.
    const auto &l = w.expertDisplay().labels;
    QCOMPARE(l[MaximumLabel].text, QString("30"));
    QCOMPARE(l[MinimumLabel].text, QString("10"));
    QCOMPARE(l[AverageLabel].text, QString("20"));
    QCOMPARE(l[CurrentLabel].text, QString("30"));
    for (const ExpertLabel &e : l)
        QVERIFY(e.visible);
    // QRect::right() is the last column inside the rectangle, hence the + 1. The margin is a
    // hundredth of the width, so the label ends at 396.
    QCOMPARE(l[CurrentLabel].rect.right() + 1, 400 - 400 / 100);

    // Converting to RGB32 gives the pixels a known format for the colour comparisons. The size
    // check holds at a device pixel ratio of 1.
    const QImage image = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(400, 200));
    // Column 398 carries the newest bar up to Round(200 + Round(10·9.5) − 30·9.5) = 10.
    QCOMPARE(QColor(image.pixel(398, 199)), kPen);
    QCOMPARE(QColor(image.pixel(398, 10)), kPen);
    // The newest bar stands in the second column from the right; the last column stays free.
    QCOMPARE(QColor(image.pixel(399, 199)), kBackground);
    // The label colours are drawn: white current value, green average.
    QVERIFY(pixelCount(image, Qt::white, l[CurrentLabel].rect) > 5);
    // A few exact matches are enough, as smoothed glyph edges have mixed colours and are not
    // counted.
    QVERIFY(pixelCount(image, QColor(0, 128, 0), l[AverageLabel].rect) > 5);

    // Hovering a label shows its hint; the gateway label keeps its hint to itself.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Sends the tooltip event straight to the window at the label's centre instead of moving the
    // mouse. It returns whichever tip is visible afterwards, or an empty text when there is none.
    auto tooltip = [&w](LabelSlot label) {
        const QPoint p = w.expertDisplay().labels[label].rect.center();
        QHelpEvent e(QEvent::ToolTip, p, w.mapToGlobal(p));
        QApplication::sendEvent(&w, &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // Asked first, while no other tip is up. A tip still showing from another label would be taken
    // for the gateway's.
    QCOMPARE(tooltip(GatewayLabel), QString());
    QCOMPARE(tooltip(CurrentLabel), QString("current data connection to the server"));
    QCOMPARE(tooltip(LocalAddressLabel), QString("IP of the currently used network connection"));

    // A newest failure shows "--".
    testing::StateBuilder::history(f.m)[2000].rtt = -1;
    // The failed time was written into the history behind the window's back; the label changes
    // only with this call.
    w.updateDisplay();
    QCOMPARE(l[CurrentLabel].text, QString("--"));
}

// Two ways to have no graph: no records at all, and times without a spread. In both the four value
// labels must fall back to their words.
void ExpertDisplayTest::emptyGraphKeepsWords_data()
{
    QTest::addColumn<core::PingHistory>("h");
    QTest::newRow("empty history") << history({});
    QTest::newRow("all times equal") << history({{2000, 2, 25}, {1999, 1, 25}});
}

void ExpertDisplayTest::emptyGraphKeepsWords()
{
    QFETCH(core::PingHistory, h);
    MonitorFixture f;
    // Pure green differs from the label colours, with the average's being the darker 0, 128, 0. A
    // single matching pixel in the picture would therefore be a bar.
    f.m.settings().penColor = 0x0000FF00;
    showExpert(f, QSize(300, 150), h);
    MainWindow w(f.m, QSize(1920, 1080));
    w.applyExpertMode();
    const auto &l = w.expertDisplay().labels;
    for (LabelSlot i : {CurrentLabel, MaximumLabel, AverageLabel, MinimumLabel}) {
        QVERIFY(l[i].visible);
        QVERIFY(!l[i].rect.isEmpty());
    }
    QCOMPARE(l[MaximumLabel].text, QString("max"));
    QCOMPARE(l[MinimumLabel].text, QString("min"));
    QCOMPARE(l[AverageLabel].text, QString("avg"));
    QCOMPARE(l[CurrentLabel].text, QString("cur"));
    const QImage image = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(pixelCount(image, QColor(0, 255, 0)), 0);
    // The middle of the 300×150 window must be plain background.
    QCOMPARE(QColor(image.pixel(150, 75)), kBackground);
    QVERIFY(pixelCount(image, Qt::white, l[CurrentLabel].rect) > 5);
}

void ExpertDisplayTest::layoutHidesWhatDoesNotFit_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("publicAddressWidth");
    QTest::addColumn<int>("switchedOff"); // label switched off, or -1
    // Names the labels that are not shown, whether for lack of room or because they are switched
    // off.
    QTest::addColumn<QList<int>>("hidden");

    // Labels 60×20 (the public address as given), font 14 pt: 2·fs = 28.
    QTest::newRow("everything fits a large window") << QSize(800, 300) << 60 << -1 << QList<int>{};
    // 400 wide: mh 4, gap 16, cur.left 336; after wan x = 7+76+76+w+16.
    QTest::newRow("long public address hidden, others keep their places")
        << QSize(400, 300) << 150 << -1 << QList<int>{PublicAddressLabel, PingTargetLabel};
    // With the gateway off, the public address starts at 7 + 76 = 83 and ends at 233, so it fits.
    // The ping target follows from 249 to 309, and 309 + 28 = 337 is one past the current value's
    // left edge at 336.
    QTest::newRow("a switched-off label takes no room")
        << QSize(400, 300) << 150 << int(GatewayLabel) << QList<int>{GatewayLabel, PingTargetLabel};
    // 50 high: mv 0, top row at 3; max at 23, min at 30 < 43.
    QTest::newRow("low window hides average and minimum")
        << QSize(800, 50) << 60 << -1 << QList<int>{AverageLabel, MinimumLabel};
    // 20 high: a 20-pixel label at top 3 overruns; only the slack of the ping
    // target (3) and the current value (5) lets those two stay.
    QTest::newRow("very low window keeps only the labels with slack")
        << QSize(800, 20) << 60 << -1
        << QList<int>{LocalAddressLabel, GatewayLabel, PublicAddressLabel,
                      MaximumLabel,      AverageLabel, MinimumLabel};
}

// Calls the layout with made-up label sizes, so the results do not depend on the fonts installed.
void ExpertDisplayTest::layoutHidesWhatDoesNotFit()
{
    QFETCH(QSize, client);
    QFETCH(int, publicAddressWidth);
    QFETCH(int, switchedOff);
    QFETCH(QList<int>, hidden);

    std::array<QSize, kExpertLabelCount> sizes;
    sizes.fill(QSize(60, 20));
    sizes[PublicAddressLabel] = QSize(publicAddressWidth, 20);
    std::array<bool, kExpertLabelCount> on;
    on.fill(true);
    if (switchedOff >= 0)
        on[size_t(switchedOff)] = false;
    const auto p = expertLayout(client, sizes, on, 14);
    // The layout tells only whether a label fits. Whether it is switched on has to be added before
    // comparing with the list of hidden labels.
    for (int i = 0; i < kExpertLabelCount; ++i)
        QCOMPARE(p[size_t(i)].fits && on[size_t(i)], !hidden.contains(i));

    // Both values come from the width, in whole numbers: 4 and 16 for a width of 400, 8 and 32 for
    // 800. In the checks below marginHeight is the margin at the left and right.
    const int marginHeight = client.width() / 100;
    const int gap = client.width() / 25;
    // The places are checked for hidden labels as well, because a label that does not fit still
    // keeps its position in the row.
    QCOMPARE(p[LocalAddressLabel].rect.left(), marginHeight + 3);
    // A switched-off gateway gives up its width and its gap, so the public address moves one place
    // to the left, from 159 to 83 in a 400-wide window.
    if (switchedOff == GatewayLabel)
        QCOMPARE(p[PublicAddressLabel].rect.left(), marginHeight + 3 + 60 + gap);
    else
        QCOMPARE(p[PublicAddressLabel].rect.left(), marginHeight + 3 + 2 * (60 + gap));
    QCOMPARE(p[CurrentLabel].rect.left(), client.width() - marginHeight - 60);
    // The maximum starts directly below the top row; QRect::bottom() is the last row inside, hence
    // the + 1.
    QCOMPARE(p[MaximumLabel].rect.top(), p[PublicAddressLabel].rect.bottom() + 1);
}

// Works on a bare ExpertDisplay without a window; each call to layoutExpertLabels() refreshes
// text, hint and place from the monitor's current target.
void ExpertDisplayTest::pingTargetLabel()
{
    MonitorFixture f;
    ExpertDisplay a;
    const DisplayTexts t = englishTexts();
    // A fresh monitor pings the default target.
    layoutExpertLabels(a, f.m, t, QSize(600, 200));
    QCOMPARE(a.labels[PingTargetLabel].text, QString("0.0.0.0"));
    QCOMPARE(a.labels[PingTargetLabel].hint, t.hints[PingTargetLabel]);

    // The arguments are the text typed in, the address and the host name. The label shows the
    // address, while the hint begins with what was typed and puts the other form in brackets.
    testing::StateBuilder::useTarget(f.m, "host.example", "192.0.2.5", "host.example");
    layoutExpertLabels(a, f.m, t, QSize(600, 200));
    QCOMPARE(a.labels[PingTargetLabel].text, QString("192.0.2.5"));
    QCOMPARE(f.m.target().displayedAddress(), QString("192.0.2.5"));
    QCOMPARE(a.labels[PingTargetLabel].hint, QString(" host.example (192.0.2.5)"));
    // Same address and host, but now the address was typed. The label stays as it was and only the
    // order in the hint turns round.
    testing::StateBuilder::useTarget(f.m, "192.0.2.5", "192.0.2.5", "host.example");
    layoutExpertLabels(a, f.m, t, QSize(600, 200));
    QCOMPARE(a.labels[PingTargetLabel].hint, QString(" 192.0.2.5 (host.example)"));
    // Kept for the comparison with the longer IPv6 text further down.
    const int ipv4Width = a.labels[PingTargetLabel].rect.width();

    // An IPv6 target typed in brackets shows compressed, and its label is as
    // wide as its text, placed where it fits like the others.
    testing::StateBuilder::useTarget(f.m, "[2001:DB8:0:0::5]", "2001:db8::5", "host6.example");
    layoutExpertLabels(a, f.m, t, QSize(600, 200));
    QCOMPARE(a.labels[PingTargetLabel].text, QString("2001:db8::5"));
    QCOMPARE(a.labels[PingTargetLabel].hint, QString(" 2001:db8::5 (host6.example)"));
    QVERIFY(a.labels[PingTargetLabel].rect.width() > ipv4Width);
    QCOMPARE(a.labels[PingTargetLabel].rect.size(), a.labels[PingTargetLabel].textSize);
    QVERIFY(a.labels[PingTargetLabel].visible);
    // The wider label must still end before the current value begins; otherwise it would have been
    // hidden.
    QVERIFY(a.labels[PingTargetLabel].rect.right() < a.labels[CurrentLabel].rect.left());
}

// While all shown times are equal, the labels stay frozen in text and place, even if the window
// size and the public address change meanwhile. The first differing time brings everything up to
// date at once.
void ExpertDisplayTest::equalTimesLeaveLabelsInPlace()
{
    MonitorFixture f;
    showExpert(f, QSize(600, 300), history({{2000, 3, 30}, {1999, 2, 20}, {1998, 1, 10}}));
    MainWindow w(f.m, QSize(1920, 1080));
    w.applyExpertMode();
    // A copy on purpose of comparison, unlike the reference taken for the state after the change;
    // two references would compare the labels with themselves.
    const auto before = w.expertDisplay().labels;
    QCOMPARE(before[MaximumLabel].text, QString("30"));

    testing::StateBuilder::setHistory(f.m, history({{2000, 5, 25}, {1999, 4, 25}}));
    // Changed together with the size, so the loop below also proves that the new address is held
    // back for now.
    testing::StateBuilder::setPublicAddress(f.m, "198.51.100.9");
    w.resize(400, 200);
    w.updateDisplay();
    const auto &after = w.expertDisplay().labels;
    for (int i = 0; i < kExpertLabelCount; ++i) {
        QCOMPARE(after[size_t(i)].text, before[size_t(i)].text);
        QCOMPARE(after[size_t(i)].rect, before[size_t(i)].rect);
    }
    // Differing times again: the labels follow the new size and values.
    testing::StateBuilder::history(f.m)[2000].rtt = 40;
    w.updateDisplay();
    QCOMPARE(after[MaximumLabel].text, QString("40"));
    QCOMPARE(after[PublicAddressLabel].text, QString("198.51.100.9"));
    // The margin at the bottom is a hundredth of the height, so the minimum ends at 198 in the
    // window of 200.
    QCOMPARE(after[MinimumLabel].rect.bottom() + 1, 200 - 200 / 100);
}

void ExpertDisplayTest::paintsOnlyWhatChanges_data()
{
    // The number selects the case in the switch of the test function. The rows are not in numeric
    // order, so a new row needs a number that is still free.
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("painted");
    QTest::addColumn<bool>("little"); // less than a quarter of the window painted
    QTest::newRow("nothing changed") << 0 << false << true;
    QTest::newRow("a new ping within the scale") << 1 << true << true;
    QTest::newRow("a failed ping") << 2 << true << true;
    // A new maximum changes the scale and with it the height of the other bars, so a large repaint
    // is expected here.
    QTest::newRow("a new ping above the maximum") << 3 << true << false;
    QTest::newRow("a new public address") << 4 << true << true;
    QTest::newRow("a shorter public address") << 9 << true << true;
    // The rewritten times fill 50 columns of the 600 shown. At a height of 300 that is 15,000 of
    // 180,000 pixels, well below a quarter.
    QTest::newRow("older times rewritten, a new average") << 5 << true << true;
    QTest::newRow("pen colour") << 6 << true << false;
    QTest::newRow("background colour") << 11 << true << false;
    QTest::newRow("a label colour") << 12 << true << false;
    QTest::newRow("label font") << 7 << true << false;
    QTest::newRow("ten new pings") << 8 << true << true;
    QTest::newRow("a label switched off in the options") << 10 << true << false;
}

void ExpertDisplayTest::paintsOnlyWhatChanges()
{
    QFETCH(int, change);
    QFETCH(bool, painted);
    QFETCH(bool, little);
    // A full history whose every stretch of 40 holds the extremes 10 and 49, so
    // that the scale stays when the oldest shown ping leaves the window.
    core::PingHistory h{};
    for (int i = 0; i < core::kHistorySize; ++i) {
        h[size_t(i)].number = i + 1;
        // 7 and 40 have no common factor, so 40 neighbouring slots take each value from 10 to 49
        // once. The numbers start at 1 because 0 would mark a slot as unused.
        h[size_t(i)].rtt = 10 + (i * 7) % 40;
    }
    MonitorFixture f;
    showExpert(f, QSize(600, 300), h);
    testing::StateBuilder::setPublicAddress(f.m, "203.0.113.5");
    MainWindow w(f.m, QSize(1920, 1080));
    w.applyExpertMode();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.updateDisplay();
    // Lets outstanding paint events finish before the counter is attached, so they are not charged
    // to the change under test.
    QTest::qWait(50);
    // What the window holds, not a fresh painting of it.
    auto onScreen = [&w] {
        // Reads the pixels back from the screen. If a refresh covers too small a region, the old
        // pixels remain here, while grab() paints everything anew and shows the difference.
        return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto fullyPainted = [&w] { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage before = onScreen();
    QCOMPARE(before, fullyPainted());

    auto newPing = [&f](int rtt) {
        auto &v = testing::StateBuilder::history(f.m);
        // Read before the rotation, because afterwards back() is the oldest record, about to be
        // overwritten by the new ping.
        const int number = v.back().number + 1;
        std::rotate(v.begin(), v.begin() + 1, v.end());
        v.back().number = number;
        v.back().rtt = rtt;
    };
    testing::PaintCounter painter(&w);
    QRegion paintedRegion; // painted by the window's own refreshes; grab() paints as well
    // Ten pings are shown one at a time, so that an error in a later step cannot hide behind the
    // first.
    const int steps = change == 8 ? 10 : 1;
    for (int step = 0; step < steps; ++step) {
        switch (change) {
        case 1:
            newPing(30);
            break;
        case 2:
            newPing(-1);
            break;
        case 3:
            // Above the 49 that the history holds, so the scale has to change.
            newPing(80);
            break;
        case 4:
            testing::StateBuilder::setPublicAddress(f.m, "198.51.100.99");
            break;
        case 5:
            for (int i = 1900; i < 1950; ++i)
                testing::StateBuilder::history(f.m)[size_t(i)].rtt = 49;
            break;
        case 6:
            f.m.settings().penColor = 0x00FF00;
            break;
        case 7:
            f.m.settings().expertFontSize += 4;
            break;
        case 8:
            // Runs from 11 to 38 and so stays between the extremes 10 and 49; the scale must not
            // move.
            newPing(11 + 3 * step);
            break;
        case 9:
            testing::StateBuilder::setPublicAddress(f.m, "192.0.2.1");
            break;
        case 10:
            f.m.settings().labelShown[PublicAddressLabel] = false;
            break;
        case 11:
            f.m.settings().backgroundColor = 0x202020;
            break;
        case 12:
            // Flips all 24 colour bits, so the colour differs from the old one whatever that was.
            f.m.settings().labelColor[MaximumLabel] ^= 0xFFFFFF;
            break;
        default:
            break;
        }
        // The changed label option is followed by a redraw request. In the other cases
        // updateDisplay() has to find out by itself what is different.
        if (change == 10)
            w.redrawExpertDisplay();
        else
            w.updateDisplay();
        QTest::qWait(20);
        // Must come before the comparison below, since grab() paints the window too and would add
        // its whole area. The counter is emptied after it for the same reason.
        paintedRegion += painter.painted;
        QCOMPARE(onScreen(), fullyPainted());
        painter.painted = QRegion();
    }
    QCOMPARE(!paintedRegion.isEmpty(), painted);
    // Guards against a repaint that changes nothing, and against a change that never reaches the
    // screen.
    QCOMPARE(onScreen() != before, painted);
    qint64 area = 0;
    // The rectangles of a QRegion do not overlap, so their sum is the exact area. Pixels painted
    // in several steps count once.
    for (const QRect &r : paintedRegion)
        area += qint64(r.width()) * r.height();
    // A quarter of the window is 45,000 pixels. When nothing was painted the area is 0, which also
    // counts as little.
    QCOMPARE(area < 600 * 300 / 4, little);
}

// These tests open real windows, so they need the full application object and a display, unlike a
// test without a user interface.
QTEST_MAIN(ExpertDisplayTest)
#include "expert_display_test.moc"
