#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace quovex::settings {

/** Colours are kept as the store keeps them: 0x00BBGGRR, red in the lowest byte. */
using Farbe = uint32_t;

/** The eight expert value labels: local address, gateway, public address, ping
 *  target, current, maximum, average ("dur"), minimum. This one order is that of
 *  their display switches, colours, stored names and hints; reordering it would
 *  swap stored values. */
enum Lanz { Lanzlip, Lanzrip, Lanzwip, Lanzpip, Lanzcur, Lanzmax, Lanzdur, Lanzmin, kLanzAnzahl };

struct LabelNamen {
    const char *speicher;      ///< the label's part of "Anzeige <x> IP" and "Farbe <x> IP"
    const char *steuerelement; ///< the label's control name, the key of its texts
};
inline constexpr std::array<LabelNamen, kLanzAnzahl> kLabelNamen = {{
    {"loc", "Lanzlip"}, {"rip", "Lanzrip"}, {"wan", "Lanzwip"}, {"pip", "Lanzpip"},
    {"cur", "Lanzcur"}, {"max", "Lanzmax"}, {"dur", "Lanzdur"}, {"min", "Lanzmin"},
}};

/** Every stored setting, in the store's load and save order. Defaults that depend
 *  on the screen are filled by the loader. */
struct Settings {
    // Window placement per mode and of the options window.
    int window_exp_left = 0, window_exp_top = 0, window_exp_height = 0, window_exp_width = 0;
    int window_nor_left = 0, window_nor_top = 0, window_nor_height = 0, window_nor_width = 0;
    int window_opt_left = 0, window_opt_top = 0;

    int sb_aktualisierungsgeschwindigkeit_ping_i = 2000; ///< "ping-speed"
    bool ping_beep_b = false;                            ///< "ping-beep"
    bool hotkey_on_b = false;                            ///< "Hotkey-on"
    QString hotkey_key_s = QStringLiteral("F2");         ///< "Hotkey-key"
    QString hotkey_prae_s;                               ///< "Hotkey-prae"
    QString hotkey_post_s;                               ///< "Hotkey-post"
    bool autostart_b = true;                             ///< "autostart"
    bool restart_b = false;                              ///< "restart"
    bool restartsound_b = true;                          ///< "restartsound"
    QString sb_neustart_niv_s = QStringLiteral("00:00:30"); ///< "sekunden bis restart"
    QString sprache_s = QStringLiteral("System");        ///< "sprache"
    bool icon_b = true;                                  ///< "Icon": true = no tray icon
    bool expertenmodus_b = false;                        ///< "Expertenmodus"
    bool fenster_fix_b = false;                          ///< "Fenster fix" as loaded
    QString onlinetext_s = QStringLiteral("on");         ///< "onlinetext"
    QString offlinetext_s = QStringLiteral("off");       ///< "offlinetext"
    int onlinetext_liste_i = 0;                          ///< "onlinetext-Liste"
    int offlinetext_liste_i = 0;                         ///< "offlinetext-Liste"

    // Expert labels in the order of Lanz.
    std::array<bool, kLanzAnzahl> anzeige_b = {true, true, true, true, true, true, true, true};
    std::array<Farbe, kLanzAnzahl> farbe_label = {0x000080, 0x000080, 0x0000FF, 0x0000FF,
                                        0xFFFFFF, 0x0000FF, 0x008000, 0x008000};
    Farbe farbe_hintergrund = 0x000000;        ///< "Farbe Hintergrund" (expert)
    Farbe farbe_stift = 0x000080;              ///< "Farbe Stift" (expert graph)
    Farbe farbe_online_hintergrund = 0x00FF00; ///< "Farbe online Hintergrund"
    Farbe farbe_online_stift = 0x800000;       ///< "Farbe online Stift"
    Farbe farbe_offline_hintergrund = 0x0000FF;///< "Farbe offline Hintergrund"
    Farbe farbe_offline_stift = 0x800000;      ///< "Farbe offline Stift"
    int expert_font_size = 14;                 ///< "Expert Font Size"
    int font_size = 18;                        ///< "Font Size"
    int traegheit_i = 3;                       ///< "Trägheit"
    int transparenz_i = 50;                    ///< "Transparenz"
    // "Style" is the start stamp; the ping list and "ping adress akt" live with the
    // ping target in the monitor.
    bool loggen_b = false;                     ///< "loggen"
    QString logdir_s;                          ///< "LogDir"
    QString logfile_s;                         ///< "LogFile"
    int register_nor_i = 0;                    ///< "Register_nor"
    int register_exp_i = 0;                    ///< "Register_exp"
};

} // namespace quovex::settings
