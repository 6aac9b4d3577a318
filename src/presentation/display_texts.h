#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace quovex::presentation {

/** The interface texts the main window shows, in the current language. The
 *  language catalogue fills them; the defaults are its English texts so that a
 *  window works before a language has been applied. */
struct AnzeigeTexte {
    QStringList onlinetext_auswahl = {
        QStringLiteral("\"online\""), QStringLiteral("own text"), QStringLiteral("online time"),
        QStringLiteral("current time"), QStringLiteral("current time with seconds"),
        QStringLiteral("weekday and current time"), QStringLiteral("weekday and date"),
        QStringLiteral("local IP"), QStringLiteral("router WAN-IP"), QStringLiteral("gateway LAN-IP")};
    QStringList offlinetext_auswahl = {
        QStringLiteral("\"offline\""), QStringLiteral("own text"), QStringLiteral("offline time"),
        QStringLiteral("offline time with beep"), QStringLiteral("current time"),
        QStringLiteral("current time with seconds"), QStringLiteral("weekday and current time"),
        QStringLiteral("weekday and date"), QStringLiteral("local IP"), QStringLiteral("Gateway LAN-IP")};
    /** Hints of the expert labels in the order loc, rip, wan, pip, cur, max, dur, min;
     *  the pip entry is the one shown while the default target is pinged. */
    std::array<QString, 8> hints = {
        QStringLiteral("IP of the currently used network connection"),
        QStringLiteral("local IP of the gateway"),
        QStringLiteral("externally visible IP of the gateway"),
        QStringLiteral("Address of the pinged server"),
        QStringLiteral("current data connection to the server"),
        QStringLiteral("slowest data connection to the server"),
        QStringLiteral("average data connection to the server"),
        QStringLiteral("fastest data connection to the server")};
    /** Words the four value labels show until the first values arrive: cur, max, dur, min. */
    std::array<QString, 4> wertWorte = {QStringLiteral("cur"), QStringLiteral("max"),
                                        QStringLiteral("avg"), QStringLiteral("min")};
    QString exitText = QStringLiteral("exit");
};

} // namespace quovex::presentation
