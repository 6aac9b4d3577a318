#include "presentation/language.h"

#include "diagnostics/trace.h"

#include <QLocale>
#include <QtGlobal>
#include <iterator>

namespace quovex::presentation {

namespace {

/** One catalogue entry. `keys` lists every key (space-separated) under which the
 *  text is asked for; a null German, French or Spanish text means that language
 *  shows the English one. */
struct Entry {
    const char *keys;
    const char *en;
    const char *de;
    const char *fr = nullptr;
    const char *es = nullptr;
};

// The order is fixed; the choice lists are built from the "…_auswahl.N" entries.
const Entry kCatalogue[] = {
    // Context menu and the expert switch: the only entries with French or Spanish.
    {"MOptionen.text", "options", "Optionen", "parametres", "Optionen"},
    {"Mfixieren.text", "immovable", "fixieren", "fixer"},
    {"Mloggen.text", "write protocol", "protokollieren", "prendre note de"},
    {"Mpausieren.text", "take a break", "pausieren", "prendre une pause"},
    {"MExit.text", "exit", "Beenden", "terminer"},
    {"cb_exp_ans.text", "expert mode", "Expertenmodus", "mode experts"},
    {"cb_exp_ans.hint", " You should know exactly what you are doing!!! ",
     " Du solltest genau wissen, was du tust!!! ",
     " Vous devez savoir exactement ce que vous faites! "},

    // Main window.
    {"Lanzlip.hint", "IP of the currently used network connection",
     "IP der genutzten Netzwerkverbindung"},
    {"Lanzrip.hint", "local IP of the gateway", "LAN-IP Router/Gateway"},
    {"Lanzwip.hint", "externally visible IP of the gateway", "WAN-IP PC/Gateway"},
    {"Lanzpip.hint", "Address of the pinged server", "Adresse des angepingten Servers"},
    {"Lanzmax.text", "max", "max"},
    {"Lanzmax.hint", "slowest data connection to the server",
     "langsamste Datenverbindung zum Server"},
    {"Lanzmin.text", "min", "min"},
    {"Lanzmin.hint", "fastest data connection to the server",
     "schnellste Datenverbindung zum Server"},
    {"Lanzdur.text", "avg", "avg"},
    {"Lanzdur.hint", "average data connection to the server",
     "durchschnittliche Datenverbindung zum Server"},
    {"Lanzcur.text", "cur", "cur"},
    {"Lanzcur.hint", "current data connection to the server",
     "aktuelle Datenverbindung zum Server"},

    // Normal-mode display choices.
    {"onlinetext_auswahl.0", "\"online\"", "\"online\""},
    {"onlinetext_auswahl.1", "own text", "eigener Text"},
    {"onlinetext_auswahl.2", "online time", "Onlinezeit"},
    {"onlinetext_auswahl.3", "current time", "aktuelle Zeit"},
    {"onlinetext_auswahl.4", "current time with seconds", "aktuelle Zeit mit Sekunden"},
    {"onlinetext_auswahl.5", "weekday and current time", "Wochentag und aktuelle Zeit"},
    {"onlinetext_auswahl.6", "weekday and date", "Wochentag und Datum"},
    {"onlinetext_auswahl.7", "local IP", "lokale IP"},
    {"onlinetext_auswahl.8", "router WAN-IP", "Router WAN-IP"},
    {"onlinetext_auswahl.9", "gateway LAN-IP", "Gateway LAN-IP"},
    {"offlinetext_auswahl.0", "\"offline\"", "\"offline\""},
    {"offlinetext_auswahl.1", "own text", "eigener Text"},
    {"offlinetext_auswahl.2", "offline time", "Offlinezeit"},
    {"offlinetext_auswahl.3", "offline time with beep", "Offlinezeit mit Signal"},
    {"offlinetext_auswahl.4", "current time", "aktuelle Zeit"},
    {"offlinetext_auswahl.5", "current time with seconds", "aktuelle Zeit mit Sekunden"},
    {"offlinetext_auswahl.6", "weekday and current time", "Wochentag und aktuelle Zeit"},
    {"offlinetext_auswahl.7", "weekday and date", "Wochentag und Datum"},
    {"offlinetext_auswahl.8", "local IP", "lokale IP"},
    {"offlinetext_auswahl.9", "Gateway LAN-IP", "Gateway LAN-IP"},

    // Options window, general page.
    {"ts_all.text", "basics ", "Allgemein "},
    {"gb_allgemein.text", "", ""},
    {"l_computername.text", "computername:  ", "Computername:  "},
    {"l_computername.hint e_computername.hint", "display the computername",
     "Anzeige des Computernamens"},
    {"l_user.text", "current user: ", "aktueller Benutzer: "},
    {"l_user.hint e_user.hint", "display the current user name",
     "Anzeige des aktuellen Benutzernamens"},
    {"l_admin.text", "rights:", "Rechte:"},
    {"l_admin.hint e_admin.hint", "rights of current users", "Rechte des aktuellen Benutzers"},
    {"e_admin.admin", "admin rights", "Adminrechte"},
    {"e_admin.keinadmin", "no admin rights", "keine Adminrechte"},
    {"l_winvers.text", "System version: ", "Systemversion: "},
    {"l_winvers.hint e_winvers.hint", "Version number of the current operating system",
     "Versionsnummer des aktuellen Betriebssystems"},

    // Address page.
    {"ts_ip.text", "ip-adress ", "IP-Adressen "},
    {"gb_ipv4.text", "   IPv4   ", "   IPv4   "},
    {"gb_ipv6.text", "   IPv6   ", "   IPv6   "},
    {"l_ipadressev4.text l_ipadressev6.text", "local: ", "lokale: "},
    {"l_ipadressev4.hint e_ipadressev4.hint", "IPv4 of the local network or PC",
     "IPv4-Adresse des lokalen Netzwerkes oder Computers"},
    {"l_ipadressev6.hint e_ipadressev6.hint", "IPv6 of the local network or PC",
     "IPv6-Adresse des lokalen Netzwerkes oder Computers"},
    {"l_routeriplanv4.text l_routeriplanv6.text", "LAN - gateway: ", "LAN - Gateway: "},
    {"l_routeriplanv4.hint e_routeriplanv4.hint", "IPv4 - visible from the local area network",
     "Im lokalen Netzwerk sichtbare IPv4-Adresse."},
    {"l_routeriplanv6.hint e_routeriplanv6.hint", "IPv6 - visible from the local area network",
     "Im lokalen Netzwerk sichtbare IPv6-Adresse."},
    {"l_routerwanipv4.text l_routerwanipv6.text", "WAN - router: ", "WAN - Router:  "},
    {"l_routerwanipv4.hint e_routerwanipv4.hint", "IPv4 - visible from the internet",
     "Vom Internet aus sichtbare IPv4-Adresse."},
    {"l_routerwanipv6.hint e_routerwanipv6.hint", "IPv6 - visible from the internet",
     "Vom Internet aus sichtbare IPv6-Adresse."},

    // Ping page and the ping-target test.
    {"ts_pin.text", "ping ", "Ping "},
    {"gb_aktualisierung.text", "refresh: ", "Aktualisierung: "},
    {"l_aktualisierungsgeschwindigkeit_ping.text", "ping refresh rate: ", "Ping senden, alle: "},
    {"i_aktualisierungsgeschwindigkeit.text", "High CPU - usage !!!",
     "stärkere Belastung der CPU!!!"},
    {"cb_mitstandardton.text", "with the desktop's standard sound",
     "mit dem Standardton des Desktops"},
    {"cb_mitstandardton.hint", "beep by successful Ping", "Beep bei erfolgreichem Ping"},
    {"gb_ziel.text", "selected web address: ", "selbstbestimmte Webadresse: "},
    {"co_pingadr.hint", "e.g.: www.example.com or 127.0.0.1", "z.B.: www.example.com or 127.0.0.1"},
    {"btn_pingip_test.text", "use", "nutzen"},
    {"l_e_status.text", "status: ", "Status: "},
    {"l_e_status.hint", "The address to the ping is sent.",
     "An diese Adresse wird zur Zeit der Ping gesendet."},
    {"e_status.online", "currently online", "aktuell online"},
    {"e_status.offline", "currently offline", "aktuell offline"},
    {"e_status.getestet", " is tested...", " wird getestet..."},

    // Normal-view page.
    {"ts_anz_nor.text", "show", "Ansicht"},
    {"gb_Anzeigesm.text", "options generally: ", "Optionen allgemein: "},
    {"gb_Anzeigesmon.text", "options for online status: ", "Optionen für den Online-Status: "},
    {"gb_Anzeigesmoff.text", "options for offline status: ", "Optionen für den Offline-Status: "},
    {"btn_nor_on_stiftfarbe.text btn_nor_off_stiftfarbe.text", "pen", "Schrift"},
    {"btn_nor_on_stiftfarbe.hint", "fontcolor by online", "Farbe für die Schrift online"},
    {"btn_nor_off_stiftfarbe.hint", "fontcolor by offline", "Farbe für die Schrift offline"},
    {"btn_nor_on_hgfarbe.text btn_nor_off_hgfarbe.text", "canvas", "Fläche"},
    {"btn_nor_on_hgfarbe.hint", "backroundcolor by online", "Farbe für den Hintergrund online"},
    {"btn_nor_off_hgfarbe.hint", "backroundcolor by offline", "Farbe für den Hintergrund offline"},
    {"l_nor_fontg.text", "font size: ", "Schriftgröße: "},
    {"l_nor_fontg.hint sb_nor_fontg.hint", "change the font size",
     "Ändere hier die Schriftgröße. "},
    {"l_nor_tol.text", "inertia of the message: ", "Anzeigeträgheit: "},
    {"l_nor_tol.hint sb_nor_tol.hint",
     "Here you can select between a fast and \r\na reliable indicator of delayed Offline",
     "Wähle hier zwischen einer schnellen und einer\r\nsicheren verzögerten Anzeige von Offline."},
    {"co_onlinetext.hint", "show for state online", "Anzeige bei online"},
    {"e_onlinetext.hint", "indicator for state online", "eigener Text bei online"},
    {"co_offlinetext.hint", "show for state offline", "Anzeige bei offline"},
    {"e_offlinetext.hint", "indicator for state offline", "eigener Text bei offline"},

    // Expert-view page.
    {"ts_anz_exp.text", "show", "Ansicht"},
    {"gb_Anzeigeem.text",
     "options for the expanded view: ", "Optionen für die erweiterte Ansicht: "},
    {"btn_exp_stiftfarbe.text", "pen", "Stift"},
    {"btn_exp_stiftfarbe.hint", "change the pencolor", "Ändere hier die Stiftfarbe."},
    {"btn_exp_hgfarbe.text", "canvas", "Fläche"},
    {"btn_exp_hgfarbe.hint", "change the canvascolor",
     "Ändere hier die Farbe für den Hintergrund."},
    {"l_exp_font.text", "font size: ", "Schriftgröße: "},
    {"l_exp_font.hint sb_exp_font.hint", "change the font size", "Ändere hier die Schriftgröße."},
    {"l_transparent.text", "transparency: ", "Transparenz: "},
    {"l_transparent.hint sb_exp_transparent.hint", "change the transparenc",
     "Ändere hier die Transparenz."},
    {"cb_anz_lip.text", "show local-IP", "Local-IP anzeigen"},
    {"cb_anz_lip.hint btn_anz_lip_farbe.hint",
     "Internet Protocol adress in the local area network (LAN)",
     "Internetprotokoll-Adresse im internen Netzwerk (LAN / local area network)"},
    // The gateway switch has no texts of its own in the original catalogue; these
    // follow the pattern of its neighbours.
    {"cb_anz_rip.text", "show gateway LAN-IP", "Gateway LAN-IP anzeigen"},
    {"cb_anz_rip.hint btn_anz_rip_farbe.hint",
     "Internet Protocol adress of the gateway in the local area network (LAN)",
     "Internetprotokoll-Adresse des Gateways im internen Netzwerk (LAN)"},
    {"cb_anz_wip.text", "show public IP", "öffentliche IP anzeigen"},
    {"cb_anz_wip.hint btn_anz_wip_farbe.hint",
     "Internet Protocol adress in the Wide area network (WAN)",
     "Internetprotokoll-Adresse im Internet (WAN / wide area network)"},
    {"cb_anz_pip.text", "show Ping address", "Pingadresse anzeigen"},
    {"cb_anz_pip.hint btn_anz_pip_farbe.hint", "Internet Protocol address is sent to a ping.",
     "Internetprotokoll-Adresse an die ein Ping gesendet wird."},
    {"cb_anz_cur.text", "show current RTT", "aktuelle RTT anzeigen"},
    {"cb_anz_cur.hint btn_anz_cur_farbe.hint", "RTT (Round Trip Time) current",
     "ein Ping(Echo-Request) liefert die RTT (Round Trip Time) zurück"},
    {"cb_anz_max.text", "show maximum RTT", "maximale RTT anzeigen"},
    {"cb_anz_max.hint btn_anz_max_farbe.hint", "RTT (Round Trip Time) maximum",
     "maximale RTT (Round Trip Time) anzeigen"},
    {"cb_anz_dur.text", "show average RTT", "durchschnitt von RTT anz."},
    {"cb_anz_dur.hint btn_anz_dur_farbe.hint", "RTT (Round Trip Time) average",
     "durchschnittliche RTT (Round Trip Time) anzeigen"},
    {"cb_anz_min.text", "show minimal RTT", "minimale RTT anzeigen"},
    {"cb_anz_min.hint btn_anz_min_farbe.hint", "RTT (Round Trip Time) minimal",
     "minimale RTT (Round Trip Time) anzeigen"},
    {"btn_anz_lip_farbe.text btn_anz_rip_farbe.text btn_anz_wip_farbe.text "
     "btn_anz_pip_farbe.text btn_anz_cur_farbe.text btn_anz_max_farbe.text "
     "btn_anz_dur_farbe.text btn_anz_min_farbe.text",
     "color", "Farbe"},

    // System page and the restart window.
    {"ts_sys.text", "system", "System"},
    {"gb_start.text", "start: ", "Start: "},
    {"cb_autostart.text", "automatically", "automatisch"},
    {"cb_autostart.hint", "Quovex start automatically after login.",
     "Quovex automatisch nach dem Login starten."},
    {"cb_systrayicon.text", "Icon hide", "Icon ausblenden"},
    {"cb_systrayicon.hint", "Hidden programicon in the systray.",
     "Versteckt das Programmicon im Systray."},
    {"gb_sprache.text", "language: ", "Sprache: "},
    {"co_sprache.hint", "Please choose your language.", nullptr},
    {"gb_neustart.text", "restart with loss of internet connection (only expert mode): ",
     "Neustart nach Verlust der Internetverbindung (nur Expertenmodus): "},
    {"cb_neustart_niv.text", "after:", "nach:"},
    {"cb_neustart_niv.hint neustart.caption",
     "Restart after loss of internet connection. \r\nOnly in expert mode effectively!",
     "Neu Starten nach Verlust der Internetverbindung.\r\nNur im Expertenmodus wirksam!"},
    {"cb_neustart_sound.text", "with acoustic signal", "mit akustischem Signal"},
    {"cb_neustart_sound.hint", "acoustic signal at the appearance of the restart message",
     "akustisches Signal beim Erscheinen der Neustart-Meldung "},
    {"B2.text", "cancel this restart", "neu Starten diesmal abbrechen"},
    {"B3.text", "stop and restart disable", "neu Starten abbrechen und deaktivieren"},
    {"B4.text", "Hide windows and restart the computer in: ",
     "Fenster ausblenden und Computer neu starten in: "},
    {"B5.text", "now restart", "jetzt neu Starten"},

    // Keyboard-command page.
    {"ts_tas.text", "hotkey", "Tastaturbefehle"},
    {"gb_hotkey.text", "", ""},
    {"cb_waniphotkey.text", "Wan-IP insert with: ", "Wan-IP einfügen mit:"},
    {"cb_waniphotkey.hint", "WAN-IP with  insert with hotkey system-wide.",
     "WAN-IP systemweit mit Hotkey  einfügen."},
    {"l_waniphotkeyvor.text", "character set before: ", "Text vor WAN-IP: "},
    {"l_waniphotkeyvor.hint", "Letters and spaces are inserted before WAN IP.",
     "Dieser Text wird vor der WAN-IP eingefügt."},
    {"l_waniphotkeynach.text", "character set after: ", "Text nach WAN-IP: "},
    {"l_waniphotkeynach.hint", "Letters and spaces are inserted after WAN IP.",
     "Dieser Text wird nach der WAN-IP eingefügt."},

    // Support page and the log file.
    {"ts_unt.text", "help", "Bonus"},
    {"l_paypal.text",
     "This program has been developed in many hours and is constantly improving.\r\n"
     "With a few euros you would support me. \r\n\r\nThank you very much!",
     "Dieses Programm wurde in vielen Stunden entwickelt und wird ständig verbessert.\r\n"
     "Mit ein paar Euro würdest du mich dabei unterstützen. \r\n\r\nVielen Dank!"},
    {"logdatei.dialogtitel", " Choose a new or an existing file...",
     " Wähle eine neue oder eine vorhandene Datei..."},
    {"logdatei.weiter", " will continue to be used.", " wird weiter genutzt."},

    // History page: the connection journal and the outage notifications.
    {"ts_history.text", "History", "Verlauf"},
    {"gb_journal.text", "connection journal: ", "Verbindungsjournal: "},
    {"cb_journal.text", "record pings and outages", "Pings und Unterbrechungen aufzeichnen"},
    {"cb_journal.hint", "The connection history shows what the journal has recorded.",
     "Der Verbindungsverlauf zeigt, was das Journal aufgezeichnet hat."},
    {"l_journal_days.text", "keep the minutes (days): ", "Minutenwerte behalten (Tage): "},
    {"l_journal_days.hint sp_journal_days.hint",
     "Older minutes are deleted; outages and changes are kept.",
     "Ältere Minutenwerte werden gelöscht; Unterbrechungen und Wechsel bleiben."},
    {"l_journal_file.text", "file: ", "Datei: "},
    {"btn_journal_folder.text", "open folder", "Ordner öffnen"},
    {"btn_journal_folder.hint", "Opens the folder of the journal file.",
     "Öffnet den Ordner der Journaldatei."},
    {"gb_notify.text", "notifications: ", "Benachrichtigungen: "},
    {"cb_notify.text", "tell of outages", "Unterbrechungen melden"},
    {"cb_notify.hint", "A desktop notification when the connection is lost and when it is back.",
     "Eine Desktop-Benachrichtigung, wenn die Verbindung unterbrochen und wieder da ist."},
    {"l_notify_after.text", "after (seconds): ", "nach (Sekunden): "},
    {"l_notify_after.hint sp_notify_after.hint", "Shorter outages are not told.",
     "Kürzere Unterbrechungen werden nicht gemeldet."},
    {"btn_clear_history.text", "Clear history…", "Verlauf löschen…"},
    {"btn_clear_history.hint", "Deletes the minutes, outages and changes of the journal.",
     "Löscht die Minutenwerte, Unterbrechungen und Wechsel des Journals."},
    {"btn_clear_history.question",
     "Delete the whole connection history? An outage still going on is kept.",
     "Den ganzen Verbindungsverlauf löschen? Eine noch andauernde Unterbrechung bleibt."},
    {"l_history_status.clearing", "clearing…", "wird gelöscht…"},
    {"l_history_status.cleared", "The history is cleared.", "Der Verlauf ist gelöscht."},
    {"l_history_status.failed", "The history could not be cleared: %1",
     "Der Verlauf konnte nicht gelöscht werden: %1"},

    // Monitoring page: the metrics exports for Prometheus.
    {"ts_monitoring.text", "Monitoring", "Überwachung"},
    {"gb_metrics_http.text", "Prometheus endpoint: ", "Prometheus-Endpunkt: "},
    {"cb_metrics_http.text", "Serve metrics over HTTP", "Metriken über HTTP bereitstellen"},
    {"cb_metrics_http.hint", "Prometheus reads the figures at /metrics.",
     "Prometheus liest die Werte unter /metrics."},
    {"l_metrics_address.text", "address: ", "Adresse: "},
    {"l_metrics_address.hint e_metrics_address.hint",
     "An IP address of this computer or localhost; 127.0.0.1 lets only this computer in.",
     "Eine IP-Adresse dieses Computers oder localhost; 127.0.0.1 lässt nur diesen Computer zu."},
    {"l_metrics_port.text", "port: ", "Port: "},
    {"l_metrics_warning.text", "Not loopback: anyone on that network can read the figures.",
     "Keine Loopback-Adresse: Jeder im Netzwerk kann die Werte lesen."},
    {"gb_metrics_file.text", "node_exporter: ", "node_exporter: "},
    {"cb_metrics_file.text", "Write a file for node_exporter", "Datei für node_exporter schreiben"},
    {"cb_metrics_file.hint", "quovex.prom in the folder of node_exporter's textfile collector.",
     "quovex.prom im Ordner des Textfile-Collectors von node_exporter."},
    {"l_metrics_dir.text", "folder: ", "Ordner: "},
    {"btn_metrics_dir.text", "Choose…", "Wählen…"},
    {"btn_metrics_dir.dialogtitle", "Folder of node_exporter's textfile collector",
     "Ordner des Textfile-Collectors von node_exporter"},
    {"l_metrics_status.http", "Metrics at %1", "Metriken unter %1"},
    {"l_metrics_status.file", "Metrics file: %1", "Metrikdatei: %1"},
    {"l_metrics_status.failed", "An export could not start: %1",
     "Ein Export konnte nicht starten: %1"},
    {"l_metrics_status.bad_address",
     "“%1” is neither an IP address nor localhost; nothing was changed.",
     "„%1“ ist weder eine IP-Adresse noch localhost; nichts wurde geändert."},

    // Desktop notifications of outages; "%1" is a duration made of the unit texts.
    {"notification.lost_internet", "Internet connection lost", "Internetverbindung unterbrochen"},
    {"notification.lost_internet_body", "Your router still answers.",
     "Dein Router antwortet noch."},
    {"notification.lost_local", "Local network lost", "Lokales Netzwerk unterbrochen"},
    {"notification.lost_local_body", "Your router does not answer.",
     "Dein Router antwortet nicht."},
    {"notification.lost_unknown", "Connection lost", "Verbindung unterbrochen"},
    {"notification.lost_unknown_body", "The ping address does not answer.",
     "Die Pingadresse antwortet nicht."},
    {"notification.back", "Connection back", "Verbindung wieder da"},
    {"notification.back_body", "The outage lasted %1.", "Die Unterbrechung dauerte %1."},
    {"notification.hours", "%1 h", "%1 Std."},
    {"notification.minutes", "%1 min", "%1 Min."},
    {"notification.seconds", "%1 s", "%1 s"},

    // Connection history window and its menu item; durations use the units above.
    {"MHistory.text", "connection history", "Verbindungsverlauf"},
    {"Quovex_history.caption", "Connection history", "Verbindungsverlauf"},
    {"l_range.text", "range: ", "Zeitraum: "},
    {"co_range.hour", "last hour", "letzte Stunde"},
    {"co_range.day", "last 24 hours", "letzte 24 Stunden"},
    {"co_range.week", "last 7 days", "letzte 7 Tage"},
    {"co_range.month", "last 30 days", "letzte 30 Tage"},
    {"co_range.all", "all", "alles"},
    {"btn_copy_summary.text", "Copy summary", "Zusammenfassung kopieren"},
    {"btn_export_csv.text", "Export CSV…", "CSV exportieren…"},
    {"btn_export_csv.dialogtitle", "Export the connection history",
     "Verbindungsverlauf exportieren"},
    {"btn_export_csv.failed", "%1 could not be written.", "%1 konnte nicht geschrieben werden."},
    {"l_no_history.text",
     "There is no history yet: the connection journal is switched off or has recorded nothing.",
     "Noch kein Verlauf: Das Verbindungsjournal ist ausgeschaltet oder hat noch nichts "
     "aufgezeichnet."},
    {"l_no_history.unreadable", "The connection journal cannot be read: %1",
     "Das Verbindungsjournal kann nicht gelesen werden: %1"},
    {"l_summary.loading", "loading…", "wird geladen…"},
    {"l_summary.availability", "availability: %1", "Verfügbarkeit: %1"},
    {"l_summary.outages", "outages: %1", "Unterbrechungen: %1"},
    {"l_summary.downtime", "downtime: %1 (longest %2)", "Ausfallzeit: %1 (längste %2)"},
    {"l_summary.loss", "loss: %1", "Verlust: %1"},
    {"l_summary.rtt", "median RTT: %1", "Median-RTT: %1"},
    {"l_summary.jitter", "jitter: %1", "Jitter: %1"},
    {"l_summary.nodata", "no data", "keine Daten"},
    {"l_summary.heading", "Connection history from %1 to %2", "Verbindungsverlauf vom %1 bis %2"},
    {"tv_outages.start", "start", "Beginn"},
    {"tv_outages.end", "end", "Ende"},
    {"tv_outages.duration", "duration", "Dauer"},
    {"tv_outages.scope", "scope", "Bereich"},
    {"tv_outages.lasting", "(lasting)", "(dauert an)"},
    {"tv_outages.internet", "internet", "Internet"},
    {"tv_outages.local", "local network", "lokales Netzwerk"},
    {"tv_outages.unknown", "unknown", "unbekannt"},
    {"history_chart.rtt", "RTT min–max", "RTT min–max"},
    {"history_chart.average", "RTT average", "RTT Durchschnitt"},
    {"history_chart.loss", "loss", "Verlust"},
    {"history_chart.outage", "outage", "Unterbrechung"},
    {"l_chart_value.rtt", "RTT %1 / %2 / %3 ms (min / avg / max)",
     "RTT %1 / %2 / %3 ms (min / Ø / max)"},
    {"l_chart_value.loss", "loss %1 % (%2 of %3 pings)", "Verlust %1 % (%2 von %3 Pings)"},
    {"l_chart_value.nopings", "no pings", "keine Pings"},
};

constexpr int kChoiceCount = 10;

const char *pickText(const Entry &e, LanguageId s)
{
    const char *t = e.en;
    if (s == LanguageId::French && e.fr)
        t = e.fr;
    if (s == LanguageId::Spanish && e.es)
        t = e.es;
    if (s == LanguageId::German && e.de)
        t = e.de;
    return t;
}

bool namesNoLanguage(const QString &name)
{
    return name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX")
           || name.startsWith(QLatin1String("C.")) || name.startsWith(QLatin1String("POSIX."));
}

} // namespace

LanguageId effectiveLanguage(const QString &setting, const QString &systemLanguage)
{
    const QString effective
        = setting == QLatin1String("System") ? systemLanguage.toLower() : setting;
    if (effective == QLatin1String("deutsch"))
        return LanguageId::German;
    if (effective == QLatin1String("francais"))
        return LanguageId::French;
    if (effective == QLatin1String("espanol"))
        return LanguageId::Spanish;
    return LanguageId::English;
}

QString systemLanguageFromLocale(const QString &localeName)
{
    QString name;
    if (!namesNoLanguage(localeName)) {
        // QLocale does not understand the encoding and modifier parts.
        QString baseName
            = localeName.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
        // The name of the language itself, not of a regional variant
        // ("Deutsch" also for de_AT, where the locale says "Österreichisches Deutsch").
        const QLocale::Language localeLanguage = QLocale(baseName).language();
        if (localeLanguage == QLocale::English)
            name = QStringLiteral("English"); // its own locale calls it "American English"
        else if (localeLanguage != QLocale::C && localeLanguage != QLocale::AnyLanguage)
            name = QLocale(localeLanguage).nativeLanguageName();
    }
    if (name.isEmpty())
        name = QStringLiteral("English");
    return name.left(7);
}

QString detectSystemLanguage()
{
    const QString language = qEnvironmentVariable("LANGUAGE").section(QLatin1Char(':'), 0, 0);
    for (const QString &value :
         {language, qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_MESSAGES"),
          qEnvironmentVariable("LANG")}) {
        if (!namesNoLanguage(value))
            return systemLanguageFromLocale(value);
    }
    return systemLanguageFromLocale(QLocale::system().name());
}

Language::Language(QString systemLanguage) : systemLanguageName(std::move(systemLanguage))
{
    int i = 0;
    for (const Entry &e : kCatalogue) {
        for (const QString &key :
             QString::fromLatin1(e.keys).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            index_.insert(key, i);
            keys_ << key;
        }
        ++i;
    }
    currentTexts_.resize(std::size(kCatalogue));
    fill(LanguageId::English);
}

void Language::setProgramLanguage(const QString &setting)
{
    traceProcedure("set_program_language");
    fill(effectiveLanguage(setting, systemLanguageName));
    if (onApplied)
        onApplied();
}

void Language::fill(LanguageId languageId)
{
    languageId_ = languageId;
    for (size_t i = 0; i < std::size(kCatalogue); ++i)
        currentTexts_[i] = QString::fromUtf8(pickText(kCatalogue[i], languageId_));

    onlineTextChoices.clear();
    offlineTextChoices.clear();
    for (int n = 0; n < kChoiceCount; ++n) {
        onlineTextChoices << text(QStringLiteral("onlinetext_auswahl.%1").arg(n));
        offlineTextChoices << text(QStringLiteral("offlinetext_auswahl.%1").arg(n));
    }
}

QString Language::text(const QString &key) const
{
    const auto it = index_.constFind(key);
    return it == index_.constEnd() ? QString() : currentTexts_[size_t(*it)];
}

bool Language::hasKey(const QString &key) const
{
    return index_.contains(key);
}

QStringList Language::keys() const
{
    return keys_;
}

QString Language::statusText(bool online) const
{
    return text(online ? QStringLiteral("e_status.online") : QStringLiteral("e_status.offline"));
}

} // namespace quovex::presentation
