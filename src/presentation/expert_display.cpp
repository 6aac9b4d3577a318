#include "presentation/expert_display.h"

#include "core/rounding.h"
#include "diagnostics/trace.h"
#include "presentation/colors.h"
#include "presentation/normal_display.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPaintEngine>
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace quovex::presentation {
namespace {

constexpr int kNeueste = core::kHistorySize - 1;

/** Rounds to the nearest integer, halves to the even neighbour (the default
 *  floating-point rounding mode). */
int runden(double v) { return int(core::roundHalfEven(v)); }

bool gezeigt(const ExpertLabel &l) { return l.sichtbar && !l.text.isEmpty(); }

/** Lays out and measures the label's text again when it or the point size
 *  changed since the last time. */
void setzen(const ExpertLabel &l, int punkte)
{
    if (l.gesetzt.text() == l.text && l.gesetztPunkte == punkte)
        return;
    const QFont font = anzeigeFont(punkte);
    const QFontMetrics fm(font);
    l.gesetzt.setText(l.text);
    l.gesetzt.setTextFormat(Qt::PlainText);
    l.gesetzt.prepare(QTransform(), font);
    l.gesetztPunkte = punkte;
    l.textGroesse = QSize(fm.horizontalAdvance(l.text), fm.height());
}

/** Draws the visible labels, the current value aligned right in its place,
 *  the others left, each centred in the height of its place. */
void labelsZeichnen(QPainter &p, const ExpertAnsicht &a)
{
    const QFont font = anzeigeFont(a.schriftPunkte);
    p.setFont(font);
    const int zeile = QFontMetrics(font).height();
    for (int i = 0; i < kLanzAnzahl; ++i) {
        const ExpertLabel &l = a.labels[size_t(i)];
        if (!gezeigt(l))
            continue;
        setzen(l, a.schriftPunkte);
        const qreal x = i == Lanzcur ? l.rect.left() + l.rect.width() - l.gesetzt.size().width() : l.rect.left();
        p.setPen(a.labelFarben[size_t(i)]);
        p.drawStaticText(QPointF(x, l.rect.top() + (l.rect.height() - zeile) / 2), l.gesetzt);
    }
}

} // namespace

GraphWerte graphRechnen(const core::PingHistory &h, QSize groesse, std::vector<int> *balken)
{
    const int w0 = std::max(groesse.width(), 0);
    const int h0 = std::max(groesse.height(), 0);
    if (balken)
        balken->assign(size_t(w0), h0);
    GraphWerte g;
    g.cur = h[kNeueste].rtt;
    qint64 sum = 0;
    int anzahl = 0;
    for (int i = kNeueste, n = 0; n < w0 && i >= 1; --i, ++n) {
        const int v = h[size_t(i)].rtt;
        if (v > 0) {
            g.max = std::max(g.max, v);
            g.min = std::min(g.min, v);
            sum += v;
            ++anzahl;
        }
    }
    if (sum == 0 || g.max - g.min < 1) {
        g.ergebnis = sum == 0 ? GraphErgebnis::Leer : GraphErgebnis::Flach;
        return g;
    }
    g.avg = int(sum / anzahl);
    g.ergebnis = GraphErgebnis::Gezeichnet;
    if (!balken)
        return g;

    const double abzo = h0 / 20.0;
    const double abzu = 0;
    const double mast = (h0 - abzo - abzu) / (g.max - g.min);
    const int abzuw = runden(g.min * mast - abzu);
    int c = 0;
    int i = kNeueste;
    do {
        const core::TPingwa &r = h[size_t(i)];
        if (r.nr > 0) {
            const int v = std::max(r.rtt, 1);
            const int x = w0 - 2 - c;
            const int top = runden(h0 + abzuw - v * mast);
            if (x >= 0 && top < h0)
                (*balken)[size_t(x)] = std::max(top, 0);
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
QImage *direktesBild(QPainter &p, QSize flaeche)
{
    QPaintEngine *engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    auto *bild = dynamic_cast<QImage *>(engine->paintDevice());
    if (!bild || !bild->isDetached() || bild->width() < flaeche.width() || bild->height() < flaeche.height()
        || bild->devicePixelRatio() != 1.0 || p.deviceTransform().type() != QTransform::TxNone)
        return nullptr;
    switch (bild->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return bild;
    default: return nullptr;
    }
}

/** Each row of `bereich` is the row above plus the bars that start in it, so
 *  the area is written one row copy at a time. */
void balkenSchreiben(QImage &bild, QSize flaeche, const QRect &bereich, const std::vector<int> &balken,
                     QRgb hintergrund, QRgb stift)
{
    const QRect r = bereich & QRect(QPoint(0, 0), flaeche);
    if (r.isEmpty())
        return;
    const int x0 = r.left();
    const int breite = r.width();
    const int y0 = r.top();
    const int hoehe = r.height();
    // Columns by the row of the area their bar starts in (hoehe: none in it).
    std::vector<int> anfang(static_cast<size_t>(breite));
    std::vector<int> zahl(size_t(hoehe) + 1, 0);
    for (int k = 0; k < breite; ++k) {
        const size_t x = size_t(x0 + k);
        const int oben = x < balken.size() ? balken[x] : flaeche.height();
        anfang[size_t(k)] = std::clamp(oben - y0, 0, hoehe);
        ++zahl[size_t(anfang[size_t(k)])];
    }
    std::vector<int> erste(size_t(hoehe) + 2, 0);
    for (int y = 0; y <= hoehe; ++y)
        erste[size_t(y) + 1] = erste[size_t(y)] + zahl[size_t(y)];
    std::vector<int> spalten(static_cast<size_t>(breite));
    std::vector<int> frei(erste.begin(), erste.end() - 1);
    for (int k = 0; k < breite; ++k)
        spalten[size_t(frei[size_t(anfang[size_t(k)])]++)] = k;

    const size_t zeilenBytes = size_t(breite) * sizeof(QRgb);
    for (int y = 0; y < hoehe; ++y) {
        auto *zeile = reinterpret_cast<QRgb *>(bild.scanLine(y0 + y)) + x0;
        if (y == 0)
            std::fill(zeile, zeile + breite, hintergrund);
        else
            std::memcpy(zeile, reinterpret_cast<const QRgb *>(bild.constScanLine(y0 + y - 1)) + x0, zeilenBytes);
        for (int k = erste[size_t(y)]; k < erste[size_t(y) + 1]; ++k)
            zeile[spalten[size_t(k)]] = stift;
    }
}

} // namespace

void balkenMalen(QPainter &p, QSize flaeche, const QRect &bereich, const std::vector<int> &balken,
                 const QColor &hintergrund, const QColor &stift)
{
    if (QImage *bild = direktesBild(p, flaeche)) {
        balkenSchreiben(*bild, flaeche, bereich, balken, hintergrund.rgb(), stift.rgb());
        return;
    }
    const QRect r = bereich & QRect(QPoint(0, 0), flaeche);
    if (r.isEmpty())
        return;
    p.fillRect(r, hintergrund);
    // Neighbouring columns that start in the same row are one rectangle.
    const int bis = std::min(int(balken.size()), r.right() + 1);
    for (int x = r.left(); x < bis;) {
        const int oben = std::max(balken[size_t(x)], r.top());
        int ende = x + 1;
        while (ende < bis && std::max(balken[size_t(ende)], r.top()) == oben)
            ++ende;
        if (oben <= r.bottom())
            p.fillRect(QRect(x, oben, ende - x, r.bottom() + 1 - oben), stift);
        x = ende;
    }
}

GraphWerte grafikZeichnen(QImage &bild, const core::PingHistory &h, const QColor &hintergrund,
                          const QColor &stift)
{
    std::vector<int> balken;
    const GraphWerte g = graphRechnen(h, bild.size(), &balken);
    QPainter p(&bild);
    balkenMalen(p, bild.size(), bild.rect(), balken, hintergrund, stift);
    return g;
}

std::array<LabelPlatz, kLanzAnzahl> expertLayout(QSize client,
                                                 const std::array<QSize, kLanzAnzahl> &gr,
                                                 const std::array<bool, kLanzAnzahl> &anzeige,
                                                 int fs)
{
    const int w0 = client.width();
    const int h0 = client.height();
    const int mv = h0 / 100;
    const int mh = w0 / 100;
    const int gap = w0 / 25;
    std::array<LabelPlatz, kLanzAnzahl> p;
    for (int i = 0; i < kLanzAnzahl; ++i)
        p[size_t(i)].rect.setSize(gr[size_t(i)]);
    auto r = [&p](Lanz l) -> QRect & { return p[size_t(l)].rect; };
    auto passt = [&p](Lanz l) -> bool & { return p[size_t(l)].passt; };

    const int top = mv + 3;
    for (Lanz l : {Lanzwip, Lanzlip, Lanzrip, Lanzpip, Lanzcur})
        r(l).moveTop(top);
    r(Lanzcur).moveLeft(w0 - mh - r(Lanzcur).width());
    const int curLeft = r(Lanzcur).left();

    int x = mh + 3;
    for (Lanz l : {Lanzlip, Lanzrip, Lanzwip}) {
        if (!anzeige[size_t(l)])
            continue;
        r(l).moveLeft(x);
        x = x + r(l).width() + gap;
        if (x + 2 * fs > curLeft)
            passt(l) = false;
    }
    if (anzeige[Lanzpip]) {
        r(Lanzpip).moveLeft(x);
        if (x + r(Lanzpip).width() + 2 * fs > curLeft)
            passt(Lanzpip) = false;
    }

    for (Lanz l : {Lanzmax, Lanzdur, Lanzmin})
        r(l).moveLeft(mh + 3);
    r(Lanzmax).moveTop(r(Lanzwip).top() + r(Lanzwip).height());
    r(Lanzmin).moveTop(h0 - r(Lanzmin).height() - mv);
    r(Lanzdur).moveTop(r(Lanzmax).top() + (r(Lanzmin).top() - r(Lanzmax).top()) / 2);

    const int b = r(Lanzmax).top() + r(Lanzmax).height();
    if (b > r(Lanzdur).top())
        passt(Lanzdur) = false;
    if (b > r(Lanzmin).top())
        passt(Lanzmin) = false;
    if (h0 - mv - r(Lanzmax).height() < r(Lanzmax).top())
        passt(Lanzmax) = false;
    const std::array<std::pair<Lanz, int>, 5> schlupf = {
        {{Lanzlip, 0}, {Lanzrip, 1}, {Lanzwip, 2}, {Lanzpip, 3}, {Lanzcur, 5}}};
    for (auto [l, s] : schlupf)
        if (h0 - 2 * mv - r(l).height() + s < r(l).top())
            passt(l) = false;
    return p;
}

void AnzNeuExp(ExpertAnsicht &a, core::Monitor &m, const AnzeigeTexte &texte, QSize client)
{
    auto &l = a.labels;
    l[Lanzlip].text = m.ipadressev4;
    l[Lanzrip].text = m.routeriplanv4;
    l[Lanzwip].text = m.routerwanip;
    for (Lanz i : {Lanzlip, Lanzrip, Lanzwip, Lanzcur, Lanzmax, Lanzdur, Lanzmin})
        l[i].hint = texte.hints[i];
    const core::PingZielAnzeige ziel = m.pingZielAnzeige();
    if (ziel.vorgabe) {
        l[Lanzpip].text = QStringLiteral("0.0.0.0");
        l[Lanzpip].hint = texte.hints[Lanzpip];
    } else {
        l[Lanzpip].text = ziel.ip;
        l[Lanzpip].hint = ziel.ipws == ziel.ip ? QStringLiteral(" %1 (%2)").arg(ziel.ip, ziel.ws)
                                               : QStringLiteral(" %1 (%2)").arg(ziel.ws, ziel.ip);
    }

    std::array<QSize, kLanzAnzahl> groessen;
    for (int i = 0; i < kLanzAnzahl; ++i) {
        setzen(l[size_t(i)], m.cfg.expert_font_size);
        groessen[size_t(i)] = l[size_t(i)].textGroesse;
    }
    const auto plaetze = expertLayout(client, groessen, m.cfg.anzeige_b, m.cfg.expert_font_size);
    for (int i = 0; i < kLanzAnzahl; ++i) {
        l[size_t(i)].rect = plaetze[size_t(i)].rect;
        l[size_t(i)].sichtbar = m.cfg.anzeige_b[size_t(i)] && plaetze[size_t(i)].passt;
    }
}

void expertAktualisieren(ExpertAnsicht &a, core::Monitor &m, const AnzeigeTexte &texte,
                         QSize client)
{
    a.groesse = client;
    const settings::Settings &c = m.cfg;
    a.hintergrund = farbe(c.farbe_hintergrund);
    a.stift = farbe(c.farbe_stift);
    for (int i = 0; i < kLanzAnzahl; ++i)
        a.labelFarben[size_t(i)] = farbe(c.farbe_label[size_t(i)]);
    a.schriftPunkte = c.expert_font_size;
    const GraphWerte g = graphRechnen(m.pingwertea, client, &a.balken);
    if (g.ergebnis == GraphErgebnis::Gezeichnet) {
        a.labels[Lanzmax].text = QString::number(g.max);
        a.labels[Lanzmin].text = QString::number(g.min);
        a.labels[Lanzdur].text = QString::number(g.avg);
        a.labels[Lanzcur].text = g.cur >= 1 ? QString::number(g.cur) : QStringLiteral("--");
    }
    // Equal times leave the labels where they were; labels never placed yet are
    // placed all the same, or they would have nowhere to stand.
    if (g.ergebnis != GraphErgebnis::Flach || a.labels[Lanzmax].rect.isNull())
        AnzNeuExp(a, m, texte, client);
}

void expertMalen(QPainter &p, const QRegion &bereich, const ExpertAnsicht &a)
{
    for (const QRect &r : bereich)
        balkenMalen(p, a.groesse, r, a.balken, a.hintergrund, a.stift);
    p.save();
    p.setClipRegion(bereich);
    labelsZeichnen(p, a);
    p.restore();
}

namespace {

/** Where a label's pixels may lie: its place with room for glyphs that reach
 *  beyond their advance and for the edge smoothing. */
QRect labelFlaeche(const ExpertLabel &l)
{
    const int rand = l.rect.height() / 2 + 1;
    return l.rect.adjusted(-rand, -rand, rand, rand);
}

} // namespace

ExpertUebergang expertUebergang(const ExpertAnsicht &vorher, const ExpertAnsicht &nachher)
{
    const QRect client(QPoint(0, 0), nachher.groesse);
    const ExpertUebergang alles{0, QRegion(client)};
    if (!vorher.groesse.isValid() || vorher.groesse != nachher.groesse || vorher.hintergrund != nachher.hintergrund
        || vorher.stift != nachher.stift || vorher.labelFarben != nachher.labelFarben
        || vorher.schriftPunkte != nachher.schriftPunkte)
        return alles;

    // Columns whose bar differs from the one the picture holds there after a
    // shift by s; past the old picture's right edge nothing is known.
    const int w = client.width();
    const auto &alt = vorher.balken;
    const auto &neu = nachher.balken;
    auto anders = [&](int x, int s) {
        const size_t quelle = size_t(x + s);
        return size_t(x) >= neu.size() || quelle >= alt.size() || neu[size_t(x)] != alt[quelle];
    };
    auto zaehlen = [&](int s) {
        int n = 0;
        for (int x = 0; x < w; ++x)
            n += anders(x, s) ? 1 : 0;
        return n;
    };
    const int ohne = zaehlen(0);
    const int s = ohne > 0 && zaehlen(1) < ohne ? 1 : 0;

    // Changed columns in full height, a run of neighbours as one rectangle.
    constexpr int kMeisteStreifen = 32;
    ExpertUebergang u{s, QRegion()};
    int streifen = 0;
    for (int x = 0; x < w;) {
        if (!anders(x, s)) {
            ++x;
            continue;
        }
        int ende = x + 1;
        while (ende < w && anders(ende, s))
            ++ende;
        if (++streifen > kMeisteStreifen)
            return alles;
        u.neu += QRect(x, 0, ende - x, client.height());
        x = ende;
    }
    // Labels: where one stood (moved with the picture) and where it stands now,
    // unless nothing about it changed and the picture stays in place.
    for (int i = 0; i < kLanzAnzahl; ++i) {
        const ExpertLabel &a = vorher.labels[size_t(i)];
        const ExpertLabel &b = nachher.labels[size_t(i)];
        const bool gleich = gezeigt(a) == gezeigt(b) && (!gezeigt(a) || (a.text == b.text && a.rect == b.rect));
        if (s == 0 && gleich)
            continue;
        if (gezeigt(a))
            u.neu += labelFlaeche(a).translated(-s, 0);
        if (gezeigt(b))
            u.neu += labelFlaeche(b);
    }
    u.neu &= client;
    return u;
}

namespace {

/** FNV-1a, 64 bit. */
class Fingerabdruck {
public:
    void bytes(const void *daten, size_t n)
    {
        const auto *b = static_cast<const unsigned char *>(daten);
        for (size_t i = 0; i < n; ++i) {
            h_ ^= b[i];
            h_ *= 0x100000001b3ULL;
        }
    }
    template <typename T> void wert(const T &v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&v, sizeof v);
    }
    /** A whole 64-bit word in one step. Every step is invertible, so a change
     *  of a single word always changes the result. */
    void wort(quint64 w)
    {
        h_ = (h_ ^ w) * 0x100000001b3ULL;
        h_ ^= h_ >> 32;
    }
    void text(const QString &t)
    {
        wert(t.size()); // keeps "ab"+"c" apart from "a"+"bc"
        bytes(t.constData(), size_t(t.size()) * sizeof(QChar));
    }
    quint64 ergebnis() const { return h_; }

private:
    quint64 h_ = 0xcbf29ce484222325ULL;
};

} // namespace

quint64 expertStand(core::Monitor &m, const AnzeigeTexte &texte, QSize client)
{
    Fingerabdruck f;
    f.wert(client.width());
    f.wert(client.height());
    // Read every second: one step per history entry.
    for (const core::TPingwa &p : m.pingwertea)
        f.wort(quint64(quint32(p.nr)) << 32 | quint32(p.rtt));
    const settings::Settings &c = m.cfg;
    f.wert(c.farbe_hintergrund);
    f.wert(c.farbe_stift);
    f.wert(c.farbe_label);
    f.wert(c.anzeige_b);
    f.wert(c.expert_font_size);
    f.text(m.ipadressev4);
    f.text(m.routeriplanv4);
    f.text(m.routerwanip);
    const core::PingZielAnzeige ziel = m.pingZielAnzeige();
    f.wert(ziel.vorgabe);
    f.text(ziel.ip);
    f.text(ziel.ws);
    f.text(ziel.ipws);
    for (const QString &h : texte.hints)
        f.text(h);
    return f.ergebnis();
}

void expertBeginnen(ExpertAnsicht &a, const core::Monitor &m, const AnzeigeTexte &texte)
{
    for (int i = 0; i < kLanzAnzahl; ++i)
        a.labels[size_t(i)].sichtbar = m.cfg.anzeige_b[size_t(i)];
    a.labels[Lanzcur].text = texte.wertWorte[0];
    a.labels[Lanzmax].text = texte.wertWorte[1];
    a.labels[Lanzdur].text = texte.wertWorte[2];
    a.labels[Lanzmin].text = texte.wertWorte[3];
}

QSize kleinsteGroesse(bool expert) { return expert ? QSize(100, 40) : QSize(80, 40); }

QSize groessteGroesse(bool expert, int screenBreite)
{
    return expert ? QSize(std::min(screenBreite, 2000), 500) : QSize(300, 150);
}

QPoint positionKorrigieren(bool expert, QPoint lage, QSize g, QSize screen)
{
    const int sw = screen.width();
    const int sh = screen.height();
    int left = lage.x();
    int top = lage.y();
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
