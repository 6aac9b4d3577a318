#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace quovex::settings {

/** Colours are kept as the store keeps them: 0x00BBGGRR, red in the lowest byte. */
using Color = uint32_t;

/** The eight expert value labels: local address, gateway, public address, ping
 *  target, current, maximum, average ("dur"), minimum. This one order is that of
 *  their display switches, colours, stored names and hints; reordering it would
 *  swap stored values. */
enum LabelSlot {
    LocalAddressLabel,
    GatewayLabel,
    PublicAddressLabel,
    PingTargetLabel,
    CurrentLabel,
    MaximumLabel,
    AverageLabel,
    MinimumLabel,
    kExpertLabelCount
};

struct LabelNames {
    const char *storedName; ///< the label's part of "Anzeige <x> IP" and "Farbe <x> IP"
    const char *controlName; ///< the label's control name, the key of its texts
};
inline constexpr std::array<LabelNames, kExpertLabelCount> kLabelNames = {{
    {"loc", "Lanzlip"},
    {"rip", "Lanzrip"},
    {"wan", "Lanzwip"},
    {"pip", "Lanzpip"},
    {"cur", "Lanzcur"},
    {"max", "Lanzmax"},
    {"dur", "Lanzdur"},
    {"min", "Lanzmin"},
}};

/** Every stored setting, in the store's load and save order. Defaults that depend
 *  on the screen are filled by the loader. */
struct Settings {
    // Window placement per mode and of the options window.
    int expertWindowLeft = 0, expertWindowTop = 0, expertWindowHeight = 0, expertWindowWidth = 0;
    int normalWindowLeft = 0, normalWindowTop = 0, normalWindowHeight = 0, normalWindowWidth = 0;
    int optionsWindowLeft = 0, optionsWindowTop = 0;

    int pingInterval = 2000; ///< "ping-speed"
    bool pingBeep = false; ///< "ping-beep"
    bool hotkeyEnabled = false; ///< "Hotkey-on"
    QString hotkeyKey = QStringLiteral("F2"); ///< "Hotkey-key"
    QString hotkeyPrefix; ///< "Hotkey-prae"
    QString hotkeySuffix; ///< "Hotkey-post"
    bool autostart = true; ///< "autostart"
    bool restartEnabled = false; ///< "restart"
    bool restartSound = true; ///< "restartsound"
    QString restartDelay = QStringLiteral("00:00:30"); ///< "sekunden bis restart"
    QString language = QStringLiteral("System"); ///< "sprache"
    bool hideTrayIcon = true; ///< "Icon": true = no tray icon
    bool expertMode = false; ///< "Expertenmodus"
    bool windowPinned = false; ///< "Fenster fix" as loaded
    QString onlineText = QStringLiteral("on"); ///< "onlinetext"
    QString offlineText = QStringLiteral("off"); ///< "offlinetext"
    int onlineTextChoice = 0; ///< "onlinetext-Liste"
    int offlineTextChoice = 0; ///< "offlinetext-Liste"

    // Expert labels in the order of Lanz.
    std::array<bool, kExpertLabelCount> labelShown
        = {true, true, true, true, true, true, true, true};
    std::array<Color, kExpertLabelCount> labelColor
        = {0x000080, 0x000080, 0x0000FF, 0x0000FF, 0xFFFFFF, 0x0000FF, 0x008000, 0x008000};
    Color backgroundColor = 0x000000; ///< "Farbe Hintergrund" (expert)
    Color penColor = 0x000080; ///< "Farbe Stift" (expert graph)
    Color onlineBackgroundColor = 0x00FF00; ///< "Farbe online Hintergrund"
    Color onlinePenColor = 0x800000; ///< "Farbe online Stift"
    Color offlineBackgroundColor = 0x0000FF; ///< "Farbe offline Hintergrund"
    Color offlinePenColor = 0x800000; ///< "Farbe offline Stift"
    int expertFontSize = 14; ///< "Expert Font Size"
    int fontSize = 18; ///< "Font Size"
    int inertia = 3; ///< "Trägheit"
    int transparency = 50; ///< "Transparenz"
    // "Style" is the start stamp; the ping list and "ping adress akt" live with the
    // ping target in the monitor.
    bool logging = false; ///< "loggen"
    QString logDir; ///< "LogDir"
    QString logFile; ///< "LogFile"
    int normalOptionsPage = 0; ///< "Register_nor"
    int expertOptionsPage = 0; ///< "Register_exp"
    bool journalEnabled = true; ///< "journal": keep the connection journal
    int journalDays = 400; ///< "journal-days": days the journal keeps its minute rows
    bool notificationsEnabled = true; ///< "notify": desktop notifications of outages
    int notifyAfterSeconds = 10; ///< "notify-after-s": how long an outage lasts before it is told
    /** "metrics-listen": where the Prometheus endpoint listens, "host:port"
     *  (an IPv6 host in brackets); empty: no endpoint. */
    QString metricsListen;
    /** "metrics-textfile-dir": the folder node_exporter's textfile collector
     *  reads, where quovex.prom is kept; empty: no file. */
    QString metricsTextfileDir;
};

} // namespace quovex::settings
