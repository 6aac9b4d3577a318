#include "presentation/options_rules.h"

#include <QLocale>
#include <QTime>
#include <cstdlib>

namespace quovex::presentation {

const std::array<QString, 13> &neustart_zeiten()
{
    static const std::array<QString, 13> zeiten = {
        QStringLiteral("00:00:05"), QStringLiteral("00:00:10"), QStringLiteral("00:00:20"),
        QStringLiteral("00:00:30"), QStringLiteral("00:00:40"), QStringLiteral("00:00:50"),
        QStringLiteral("00:01:00"), QStringLiteral("00:01:30"), QStringLiteral("00:02:00"),
        QStringLiteral("00:05:00"), QStringLiteral("00:10:00"), QStringLiteral("00:20:00"),
        QStringLiteral("00:30:00")};
    return zeiten;
}

namespace {

/** Position (1-based) of the value nearest to `wert`; ties go to the larger value.
 *  `werte` is ascending. */
template <typename Werte>
int naechste(const Werte &werte, long long wert)
{
    int beste = 0;
    for (int i = 1; i < int(werte.size()); ++i) {
        const long long d = std::llabs(werte[size_t(i)] - wert);
        const long long bisher = std::llabs(werte[size_t(beste)] - wert);
        if (d <= bisher)
            beste = i;
    }
    return beste + 1;
}

int sekunden(const QString &hhnnss)
{
    const QTime t = QTime::fromString(hhnnss, QStringLiteral("hh:mm:ss"));
    return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : 0;
}

} // namespace

int pingStufe(int ms)
{
    return naechste(ping_intervall_stufen, ms);
}

QString pingIntervallText(int ms)
{
    return QLocale().toString(ms / 1000.0, 'f', 2) + QStringLiteral(" s");
}

int neustartStufe(const QString &hhnnss)
{
    const auto &z = neustart_zeiten();
    for (int i = 0; i < int(z.size()); ++i)
        if (z[size_t(i)] == hhnnss)
            return i + 1;
    std::array<long long, 13> s{};
    for (size_t i = 0; i < z.size(); ++i)
        s[i] = sekunden(z[i]);
    return naechste(s, sekunden(hhnnss));
}

QString neustartText(const QString &hhnnss)
{
    const int s = sekunden(hhnnss);
    const QString sek = QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
    const int min = s / 60;
    if (min == 0)
        return sek + QStringLiteral(" s");
    return QStringLiteral("%1:%2 min").arg(min, 2, 10, QLatin1Char('0')).arg(sek);
}

std::array<bool, kSeitenAnzahl> sichtbareSeiten(bool expert)
{
    if (expert)
        return {true, true, true, false, true, true, true, true};
    return {true, true, false, true, false, false, false, true};
}

int startSeite(int gespeichert, bool expert)
{
    if (gespeichert < 0 || gespeichert >= kSeitenAnzahl)
        return 0;
    return sichtbareSeiten(expert)[size_t(gespeichert)] ? gespeichert : 0;
}

QPoint optionenLage(QPoint p, QSize b)
{
    int left = p.x(), top = p.y();
    if (left < 0 || left > b.width() - 200)
        left = (b.width() - 400) / 2;
    if (top < 0 || top > b.height() - 200)
        top = (b.height() - 400) / 2;
    return {left, top};
}

namespace zielliste {

int finden(const QStringList &liste, const QString &text)
{
    for (int i = 0; i < liste.size(); ++i)
        if (liste[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void entdoppeln(QStringList &liste)
{
    const int n = int(liste.size());
    for (int i = 0; i < n; ++i) {
        const QString erster = liste.takeFirst();
        if (finden(liste, erster) < 0)
            liste.append(erster);
    }
}

QString eingabe(QStringList &liste, const QString &boxText)
{
    const QString t = boxText.trimmed();
    entdoppeln(liste);
    if (finden(liste, t) < 0)
        liste.append(t);
    return t;
}

QString entfernen(QStringList &liste, const QString &boxText)
{
    const int i = finden(liste, boxText);
    if (i < 0 || liste.size() < 2 || boxText == QLatin1String("default"))
        return boxText;
    liste.removeAt(i);
    return liste.isEmpty() ? boxText : liste.first();
}

} // namespace zielliste

} // namespace quovex::presentation
