#include "presentation/options_rules.h"

#include "metrics/listen_address.h"
#include "settings/settings_store.h"

#include <QHostAddress>
#include <QLocale>
#include <QTime>
#include <cstdlib>

namespace quovex::presentation {

const std::array<QString, 13> &restartDelays()
{
    static const std::array<QString, 13> delays
        = {QStringLiteral("00:00:05"), QStringLiteral("00:00:10"), QStringLiteral("00:00:20"),
           QStringLiteral("00:00:30"), QStringLiteral("00:00:40"), QStringLiteral("00:00:50"),
           QStringLiteral("00:01:00"), QStringLiteral("00:01:30"), QStringLiteral("00:02:00"),
           QStringLiteral("00:05:00"), QStringLiteral("00:10:00"), QStringLiteral("00:20:00"),
           QStringLiteral("00:30:00")};
    return delays;
}

namespace {

/** Position (1-based) of the value nearest to `wert`; ties go to the larger value.
 *  `werte` is ascending. */
template <typename Values>
int nearestPosition(const Values &values, long long value)
{
    int best = 0;
    for (int i = 1; i < int(values.size()); ++i) {
        const long long d = std::llabs(values[size_t(i)] - value);
        const long long bestDistance = std::llabs(values[size_t(best)] - value);
        if (d <= bestDistance)
            best = i;
    }
    return best + 1;
}

int toSeconds(const QString &hhnnss)
{
    const QTime t = QTime::fromString(hhnnss, QStringLiteral("hh:mm:ss"));
    return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : 0;
}

} // namespace

int pingStep(int ms)
{
    return nearestPosition(kPingIntervalSteps, ms);
}

QString pingIntervalText(int ms)
{
    return QLocale().toString(ms / 1000.0, 'f', 2) + QStringLiteral(" s");
}

int restartStep(const QString &hhnnss)
{
    const auto &z = restartDelays();
    for (int i = 0; i < int(z.size()); ++i)
        if (z[size_t(i)] == hhnnss)
            return i + 1;
    std::array<long long, 13> s{};
    for (size_t i = 0; i < z.size(); ++i)
        s[i] = toSeconds(z[i]);
    return nearestPosition(s, toSeconds(hhnnss));
}

QString restartDelayText(const QString &hhnnss)
{
    const int s = toSeconds(hhnnss);
    const QString secondsText = QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
    const int min = s / 60;
    if (min == 0)
        return secondsText + QStringLiteral(" s");
    return QStringLiteral("%1:%2 min").arg(min, 2, 10, QLatin1Char('0')).arg(secondsText);
}

static_assert(kPageCount == settings::kMaxOptionsPage + 1,
              "a stored page number must reach every page");

std::array<bool, kPageCount> visiblePages(bool expert)
{
    // The history and monitoring pages (the last two) belong to both modes.
    if (expert)
        return {true, true, true, false, true, true, true, true, true, true};
    return {true, true, false, true, false, false, false, true, true, true};
}

int startPage(int stored, bool expert)
{
    if (stored < 0 || stored >= kPageCount)
        return 0;
    return visiblePages(expert)[size_t(stored)] ? stored : 0;
}

QPoint optionsWindowPosition(QPoint p, QSize b)
{
    int left = p.x(), top = p.y();
    if (left < 0 || left > b.width() - 200)
        left = (b.width() - 400) / 2;
    if (top < 0 || top > b.height() - 200)
        top = (b.height() - 400) / 2;
    return {left, top};
}

namespace targetlist {

int indexOf(const QStringList &list, const QString &text)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void removeDuplicates(QStringList &list)
{
    const int n = int(list.size());
    for (int i = 0; i < n; ++i) {
        const QString first = list.takeFirst();
        if (indexOf(list, first) < 0)
            list.append(first);
    }
}

QString acceptInput(QStringList &list, const QString &boxText)
{
    const QString t = boxText.trimmed();
    removeDuplicates(list);
    if (indexOf(list, t) < 0)
        list.append(t);
    return t;
}

QString removeEntry(QStringList &list, const QString &boxText)
{
    const int i = indexOf(list, boxText);
    if (i < 0 || list.size() < 2 || boxText == QLatin1String("default"))
        return boxText;
    list.removeAt(i);
    return list.isEmpty() ? boxText : list.first();
}

} // namespace targetlist

namespace metricslisten {

std::optional<QString> compose(const QString &host, int port)
{
    QString h = host.trimmed();
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    if (h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        h = QStringLiteral("localhost");
    } else {
        QHostAddress address;
        if (!address.setAddress(h))
            return std::nullopt;
        if (address.protocol() == QAbstractSocket::IPv6Protocol)
            h = QLatin1Char('[') + address.toString() + QLatin1Char(']');
        // Qt also takes "127.1" or "1" for IPv4 addresses; a user who typed
        // those most likely meant something else.
        else if (h.count(QLatin1Char('.')) != 3)
            return std::nullopt;
        else
            h = address.toString();
    }
    // The endpoint's own rules decide the rest (port range, no IPv6 zone).
    const QString listen = h + QLatin1Char(':') + QString::number(port);
    if (!metrics::parseListenAddress(listen))
        return std::nullopt;
    return listen;
}

std::optional<HostAndPort> split(const QString &listen)
{
    const qsizetype colon = listen.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    QString host = listen.left(colon);
    bool ok = false;
    const int port = listen.mid(colon + 1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(QLatin1Char(':')))
        return std::nullopt; // an IPv6 host without brackets
    return HostAndPort{host, port};
}

bool isLoopback(const QString &host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
           || QHostAddress(host).isLoopback();
}

QString metricsUrl(const QString &listen)
{
    return QStringLiteral("http://%1/metrics").arg(listen);
}

} // namespace metricslisten

} // namespace quovex::presentation
