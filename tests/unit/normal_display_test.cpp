/*
 * Checks the normal display on three levels: the pure functions that choose the status text, the
 * online or offline state and the label rectangle; the computed display state; and the pixels and
 * paint events of a real window. Tests build a fixture with a fixed clock, set monitor state and
 * settings through it, then call a function directly or drive MainWindow::updateDisplay(). The
 * window tests change state first and call updateDisplay() afterwards, because the computed
 * display and the grabbed image are read after that call. Table rows carry the inputs and the
 * expected results, so a new case is usually just a new row.
 */
#include "display_fixture.h"
#include "presentation/colors.h"
#include "presentation/main_window.h"
#include "presentation/normal_display.h"

#include <QFontMetrics>
#include <QtTest>

using namespace quovex;
using namespace quovex::presentation;
using quovex::testing::MonitorFixture;
using quovex::testing::pixelCount;

// Qt Test runs the private slots as tests in declaration order. A slot ending in _data is not a
// test itself: it fills the table for the slot of the same name, which then runs once per row and
// reads the columns with QFETCH. Column names and types must match those QFETCH calls, or the test
// aborts.
class NormalDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void statusTexts_data();
    void statusTexts();
    void unknownIndexKeepsText();
    void inertia_data();
    void inertia();
    void colorsInTheWindow_data();
    void colorsInTheWindow();
    void logoPhase_data();
    void logoPhase();
    void labelGeometry_data();
    void labelGeometry();
    void beepOnlyOfflineWithSignal();
    void paintsOnlyOnChange_data();
    void paintsOnlyOnChange();
};

// The fixture's clock stands at Monday 2026-01-05 12:00:00.
void NormalDisplayTest::statusTexts_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("index");
    QTest::addColumn<qint64>("sinceSeconds"); // since-time this many seconds before now
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("beep");

    QTest::newRow("online word without quotes") << true << 0 << 0LL << "online" << false;
    QTest::newRow("online own text") << true << 1 << 0LL << "on" << false;
    // 3723 s is 1 * 3600 + 2 * 60 + 3, hence 01:02:03.
    QTest::newRow("online time") << true << 2 << 3723LL << "01:02:03" << false;
    // The hours wrap at a full day: 90000 s less 86400 s leaves 3600 s, shown as 01:00:00 with no
    // day count.
    QTest::newRow("online time of 25 hours shows 01:00:00")
        << true << 2 << 90000LL << "01:00:00" << false;
    QTest::newRow("online clock") << true << 3 << 0LL << "12:00" << false;
    QTest::newRow("online clock with seconds") << true << 4 << 0LL << "12:00:00" << false;
    QTest::newRow("online weekday and clock") << true << 5 << 0LL << "Mon 12:00" << false;
    QTest::newRow("online weekday and date") << true << 6 << 0LL << "Mon, 05.01." << false;
    QTest::newRow("online local address") << true << 7 << 0LL << "192.168.1.20" << false;
    QTest::newRow("online public address") << true << 8 << 0LL << "203.0.113.7" << false;
    QTest::newRow("online gateway address") << true << 9 << 0LL << "192.168.1.1" << false;
    QTest::newRow("offline word without quotes") << false << 0 << 0LL << "offline" << false;
    QTest::newRow("offline own text") << false << 1 << 0LL << "off" << false;
    QTest::newRow("offline time") << false << 2 << 59LL << "00:00:59" << false;
    // Index 3 here is the time with a beep, which the online list does not have, so the clock and
    // date entries sit one index higher than for online: the plain clock is 3 online and 4
    // offline. The offline rows have no public address.
    QTest::newRow("offline time with beep") << false << 3 << 61LL << "00:01:01" << true;
    QTest::newRow("offline clock") << false << 4 << 0LL << "12:00" << false;
    QTest::newRow("offline clock with seconds") << false << 5 << 0LL << "12:00:00" << false;
    QTest::newRow("offline weekday and clock") << false << 6 << 0LL << "Mon 12:00" << false;
    QTest::newRow("offline weekday and date") << false << 7 << 0LL << "Mon, 05.01." << false;
    QTest::newRow("offline local address") << false << 8 << 0LL << "192.168.1.20" << false;
    QTest::newRow("offline gateway address") << false << 9 << 0LL << "192.168.1.1" << false;
}

void NormalDisplayTest::statusTexts()
{
    QFETCH(bool, online);
    QFETCH(int, index);
    QFETCH(qint64, sinceSeconds);
    QFETCH(QString, text);
    QFETCH(bool, beep);

    MonitorFixture f;
    testing::StateBuilder::setLocalAddress(f.m, "192.168.1.20");
    testing::StateBuilder::setPublicAddress(f.m, "203.0.113.7");
    testing::StateBuilder::setGatewayAddress(f.m, "192.168.1.1");
    const QDateTime now = f.clock.now();
    // Both since-times get the same value, so one row layout serves both states and the online
    // flag alone decides which one matters.
    testing::StateBuilder::setOnlineSince(f.m, now.addSecs(-sinceSeconds));
    testing::StateBuilder::setOfflineSince(f.m, now.addSecs(-sinceSeconds));
    (online ? f.m.settings().onlineTextChoice : f.m.settings().offlineTextChoice) = index;
    // Starts as the opposite of the expected value, so the check below passes only if statusText()
    // writes the flag in both cases, including setting it to false.
    bool beeped = !beep;
    QCOMPARE(statusText(f.m, online, now, englishTexts(), &beeped).value_or("<none>"), text);
    QCOMPARE(beeped, beep);
}

void NormalDisplayTest::unknownIndexKeepsText()
{
    MonitorFixture f;
    f.online();
    NormalDisplay a;
    computeNormalDisplay(a, f.m, f.clock.now(), englishTexts(), QSize(200, 100), QSize(96, 48),
                         Qt::gray);
    QCOMPARE(a.text, QString("online"));
    // 10 lies past the last online index in the table, 9. The same display object is passed again,
    // so the text from the first call must survive an index that yields no text.
    f.m.settings().onlineTextChoice = 10;
    // Has no bearing on index 10; it prepares the last step, where index 7 selects the local
    // address.
    testing::StateBuilder::setLocalAddress(f.m, QString());
    computeNormalDisplay(a, f.m, f.clock.now(), englishTexts(), QSize(200, 100), QSize(96, 48),
                         Qt::gray);
    QCOMPARE(a.text, QString("online"));
    // An address still empty is shown as an empty label.
    f.m.settings().onlineTextChoice = 7;
    computeNormalDisplay(a, f.m, f.clock.now(), englishTexts(), QSize(200, 100), QSize(96, 48),
                         Qt::gray);
    QCOMPARE(a.text, QString(""));
}

void NormalDisplayTest::inertia_data()
{
    QTest::addColumn<int>("inertia");
    QTest::addColumn<bool>("wasOnline");
    QTest::addColumn<int>("offlineSinceSeconds");
    QTest::addColumn<bool>("online");

    // The rows fit a hold time of inertia / 2 + 1 minutes in integer division: 0 and 1 give 60 s,
    // 3 gives 120 s, 10 gives 360 s. Pairs one second apart pin the limit: at exactly the hold
    // time the display already turns offline.
    QTest::newRow("inertia 0 keeps online 59 s") << 0 << true << 59 << true;
    QTest::newRow("inertia 0 ends at 1 minute") << 0 << true << 60 << false;
    QTest::newRow("inertia 1 also 1 minute") << 1 << true << 60 << false;
    QTest::newRow("inertia 3 keeps online 119 s") << 3 << true << 119 << true;
    QTest::newRow("inertia 3 ends at 2 minutes") << 3 << true << 120 << false;
    QTest::newRow("inertia 10 keeps online 359 s") << 10 << true << 359 << true;
    QTest::newRow("inertia 10 ends at 6 minutes") << 10 << true << 360 << false;
    // The hold applies only after an online state, so even the longest inertia with 0 s elapsed
    // shows offline.
    QTest::newRow("not online before: offline at once") << 10 << false << 0 << false;
}

void NormalDisplayTest::inertia()
{
    QFETCH(int, inertia);
    QFETCH(bool, wasOnline);
    QFETCH(int, offlineSinceSeconds);
    QFETCH(bool, online);

    MonitorFixture f;
    f.offline();
    // Set after f.offline(), so that the row's values are the ones in place when showsOnline()
    // reads the state.
    testing::StateBuilder::setWasOnline(f.m, wasOnline);
    f.m.settings().inertia = inertia;
    testing::StateBuilder::setOfflineSince(f.m, f.clock.now().addSecs(-offlineSinceSeconds));
    QCOMPARE(showsOnline(f.m, f.clock.now()), online);
}

void NormalDisplayTest::colorsInTheWindow_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<uint>("background");
    QTest::addColumn<uint>("pen");
    QTest::addColumn<QColor>("expectedBackground");
    QTest::addColumn<QColor>("expectedPen");

    QTest::newRow("online default green on navy")
        << true << 0x0000FF00u << 0x00800000u << QColor(0, 255, 0) << QColor(0, 0, 128);
    QTest::newRow("offline default red on navy")
        << false << 0x000000FFu << 0x00800000u << QColor(255, 0, 0) << QColor(0, 0, 128);
    // Three different bytes reveal any swapped channel: in 0x00123456 the lowest byte 0x56 is red,
    // 0x34 is green and 0x12 is blue, the reverse of Qt's own RGB order.
    QTest::newRow("stored colours are blue-green-red")
        << true << 0x00123456u << 0x00FFFFFFu << QColor(0x56, 0x34, 0x12) << QColor(255, 255, 255);
    QTest::newRow("offline custom colours")
        << false << 0x00C08040u << 0x00000000u << QColor(0x40, 0x80, 0xC0) << QColor(0, 0, 0);
}

void NormalDisplayTest::colorsInTheWindow()
{
    QFETCH(bool, online);
    QFETCH(uint, background);
    QFETCH(uint, pen);
    QFETCH(QColor, expectedBackground);
    QFETCH(QColor, expectedPen);

    MonitorFixture f;
    online ? f.online() : f.offline();
    auto &c = f.m.settings();
    (online ? c.onlineBackgroundColor : c.offlineBackgroundColor) = background;
    (online ? c.onlinePenColor : c.offlinePenColor) = pen;
    c.onlineTextChoice = 1;
    c.offlineTextChoice = 1;
    // Wide letters give the label enough solid pen pixels to count.
    c.onlineText = c.offlineText = "MMMM";
    MainWindow w(f.m, QSize(1920, 1080));
    w.resize(200, 100);
    w.updateDisplay();
    // grab() renders the widget without showing it. The fixed 32-bit format makes pixel values
    // comparable, and the size check that follows ensures one image pixel per window unit, which
    // the coordinates below rely on.
    const QImage image = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(200, 100));
    QCOMPARE(QColor(image.pixel(2, 2)), expectedBackground);
    QCOMPARE(QColor(image.pixel(197, 97)), expectedBackground);
    const QRect label = w.normalDisplay().label;
    QVERIFY(label.width() > 10);
    QVERIFY(pixelCount(image, expectedPen, label) > 20);
    // The full-width strip above the label must hold no pen pixel, which shows that the text is
    // drawn inside the computed rectangle.
    QCOMPARE(pixelCount(image, expectedPen, QRect(0, 0, 200, label.top())), 0);
}

void NormalDisplayTest::logoPhase_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("logoVisible");
    QTest::newRow("logo centred in a large window") << QSize(200, 100) << true;
    QTest::newRow("logo exactly fits") << QSize(96, 48) << true;
    // One pixel too low for the 48-pixel logo though wide enough, so height alone hides it; the
    // row before shows that an equal size still fits.
    QTest::newRow("window lower than logo: face colour only") << QSize(200, 47) << false;
}

void NormalDisplayTest::logoPhase()
{
    QFETCH(QSize, window);
    QFETCH(bool, logoVisible);

    MonitorFixture f;
    f.online();
    testing::StateBuilder::setInStartUp(f.m, true);
    f.m.settings().onlineText = "MMMM";
    f.m.settings().onlineTextChoice = 1;
    MainWindow w(f.m, QSize(1920, 1080));
    w.resize(window);
    w.updateDisplay();
    const QImage logo = logoImage();
    // The table rows and the centring sums below assume this size, so a replaced logo image fails
    // here first.
    QCOMPARE(logo.size(), QSize(96, 48));
    const QImage image = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor face = QApplication::palette().color(QPalette::Button);
    QCOMPARE(w.normalDisplay().logoVisible, logoVisible);
    // Relies on the logo's middle pixel differing from the button colour; otherwise a visible logo
    // could not be told from an empty window.
    QCOMPARE(QColor(image.pixel(window.width() / 2, window.height() / 2)) == face, !logoVisible);
    if (logoVisible) {
        const QRect r = w.normalDisplay().logoRect;
        QCOMPARE(r.topLeft(), QPoint((window.width() - 96) / 2, (window.height() - 48) / 2));
        // Subtracting the top left corner turns window coordinates into logo coordinates. At 200
        // by 100 the logo starts at (52, 26) and its centre (99, 49) maps to logo pixel (47, 23).
        QCOMPARE(image.pixel(r.center()),
                 logo.convertToFormat(QImage::Format_RGB32).pixel(r.center() - r.topLeft()));
    } else {
        QCOMPARE(pixelCount(image, face), window.width() * window.height());
    }
    // The status text's colours appear only once the start phase is over.
    QCOMPARE(pixelCount(image, QColor(0, 255, 0)), 0);
    testing::StateBuilder::setInStartUp(f.m, false);
    w.updateDisplay();
    const QImage after = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // More than half the window must be the green online background; the status text takes part of
    // the rest, so no exact count is possible.
    QVERIFY(pixelCount(after, QColor(0, 255, 0)) > window.width() * window.height() / 2);
}

void NormalDisplayTest::labelGeometry_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("clipped");
    QTest::newRow("short text sits a margin right of centre") << QSize(200, 100) << "on" << false;
    QTest::newRow("wide text clipped to the margins")
        << QSize(100, 50) << "a very long status text" << true;
}

void NormalDisplayTest::labelGeometry()
{
    QFETCH(QSize, client);
    QFETCH(QString, text);
    QFETCH(bool, clipped);

    const QFont font = displayFont(18);
    const QFontMetrics fm(font);
    const QRect r = normalLabelRect(client, text, font);
    // One percent of the width in integer division: 2 for a width of 200, 1 for 100, and 0 below
    // 100.
    const int m = client.width() / 100;
    QCOMPARE(r.top(), (client.height() - fm.height()) / 2);
    if (clipped) {
        QCOMPARE(r.left(), 2 * m);
        // Uses left() + width() because QRect::right() is one less than the true edge. At width
        // 100 the label starts at 2 and is 98 wide.
        QCOMPARE(r.left() + r.width(), client.width());
    } else {
        QCOMPARE(r.width(), fm.horizontalAdvance(text));
        QCOMPARE(r.left(), m + (client.width() - r.width()) / 2);
    }
}

void NormalDisplayTest::beepOnlyOfflineWithSignal()
{
    MonitorFixture f;
    int beeps = 0;
    QObject::connect(&f.m.notifier(), &core::MonitorNotifier::beepRequested, [&beeps] { ++beeps; });
    f.m.settings().offlineTextChoice = 3;
    f.m.settings().onlineTextChoice = 2;
    MainWindow w(f.m, QSize(1920, 1080));
    w.resize(200, 100);
    f.offline();
    w.updateDisplay();
    w.updateDisplay();
    // Each update while offline asks for a beep, even when the clock and the state have not moved,
    // so the number of updateDisplay() calls sets the number of beeps.
    QCOMPARE(beeps, 2);
    f.online();
    w.updateDisplay();
    QCOMPARE(beeps, 2);
}

void NormalDisplayTest::paintsOnlyOnChange_data()
{
    // A code for the switch in the test; 0 falls to its default branch and leaves everything as it
    // was.
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("painted");
    QTest::newRow("nothing changed") << 0 << false;
    QTest::newRow("goes offline") << 1 << true;
    QTest::newRow("own text changed") << 2 << true;
    QTest::newRow("font size") << 3 << true;
    QTest::newRow("online background colour") << 4 << true;
}

void NormalDisplayTest::paintsOnlyOnChange()
{
    QFETCH(int, change);
    QFETCH(bool, painted);
    MonitorFixture f;
    f.online();
    f.m.settings().onlineTextChoice = 1;
    f.m.settings().onlineText = "on";
    MainWindow w(f.m, QSize(1920, 1080));
    w.resize(200, 100);
    // Sets the baseline, so that the later update differs from it only by the row's change.
    w.updateDisplay();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Lets paints caused by showing the window arrive before the counter is attached; otherwise
    // the row without a change could count them.
    QTest::qWait(50);
    testing::PaintCounter painter(&w);
    switch (change) {
    case 1:
        f.offline();
        break;
    case 2:
        f.m.settings().onlineText = "online again";
        break;
    case 3:
        f.m.settings().fontSize += 4;
        break;
    case 4:
        // Flips all 24 colour bits, so the new colour differs whatever the old one was.
        f.m.settings().onlineBackgroundColor ^= 0xFFFFFF;
        break;
    default:
        break;
    }
    const QRect labelBefore = w.normalDisplay().label;
    w.updateDisplay();
    // Qt delivers scheduled paints through the event loop, so it has to run before counting. The
    // test asks only for more than zero, as the number of paint events may vary.
    QTest::qWait(50);
    QCOMPARE(painter.count > 0, painted);
    if (change == 3) // a new font size is measured again
        QVERIFY(w.normalDisplay().label.height() > labelBefore.height());
}

// Supplies main() with the application object that widgets, fonts and the palette need. The moc
// output is included below because a Q_OBJECT class defined in a .cpp file needs its generated
// code in the same translation unit.
QTEST_MAIN(NormalDisplayTest)
#include "normal_display_test.moc"
