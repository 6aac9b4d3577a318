#include "presentation/normal_display.h"

#include "presentation/colors.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QTime>

namespace quovex::presentation {
namespace {

constexpr qint64 kTagMs = 24LL * 60 * 60 * 1000;

/** An elapsed time as a time of day: whole days fall away. */
QString dauerText(const QDateTime &seit, const QDateTime &now)
{
    qint64 ms = seit.isValid() ? seit.msecsTo(now) : 0;
    ms = ((ms % kTagMs) + kTagMs) % kTagMs;
    return QTime(0, 0).addMSecs(int(ms)).toString(QStringLiteral("HH:mm:ss"));
}

QString wochentag(const QDateTime &now)
{
    return QLocale::system().dayName(now.date().dayOfWeek(), QLocale::ShortFormat);
}

/** The system's long time format; Qt adds a time-zone field that a clock on the
 *  desktop does not show. */
QString langeZeit(const QDateTime &now)
{
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return now.time().toString(format.trimmed());
}

QString uhrzeit(const QDateTime &now) { return now.time().toString(QStringLiteral("HH:mm")); }

QString wochentagUhrzeit(const QDateTime &now) { return wochentag(now) + QLatin1Char(' ') + uhrzeit(now); }

QString wochentagDatum(const QDateTime &now)
{
    return wochentag(now) + QStringLiteral(", ") + now.date().toString(QStringLiteral("dd.MM."));
}

/** The word between the quotes of a list's entry 0, e.g. online of "online". */
QString zustandsWort(const QStringList &liste)
{
    if (liste.isEmpty())
        return {};
    const QString &e = liste.front();
    return e.mid(1, e.size() - 2);
}

} // namespace

int toleranzMinuten(int traegheit_i) { return (traegheit_i + 2) / 2; }

bool onlineDarstellung(const core::Monitor &m, const QDateTime &now)
{
    if (m.pc_ist_online_b)
        return true;
    if (!(m.pc_war_online_b && m.pc_ist_offline_b))
        return false;
    const QDateTime grenze =
        m.pc_ist_offline_seit_time.addSecs(60LL * toleranzMinuten(m.cfg.traegheit_i));
    return now < grenze;
}

std::optional<QString> statusText(const core::Monitor &m, bool online, const QDateTime &now,
                   const AnzeigeTexte &texte, bool *beep)
{
    *beep = false;
    if (online) {
        switch (m.cfg.onlinetext_liste_i) {
        case 0: return zustandsWort(texte.onlinetext_auswahl);
        case 1: return m.cfg.onlinetext_s;
        case 2: return dauerText(m.pc_ist_online_seit_time, now);
        case 3: return uhrzeit(now);
        case 4: return langeZeit(now);
        case 5: return wochentagUhrzeit(now);
        case 6: return wochentagDatum(now);
        case 7: return m.ipadressev4;
        case 8: return m.routerwanip;
        case 9: return m.routeriplanv4;
        default: return std::nullopt;
        }
    }
    switch (m.cfg.offlinetext_liste_i) {
    case 0: return zustandsWort(texte.offlinetext_auswahl);
    case 1: return m.cfg.offlinetext_s;
    case 3: *beep = true; [[fallthrough]];
    case 2: return dauerText(m.pc_ist_offline_seit_time, now);
    case 4: return uhrzeit(now);
    case 5: return langeZeit(now);
    case 6: return wochentagUhrzeit(now);
    case 7: return wochentagDatum(now);
    case 8: return m.ipadressev4;
    case 9: return m.routeriplanv4;
    default: return std::nullopt;
    }
}

QFont anzeigeFont(int punkte)
{
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSize(punkte);
    return f;
}

QRect anzNeuNor(QSize client, const QString &text, const QFont &font)
{
    const QFontMetrics fm(font);
    const int w0 = client.width();
    const int h0 = client.height();
    const int m = w0 / 100;
    int breite = fm.horizontalAdvance(text);
    const int hoehe = fm.height();
    const int top = (h0 - hoehe) / 2;
    if (w0 - 2 * m < breite)
        breite = w0 - 2 * m;
    const int left = m + (w0 - breite) / 2;
    return QRect(left, top, breite, hoehe);
}

bool normalmodusBerechnen(NormalAnsicht &a, const core::Monitor &m, const QDateTime &now,
                          const AnzeigeTexte &texte, QSize client, QSize logoGroesse,
                          const QColor &buttonFace)
{
    if (m.startphase_b) {
        a.logo = true;
        a.hintergrund = buttonFace;
        a.logoSichtbar = client.width() >= logoGroesse.width()
                         && client.height() >= logoGroesse.height();
        a.logoRahmen = QRect((client.width() - logoGroesse.width()) / 2,
                             (client.height() - logoGroesse.height()) / 2,
                             logoGroesse.width(), logoGroesse.height());
        return false;
    }
    a.logo = false;
    a.logoSichtbar = false;
    a.online = onlineDarstellung(m, now);
    const settings::Settings &c = m.cfg;
    a.hintergrund = farbe(a.online ? c.farbe_online_hintergrund : c.farbe_offline_hintergrund);
    a.stift = farbe(a.online ? c.farbe_online_stift : c.farbe_offline_stift);
    bool beep = false;
    const QString vorher = a.text;
    if (auto text = statusText(m, a.online, now, texte, &beep))
        a.text = *text;
    if (a.text != vorher || client != a.labelClient || c.font_size != a.labelPunkte
        || a.label.isNull()) {
        a.label = anzNeuNor(client, a.text, anzeigeFont(c.font_size));
        a.labelClient = client;
        a.labelPunkte = c.font_size;
    }
    a.labelSichtbar = true;
    return beep;
}

void normalZeichnen(QImage &bild, const NormalAnsicht &a, const QImage &logoBild, const QFont &font)
{
    bild.fill(a.hintergrund);
    QPainter p(&bild);
    if (a.logo) {
        if (!a.logoSichtbar)
            return;
        const QRect r = a.logoRahmen;
        p.drawImage(r, logoBild);
        // Lowered outer and raised inner bevel of the panel.
        const QColor hell(255, 255, 255), dunkel(128, 128, 128);
        auto rahmen = [&p](const QRect &k, const QColor &obenLinks, const QColor &untenRechts) {
            p.setPen(obenLinks);
            p.drawLine(k.topLeft(), k.topRight());
            p.drawLine(k.topLeft(), k.bottomLeft());
            p.setPen(untenRechts);
            p.drawLine(k.bottomLeft(), k.bottomRight());
            p.drawLine(k.topRight(), k.bottomRight());
        };
        rahmen(r, dunkel, hell);
        rahmen(r.adjusted(1, 1, -1, -1), hell, dunkel);
        return;
    }
    if (!a.labelSichtbar)
        return;
    p.setFont(font);
    p.setPen(a.stift);
    p.setClipRect(a.label);
    p.drawText(a.label, Qt::AlignCenter | Qt::TextSingleLine, a.text);
}

} // namespace quovex::presentation

// The resources live in a static library; their registration must be pulled in
// by name, and the macro must stand outside any namespace.
static void ressourcenLaden() { Q_INIT_RESOURCE(quovex); }

QImage quovex::presentation::logoBild()
{
    static const bool geladen = (ressourcenLaden(), true);
    Q_UNUSED(geladen);
    return QImage(QStringLiteral(":/quovex/logo.png"));
}
