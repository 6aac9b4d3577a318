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
using quovex::testing::pixelZahl;

namespace {

struct Eintrag {
    int index;
    int nr;
    int rtt;
};

core::PingHistory verlauf(std::initializer_list<Eintrag> eintraege)
{
    core::PingHistory h{};
    for (const Eintrag &e : eintraege) {
        h[size_t(e.index)].nr = e.nr;
        h[size_t(e.index)].rtt = e.rtt;
    }
    return h;
}

const QColor kHg(0, 0, 0);
const QColor kStift(128, 0, 0);

/** Top row of the pen-coloured run at the bottom of column x; the height when
 *  the column has no bar. Fails when the column holds anything but one bar
 *  standing on the bottom edge. */
int balkenOben(const QImage &bild, int x)
{
    int y = bild.height();
    while (y > 0 && QColor(bild.pixel(x, y - 1)) == kStift)
        --y;
    for (int r = 0; r < y; ++r)
        if (QColor(bild.pixel(x, r)) != kHg)
            return -1;
    return y;
}

using Spalten = QList<QPair<int, int>>; // column, top row of its bar

/** Expert mode with a window of the given size and a history. */
void expertMit(MonitorFixture &f, QSize groesse, const core::PingHistory &h)
{
    f.m.cfg.expertenmodus_b = true;
    f.m.cfg.window_exp_width = groesse.width();
    f.m.cfg.window_exp_height = groesse.height();
    f.m.pingwertea = h;
}

} // namespace

Q_DECLARE_METATYPE(core::PingHistory)

class ExpertDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void graph_data();
    void graph();
    void labelsImFenster();
    void leererGraphBehaeltWorte_data();
    void leererGraphBehaeltWorte();
    void layoutVerbirgtWasNichtPasst_data();
    void layoutVerbirgtWasNichtPasst();
    void pingZielLabel();
    void gleicheZeitenLassenLabelsStehen();
    void maltNurWasSichAendert_data();
    void maltNurWasSichAendert();
};

void ExpertDisplayTest::graph_data()
{
    QTest::addColumn<core::PingHistory>("h");
    QTest::addColumn<QSize>("groesse");
    QTest::addColumn<int>("ergebnis");
    QTest::addColumn<QList<int>>("werte"); // max, min, avg, cur
    QTest::addColumn<Spalten>("balken");   // every column with a bar

    // Height 100: abzo 5, mast 95 / (max − min), abzuw = Round(min · mast).
    // 10/20/30: mast 4.75, abzuw Round(47.5) = 48; 30 → Round(5.5) = 6, 20 → 53, 10 → 100 (none).
    QTest::newRow("three results, newest in the second column from the right")
        << verlauf({{2000, 3, 30}, {1999, 2, 20}, {1998, 1, 10}}) << QSize(110, 100)
        << int(GraphErgebnis::Gezeichnet) << QList<int>{30, 10, 20, 30}
        << Spalten{{108, 6}, {107, 53}};
    QTest::newRow("failed ping takes a column, unused slot takes none")
        << verlauf({{2000, 5, 30}, {1999, 4, -1}, {1998, 0, 0}, {1997, 3, 20}, {1996, 2, 10}})
        << QSize(110, 100) << int(GraphErgebnis::Gezeichnet) << QList<int>{30, 10, 20, 30}
        << Spalten{{108, 6}, {106, 53}};
    QTest::newRow("newest failed shows no bar and no current value")
        << verlauf({{2000, 4, -1}, {1999, 3, 30}, {1998, 2, 20}, {1997, 1, 10}}) << QSize(110, 100)
        << int(GraphErgebnis::Gezeichnet) << QList<int>{30, 10, 20, -1}
        << Spalten{{107, 6}, {106, 53}};
    // Width 100 covers 100 records in the statistics but bars only for 98.
    QTest::newRow("oldest record counts for the maximum but gets no bar")
        << verlauf({{2000, 100, 20}, {1999, 99, 10}, {1901, 2, 30}}) << QSize(100, 100)
        << int(GraphErgebnis::Gezeichnet) << QList<int>{30, 10, 20, 20}
        << Spalten{{98, 53}};
    QTest::newRow("empty history: background only")
        << verlauf({}) << QSize(110, 100) << int(GraphErgebnis::Leer) << QList<int>{0, 5000, 0, 0}
        << Spalten{};
    QTest::newRow("only failures: background only")
        << verlauf({{2000, 2, -1}, {1999, 1, 0}}) << QSize(110, 100) << int(GraphErgebnis::Leer)
        << QList<int>{0, 5000, 0, -1} << Spalten{};
    QTest::newRow("all times equal: background only")
        << verlauf({{2000, 2, 25}, {1999, 1, 25}}) << QSize(110, 100)
        << int(GraphErgebnis::Flach) << QList<int>{25, 25, 0, 25} << Spalten{};
}

void ExpertDisplayTest::graph()
{
    QFETCH(core::PingHistory, h);
    QFETCH(QSize, groesse);
    QFETCH(int, ergebnis);
    QFETCH(QList<int>, werte);
    QFETCH(Spalten, balken);

    QImage bild(groesse, QImage::Format_RGB32);
    bild.fill(Qt::white);
    const GraphWerte g = grafikZeichnen(bild, h, kHg, kStift);
    QCOMPARE(int(g.ergebnis), ergebnis);
    QCOMPARE(g.max, werte[0]);
    QCOMPARE(g.min, werte[1]);
    if (g.ergebnis == GraphErgebnis::Gezeichnet)
        QCOMPARE(g.avg, werte[2]);
    QCOMPARE(g.cur, werte[3]);
    for (int x = 0; x < groesse.width(); ++x) {
        int soll = groesse.height();
        for (const auto &b : balken)
            if (b.first == x)
                soll = b.second;
        QCOMPARE(balkenOben(bild, x), soll);
    }

    // A painter whose pixels cannot be written directly (a recording, here)
    // gets the same picture from rectangles; a part painted either way matches
    // the whole inside and leaves everything outside alone.
    std::vector<int> spalten;
    graphRechnen(h, groesse, &spalten);
    const QRect teil(groesse.width() / 3, groesse.height() / 4, groesse.width() / 2, groesse.height() / 2);
    for (const QRect &bereich : {QRect(QPoint(), groesse), teil}) {
        QImage direkt(groesse, QImage::Format_RGB32);
        direkt.fill(Qt::white);
        {
            QPainter p(&direkt);
            balkenMalen(p, groesse, bereich, spalten, kHg, kStift);
        }
        QPicture aufnahme;
        {
            QPainter p(&aufnahme);
            balkenMalen(p, groesse, bereich, spalten, kHg, kStift);
        }
        QImage abgespielt(groesse, QImage::Format_RGB32);
        abgespielt.fill(Qt::white);
        {
            QPainter p(&abgespielt);
            aufnahme.play(&p);
        }
        QCOMPARE(abgespielt, direkt);
        for (int y = 0; y < groesse.height(); ++y)
            for (int x = 0; x < groesse.width(); ++x)
                QCOMPARE(direkt.pixel(x, y), bereich.contains(x, y) ? bild.pixel(x, y) : QColor(Qt::white).rgb());
    }
}

void ExpertDisplayTest::labelsImFenster()
{
    MonitorFixture f;
    expertMit(f, QSize(400, 200), verlauf({{2000, 3, 30}, {1999, 2, 20}, {1998, 1, 10}}));
    TQuovex_main w(f.m, QSize(1920, 1080));
    w.Expertmodus();
    const auto &l = w.expertAnsicht().labels;
    QCOMPARE(l[Lanzmax].text, QString("30"));
    QCOMPARE(l[Lanzmin].text, QString("10"));
    QCOMPARE(l[Lanzdur].text, QString("20"));
    QCOMPARE(l[Lanzcur].text, QString("30"));
    for (const ExpertLabel &e : l)
        QVERIFY(e.sichtbar);
    QCOMPARE(l[Lanzcur].rect.right() + 1, 400 - 400 / 100);

    const QImage bild = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(bild.size(), QSize(400, 200));
    // Column 398 carries the newest bar up to Round(200 + Round(10·9.5) − 30·9.5) = 10.
    QCOMPARE(QColor(bild.pixel(398, 199)), kStift);
    QCOMPARE(QColor(bild.pixel(398, 10)), kStift);
    QCOMPARE(QColor(bild.pixel(399, 199)), kHg);
    // The label colours are drawn: white current value, green average.
    QVERIFY(pixelZahl(bild, Qt::white, l[Lanzcur].rect) > 5);
    QVERIFY(pixelZahl(bild, QColor(0, 128, 0), l[Lanzdur].rect) > 5);

    // Hovering a label shows its hint; the gateway label keeps its hint to itself.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto hinweis = [&w](Lanz label) {
        const QPoint p = w.expertAnsicht().labels[label].rect.center();
        QHelpEvent e(QEvent::ToolTip, p, w.mapToGlobal(p));
        QApplication::sendEvent(&w, &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(hinweis(Lanzrip), QString());
    QCOMPARE(hinweis(Lanzcur), QString("current data connection to the server"));
    QCOMPARE(hinweis(Lanzlip), QString("IP of the currently used network connection"));

    // A newest failure shows "--".
    f.m.pingwertea[2000].rtt = -1;
    w.Anzeige_aktualisieren();
    QCOMPARE(l[Lanzcur].text, QString("--"));
}

void ExpertDisplayTest::leererGraphBehaeltWorte_data()
{
    QTest::addColumn<core::PingHistory>("h");
    QTest::newRow("empty history") << verlauf({});
    QTest::newRow("all times equal") << verlauf({{2000, 2, 25}, {1999, 1, 25}});
}

void ExpertDisplayTest::leererGraphBehaeltWorte()
{
    QFETCH(core::PingHistory, h);
    MonitorFixture f;
    f.m.cfg.farbe_stift = 0x0000FF00;
    expertMit(f, QSize(300, 150), h);
    TQuovex_main w(f.m, QSize(1920, 1080));
    w.Expertmodus();
    const auto &l = w.expertAnsicht().labels;
    for (Lanz i : {Lanzcur, Lanzmax, Lanzdur, Lanzmin}) {
        QVERIFY(l[i].sichtbar);
        QVERIFY(!l[i].rect.isEmpty());
    }
    QCOMPARE(l[Lanzmax].text, QString("max"));
    QCOMPARE(l[Lanzmin].text, QString("min"));
    QCOMPARE(l[Lanzdur].text, QString("avg"));
    QCOMPARE(l[Lanzcur].text, QString("cur"));
    const QImage bild = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(pixelZahl(bild, QColor(0, 255, 0)), 0);
    QCOMPARE(QColor(bild.pixel(150, 75)), kHg);
    QVERIFY(pixelZahl(bild, Qt::white, l[Lanzcur].rect) > 5);
}

void ExpertDisplayTest::layoutVerbirgtWasNichtPasst_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("wanBreite");
    QTest::addColumn<int>("abgeschaltet"); // label switched off, or -1
    QTest::addColumn<QList<int>>("verborgen");

    // Labels 60×20 (the public address as given), font 14 pt: 2·fs = 28.
    QTest::newRow("everything fits a large window") << QSize(800, 300) << 60 << -1 << QList<int>{};
    // 400 wide: mh 4, gap 16, cur.left 336; after wan x = 7+76+76+w+16.
    QTest::newRow("long public address hidden, others keep their places")
        << QSize(400, 300) << 150 << -1 << QList<int>{Lanzwip, Lanzpip};
    QTest::newRow("a switched-off label takes no room")
        << QSize(400, 300) << 150 << int(Lanzrip) << QList<int>{Lanzrip, Lanzpip};
    // 50 high: mv 0, top row at 3; max at 23, min at 30 < 43.
    QTest::newRow("low window hides average and minimum")
        << QSize(800, 50) << 60 << -1 << QList<int>{Lanzdur, Lanzmin};
    // 20 high: a 20-pixel label at top 3 overruns; only the slack of the ping
    // target (3) and the current value (5) lets those two stay.
    QTest::newRow("very low window keeps only the labels with slack")
        << QSize(800, 20) << 60 << -1
        << QList<int>{Lanzlip, Lanzrip, Lanzwip, Lanzmax, Lanzdur, Lanzmin};
}

void ExpertDisplayTest::layoutVerbirgtWasNichtPasst()
{
    QFETCH(QSize, client);
    QFETCH(int, wanBreite);
    QFETCH(int, abgeschaltet);
    QFETCH(QList<int>, verborgen);

    std::array<QSize, kLanzAnzahl> groessen;
    groessen.fill(QSize(60, 20));
    groessen[Lanzwip] = QSize(wanBreite, 20);
    std::array<bool, kLanzAnzahl> an;
    an.fill(true);
    if (abgeschaltet >= 0)
        an[size_t(abgeschaltet)] = false;
    const auto p = expertLayout(client, groessen, an, 14);
    for (int i = 0; i < kLanzAnzahl; ++i)
        QCOMPARE(p[size_t(i)].passt && an[size_t(i)], !verborgen.contains(i));

    const int mh = client.width() / 100;
    const int gap = client.width() / 25;
    QCOMPARE(p[Lanzlip].rect.left(), mh + 3);
    if (abgeschaltet == Lanzrip)
        QCOMPARE(p[Lanzwip].rect.left(), mh + 3 + 60 + gap);
    else
        QCOMPARE(p[Lanzwip].rect.left(), mh + 3 + 2 * (60 + gap));
    QCOMPARE(p[Lanzcur].rect.left(), client.width() - mh - 60);
    QCOMPARE(p[Lanzmax].rect.top(), p[Lanzwip].rect.bottom() + 1);
}

void ExpertDisplayTest::pingZielLabel()
{
    MonitorFixture f;
    ExpertAnsicht a;
    const AnzeigeTexte t = englischeTexte();
    f.m.ping_vorgabe_b = true;
    f.m.cs_tracert.lock()->ping_ip = "8.8.8.8";
    AnzNeuExp(a, f.m, t, QSize(600, 200));
    QCOMPARE(a.labels[Lanzpip].text, QString("0.0.0.0"));
    QCOMPARE(a.labels[Lanzpip].hint, t.hints[Lanzpip]);

    f.m.ping_vorgabe_b = false;
    f.m.cs_tracert.lock()->ping_ip = "192.0.2.5";
    f.m.cs_tracert.lock()->ping_ws = "host.example";
    f.m.ping_ipws = "host.example";
    AnzNeuExp(a, f.m, t, QSize(600, 200));
    QCOMPARE(a.labels[Lanzpip].text, QString("192.0.2.5"));
    QCOMPARE(f.m.pingip_anzeige, QString("192.0.2.5"));
    QCOMPARE(a.labels[Lanzpip].hint, QString(" host.example (192.0.2.5)"));
    f.m.ping_ipws = "192.0.2.5";
    AnzNeuExp(a, f.m, t, QSize(600, 200));
    QCOMPARE(a.labels[Lanzpip].hint, QString(" 192.0.2.5 (host.example)"));
}

void ExpertDisplayTest::gleicheZeitenLassenLabelsStehen()
{
    MonitorFixture f;
    expertMit(f, QSize(600, 300), verlauf({{2000, 3, 30}, {1999, 2, 20}, {1998, 1, 10}}));
    TQuovex_main w(f.m, QSize(1920, 1080));
    w.Expertmodus();
    const auto vorher = w.expertAnsicht().labels;
    QCOMPARE(vorher[Lanzmax].text, QString("30"));

    f.m.pingwertea = verlauf({{2000, 5, 25}, {1999, 4, 25}});
    f.m.routerwanip = "198.51.100.9";
    w.resize(400, 200);
    w.Anzeige_aktualisieren();
    const auto &danach = w.expertAnsicht().labels;
    for (int i = 0; i < kLanzAnzahl; ++i) {
        QCOMPARE(danach[size_t(i)].text, vorher[size_t(i)].text);
        QCOMPARE(danach[size_t(i)].rect, vorher[size_t(i)].rect);
    }
    // Differing times again: the labels follow the new size and values.
    f.m.pingwertea[2000].rtt = 40;
    w.Anzeige_aktualisieren();
    QCOMPARE(danach[Lanzmax].text, QString("40"));
    QCOMPARE(danach[Lanzwip].text, QString("198.51.100.9"));
    QCOMPARE(danach[Lanzmin].rect.bottom() + 1, 200 - 200 / 100);
}

void ExpertDisplayTest::maltNurWasSichAendert_data()
{
    QTest::addColumn<int>("aenderung");
    QTest::addColumn<bool>("gemalt");
    QTest::addColumn<bool>("wenig"); // less than a quarter of the window painted
    QTest::newRow("nothing changed") << 0 << false << true;
    QTest::newRow("a new ping within the scale") << 1 << true << true;
    QTest::newRow("a failed ping") << 2 << true << true;
    QTest::newRow("a new ping above the maximum") << 3 << true << false;
    QTest::newRow("a new public address") << 4 << true << true;
    QTest::newRow("a shorter public address") << 9 << true << true;
    QTest::newRow("older times rewritten, a new average") << 5 << true << true;
    QTest::newRow("pen colour") << 6 << true << false;
    QTest::newRow("background colour") << 11 << true << false;
    QTest::newRow("a label colour") << 12 << true << false;
    QTest::newRow("label font") << 7 << true << false;
    QTest::newRow("ten new pings") << 8 << true << true;
    QTest::newRow("a label switched off in the options") << 10 << true << false;
}

void ExpertDisplayTest::maltNurWasSichAendert()
{
    QFETCH(int, aenderung);
    QFETCH(bool, gemalt);
    QFETCH(bool, wenig);
    // A full history whose every stretch of 40 holds the extremes 10 and 49, so
    // that the scale stays when the oldest shown ping leaves the window.
    core::PingHistory h{};
    for (int i = 0; i < core::kHistorySize; ++i) {
        h[size_t(i)].nr = i + 1;
        h[size_t(i)].rtt = 10 + (i * 7) % 40;
    }
    MonitorFixture f;
    expertMit(f, QSize(600, 300), h);
    f.m.routerwanip = "203.0.113.5";
    TQuovex_main w(f.m, QSize(1920, 1080));
    w.Expertmodus();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Anzeige_aktualisieren();
    QTest::qWait(50);
    // What the window holds, not a fresh painting of it.
    auto aufDemSchirm = [&w] {
        return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto ganzGemalt = [&w] { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage vorher = aufDemSchirm();
    QCOMPARE(vorher, ganzGemalt());

    auto neuerPing = [&f](int rtt) {
        auto &v = f.m.pingwertea;
        const int nr = v.back().nr + 1;
        std::rotate(v.begin(), v.begin() + 1, v.end());
        v.back().nr = nr;
        v.back().rtt = rtt;
    };
    testing::MalZaehler maler(&w);
    QRegion bereich; // painted by the window's own refreshes; grab() paints as well
    const int schritte = aenderung == 8 ? 10 : 1;
    for (int schritt = 0; schritt < schritte; ++schritt) {
        switch (aenderung) {
        case 1: neuerPing(30); break;
        case 2: neuerPing(-1); break;
        case 3: neuerPing(80); break;
        case 4: f.m.routerwanip = "198.51.100.99"; break;
        case 5:
            for (int i = 1900; i < 1950; ++i)
                f.m.pingwertea[size_t(i)].rtt = 49;
            break;
        case 6: f.m.cfg.farbe_stift = 0x00FF00; break;
        case 7: f.m.cfg.expert_font_size += 4; break;
        case 8: neuerPing(11 + 3 * schritt); break;
        case 9: f.m.routerwanip = "192.0.2.1"; break;
        case 10: f.m.cfg.anzeige_b[Lanzwip] = false; break;
        case 11: f.m.cfg.farbe_hintergrund = 0x202020; break;
        case 12: f.m.cfg.farbe_label[Lanzmax] ^= 0xFFFFFF; break;
        default: break;
        }
        if (aenderung == 10)
            w.expertNeuZeichnen();
        else
            w.Anzeige_aktualisieren();
        QTest::qWait(20);
        bereich += maler.gemalt;
        QCOMPARE(aufDemSchirm(), ganzGemalt());
        maler.gemalt = QRegion();
    }
    QCOMPARE(!bereich.isEmpty(), gemalt);
    QCOMPARE(aufDemSchirm() != vorher, gemalt);
    qint64 flaeche = 0;
    for (const QRect &r : bereich)
        flaeche += qint64(r.width()) * r.height();
    QCOMPARE(flaeche < 600 * 300 / 4, wenig);
}

QTEST_MAIN(ExpertDisplayTest)
#include "expert_display_test.moc"
