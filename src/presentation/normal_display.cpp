#include "presentation/normal_display.h"

#include "presentation/colors.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QTime>

namespace quovex::presentation {
namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

/** An elapsed time as a time of day: whole days fall away. */
QString durationText(const QDateTime &since, const QDateTime &now)
{
    qint64 ms = since.isValid() ? since.msecsTo(now) : 0;
    ms = ((ms % kDayMs) + kDayMs) % kDayMs;
    return QTime(0, 0).addMSecs(int(ms)).toString(QStringLiteral("HH:mm:ss"));
}

QString weekday(const QDateTime &now)
{
    return QLocale::system().dayName(now.date().dayOfWeek(), QLocale::ShortFormat);
}

/** The system's long time format; Qt adds a time-zone field that a clock on the
 *  desktop does not show. */
QString longTime(const QDateTime &now)
{
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return now.time().toString(format.trimmed());
}

QString clockTime(const QDateTime &now)
{
    return now.time().toString(QStringLiteral("HH:mm"));
}

QString weekdayAndTime(const QDateTime &now)
{
    return weekday(now) + QLatin1Char(' ') + clockTime(now);
}

QString weekdayAndDate(const QDateTime &now)
{
    return weekday(now) + QStringLiteral(", ") + now.date().toString(QStringLiteral("dd.MM."));
}

/** The word between the quotes of a list's entry 0, e.g. online of "online". */
QString stateWord(const QStringList &list)
{
    if (list.isEmpty())
        return {};
    const QString &e = list.front();
    return e.mid(1, e.size() - 2);
}

} // namespace

int toleranceMinutes(int inertia)
{
    return (inertia + 2) / 2;
}

bool showsOnline(const core::Monitor &m, const QDateTime &now)
{
    if (m.connection().isOnline())
        return true;
    if (!(m.connection().wasOnline() && m.connection().isOffline()))
        return false;
    const QDateTime deadline
        = m.connection().offlineSince().addSecs(60LL * toleranceMinutes(m.settings().inertia));
    return now < deadline;
}

std::optional<QString> statusText(const core::Monitor &m, bool online, const QDateTime &now,
                                  const DisplayTexts &texts, bool *beep)
{
    *beep = false;
    if (online) {
        switch (m.settings().onlineTextChoice) {
        case 0:
            return stateWord(texts.onlineTextChoices);
        case 1:
            return m.settings().onlineText;
        case 2:
            return durationText(m.connection().onlineSince(), now);
        case 3:
            return clockTime(now);
        case 4:
            return longTime(now);
        case 5:
            return weekdayAndTime(now);
        case 6:
            return weekdayAndDate(now);
        case 7:
            return m.hostInfo().localAddress();
        case 8:
            return m.discovery().address();
        case 9:
            return m.hostInfo().gatewayAddress();
        default:
            return std::nullopt;
        }
    }
    switch (m.settings().offlineTextChoice) {
    case 0:
        return stateWord(texts.offlineTextChoices);
    case 1:
        return m.settings().offlineText;
    case 3:
        *beep = true;
        [[fallthrough]];
    case 2:
        return durationText(m.connection().offlineSince(), now);
    case 4:
        return clockTime(now);
    case 5:
        return longTime(now);
    case 6:
        return weekdayAndTime(now);
    case 7:
        return weekdayAndDate(now);
    case 8:
        return m.hostInfo().localAddress();
    case 9:
        return m.hostInfo().gatewayAddress();
    default:
        return std::nullopt;
    }
}

QFont displayFont(int pointSize)
{
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSize(pointSize);
    return f;
}

QRect normalLabelRect(QSize client, const QString &text, const QFont &font)
{
    const QFontMetrics fm(font);
    const int w0 = client.width();
    const int h0 = client.height();
    const int m = w0 / 100;
    int width = fm.horizontalAdvance(text);
    const int height = fm.height();
    const int top = (h0 - height) / 2;
    if (w0 - 2 * m < width)
        width = w0 - 2 * m;
    const int left = m + (w0 - width) / 2;
    return QRect(left, top, width, height);
}

bool computeNormalDisplay(NormalDisplay &a, const core::Monitor &m, const QDateTime &now,
                          const DisplayTexts &texts, QSize client, QSize logoSize,
                          const QColor &buttonFace)
{
    if (m.inStartUp()) {
        a.logo = true;
        a.background = buttonFace;
        a.logoVisible = client.width() >= logoSize.width() && client.height() >= logoSize.height();
        a.logoRect
            = QRect((client.width() - logoSize.width()) / 2,
                    (client.height() - logoSize.height()) / 2, logoSize.width(), logoSize.height());
        return false;
    }
    a.logo = false;
    a.logoVisible = false;
    a.online = showsOnline(m, now);
    const settings::Settings &c = m.settings();
    a.background = toQColor(a.online ? c.onlineBackgroundColor : c.offlineBackgroundColor);
    a.pen = toQColor(a.online ? c.onlinePenColor : c.offlinePenColor);
    bool beep = false;
    const QString before = a.text;
    if (auto text = statusText(m, a.online, now, texts, &beep))
        a.text = *text;
    if (a.text != before || client != a.labelClient || c.fontSize != a.labelPointSize
        || a.label.isNull()) {
        a.label = normalLabelRect(client, a.text, displayFont(c.fontSize));
        a.labelClient = client;
        a.labelPointSize = c.fontSize;
    }
    a.labelVisible = true;
    return beep;
}

void drawNormalDisplay(QImage &image, const NormalDisplay &a, const QImage &logoImage,
                       const QFont &font)
{
    image.fill(a.background);
    QPainter p(&image);
    if (a.logo) {
        if (!a.logoVisible)
            return;
        const QRect r = a.logoRect;
        p.drawImage(r, logoImage);
        // Lowered outer and raised inner bevel of the panel.
        const QColor light(255, 255, 255), dark(128, 128, 128);
        auto bevel = [&p](const QRect &k, const QColor &topLeft, const QColor &bottomRight) {
            p.setPen(topLeft);
            p.drawLine(k.topLeft(), k.topRight());
            p.drawLine(k.topLeft(), k.bottomLeft());
            p.setPen(bottomRight);
            p.drawLine(k.bottomLeft(), k.bottomRight());
            p.drawLine(k.topRight(), k.bottomRight());
        };
        bevel(r, dark, light);
        bevel(r.adjusted(1, 1, -1, -1), light, dark);
        return;
    }
    if (!a.labelVisible)
        return;
    p.setFont(font);
    p.setPen(a.pen);
    p.setClipRect(a.label);
    p.drawText(a.label, Qt::AlignCenter | Qt::TextSingleLine, a.text);
}

} // namespace quovex::presentation

// The resources live in a static library; their registration must be pulled in
// by name, and the macro must stand outside any namespace.
static void loadResources()
{
    Q_INIT_RESOURCE(quovex);
}

QImage quovex::presentation::logoImage()
{
    static const bool loaded = (loadResources(), true);
    Q_UNUSED(loaded);
    return QImage(QStringLiteral(":/quovex/logo.png"));
}
