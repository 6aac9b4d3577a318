// Names that are data, not code: the keys of the settings file, the keys of the
// text catalogue, the object names of the windows' controls (the catalogue and
// the end-to-end scripts address controls by them) and the trace channel names
// (the diagnostics switches and the trace lines carry them). Users' settings
// files and scripts know them as they are, so each list here is compared with
// what the running code writes or builds.

#include "core/restart_step.h"
#include "diagnostics/trace.h"
#include "monitor_fakes.h"
#include "private_home.h"
#include "presentation/debug_window.h"
#include "presentation/language.h"
#include "presentation/main_window.h"
#include "presentation/options_window.h"
#include "presentation/restart_window.h"
#include "settings/persisted_state.h"
#include "settings/settings_store.h"
#include "state_builder.h"

#include <QAction>
#include <QSettings>
#include <QTimer>
#include <QtTest>

using namespace quovex;
using namespace Qt::StringLiterals;

namespace {

QStringList sorted(QStringList list)
{
    list.sort();
    list.removeDuplicates();
    return list;
}

/** Object names of `root` and everything below it, without Qt's own ("qt_…") and
 *  without the forms' layouts, which place controls and are no controls themselves. */
QStringList objectNames(const QObject *root)
{
    QStringList names{root->objectName()};
    for (const QObject *o : root->findChildren<QObject *>())
        if (!o->inherits("QLayout"))
            names << o->objectName();
    names.removeIf([](const QString &n) { return n.isEmpty() || n.startsWith(u"qt_"); });
    return names;
}

class NoMemory : public platform::MemoryFacts {
public:
    platform::MemoryFigures read() override { return {}; }
};

/** Every key the settings file holds after a save with two list slots in use. */
const QStringList kSettingsKeys{
    u"Anzeige cur IP"_s,
    u"Anzeige dur IP"_s,
    u"Anzeige loc IP"_s,
    u"Anzeige max IP"_s,
    u"Anzeige min IP"_s,
    u"Anzeige pip IP"_s,
    u"Anzeige rip IP"_s,
    u"Anzeige wan IP"_s,
    u"Expert Font Size"_s,
    u"Expertenmodus"_s,
    u"Farbe Hintergrund"_s,
    u"Farbe Stift"_s,
    u"Farbe cur IP"_s,
    u"Farbe dur IP"_s,
    u"Farbe loc IP"_s,
    u"Farbe max IP"_s,
    u"Farbe min IP"_s,
    u"Farbe offline Hintergrund"_s,
    u"Farbe offline Stift"_s,
    u"Farbe online Hintergrund"_s,
    u"Farbe online Stift"_s,
    u"Farbe pip IP"_s,
    u"Farbe rip IP"_s,
    u"Farbe wan IP"_s,
    u"Fenster fix"_s,
    u"Font Size"_s,
    u"Hotkey-key"_s,
    u"Hotkey-on"_s,
    u"Hotkey-post"_s,
    u"Hotkey-prae"_s,
    u"Icon"_s,
    u"LogDir"_s,
    u"LogFile"_s,
    u"Register_exp"_s,
    u"Register_nor"_s,
    u"Style"_s,
    u"Transparenz"_s,
    u"Trägheit"_s,
    u"Window exp height"_s,
    u"Window exp left"_s,
    u"Window exp top"_s,
    u"Window exp width"_s,
    u"Window nor height"_s,
    u"Window nor left"_s,
    u"Window nor top"_s,
    u"Window nor width"_s,
    u"Window opt left"_s,
    u"Window opt top"_s,
    u"autostart"_s,
    u"journal"_s,
    u"journal-days"_s,
    u"loggen"_s,
    u"metrics-listen"_s,
    u"metrics-textfile-dir"_s,
    u"notify"_s,
    u"notify-after-s"_s,
    u"offlinetext"_s,
    u"offlinetext-Liste"_s,
    u"onlinetext"_s,
    u"onlinetext-Liste"_s,
    u"ping adress 01"_s,
    u"ping adress 100"_s,
    u"ping adress akt"_s,
    u"ping-beep"_s,
    u"ping-speed"_s,
    u"restart"_s,
    u"restartsound"_s,
    u"sekunden bis restart"_s,
    u"sprache"_s,
};

/** The text catalogue's keys, in catalogue order. */
const QStringList kCatalogueKeys{
    u"MOptionen.text"_s,
    u"Mfixieren.text"_s,
    u"Mloggen.text"_s,
    u"Mpausieren.text"_s,
    u"MExit.text"_s,
    u"cb_exp_ans.text"_s,
    u"cb_exp_ans.hint"_s,
    u"Lanzlip.hint"_s,
    u"Lanzrip.hint"_s,
    u"Lanzwip.hint"_s,
    u"Lanzpip.hint"_s,
    u"Lanzmax.text"_s,
    u"Lanzmax.hint"_s,
    u"Lanzmin.text"_s,
    u"Lanzmin.hint"_s,
    u"Lanzdur.text"_s,
    u"Lanzdur.hint"_s,
    u"Lanzcur.text"_s,
    u"Lanzcur.hint"_s,
    u"onlinetext_auswahl.0"_s,
    u"onlinetext_auswahl.1"_s,
    u"onlinetext_auswahl.2"_s,
    u"onlinetext_auswahl.3"_s,
    u"onlinetext_auswahl.4"_s,
    u"onlinetext_auswahl.5"_s,
    u"onlinetext_auswahl.6"_s,
    u"onlinetext_auswahl.7"_s,
    u"onlinetext_auswahl.8"_s,
    u"onlinetext_auswahl.9"_s,
    u"offlinetext_auswahl.0"_s,
    u"offlinetext_auswahl.1"_s,
    u"offlinetext_auswahl.2"_s,
    u"offlinetext_auswahl.3"_s,
    u"offlinetext_auswahl.4"_s,
    u"offlinetext_auswahl.5"_s,
    u"offlinetext_auswahl.6"_s,
    u"offlinetext_auswahl.7"_s,
    u"offlinetext_auswahl.8"_s,
    u"offlinetext_auswahl.9"_s,
    u"ts_all.text"_s,
    u"gb_allgemein.text"_s,
    u"l_computername.text"_s,
    u"l_computername.hint"_s,
    u"e_computername.hint"_s,
    u"l_user.text"_s,
    u"l_user.hint"_s,
    u"e_user.hint"_s,
    u"l_admin.text"_s,
    u"l_admin.hint"_s,
    u"e_admin.hint"_s,
    u"e_admin.admin"_s,
    u"e_admin.keinadmin"_s,
    u"l_winvers.text"_s,
    u"l_winvers.hint"_s,
    u"e_winvers.hint"_s,
    u"ts_ip.text"_s,
    u"gb_ipv4.text"_s,
    u"gb_ipv6.text"_s,
    u"l_ipadressev4.text"_s,
    u"l_ipadressev6.text"_s,
    u"l_ipadressev4.hint"_s,
    u"e_ipadressev4.hint"_s,
    u"l_ipadressev6.hint"_s,
    u"e_ipadressev6.hint"_s,
    u"l_routeriplanv4.text"_s,
    u"l_routeriplanv6.text"_s,
    u"l_routeriplanv4.hint"_s,
    u"e_routeriplanv4.hint"_s,
    u"l_routeriplanv6.hint"_s,
    u"e_routeriplanv6.hint"_s,
    u"l_routerwanipv4.text"_s,
    u"l_routerwanipv6.text"_s,
    u"l_routerwanipv4.hint"_s,
    u"e_routerwanipv4.hint"_s,
    u"l_routerwanipv6.hint"_s,
    u"e_routerwanipv6.hint"_s,
    u"ts_pin.text"_s,
    u"gb_aktualisierung.text"_s,
    u"l_aktualisierungsgeschwindigkeit_ping.text"_s,
    u"i_aktualisierungsgeschwindigkeit.text"_s,
    u"cb_mitstandardton.text"_s,
    u"cb_mitstandardton.hint"_s,
    u"gb_ziel.text"_s,
    u"co_pingadr.hint"_s,
    u"btn_pingip_test.text"_s,
    u"l_e_status.text"_s,
    u"l_e_status.hint"_s,
    u"e_status.online"_s,
    u"e_status.offline"_s,
    u"e_status.getestet"_s,
    u"ts_anz_nor.text"_s,
    u"gb_Anzeigesm.text"_s,
    u"gb_Anzeigesmon.text"_s,
    u"gb_Anzeigesmoff.text"_s,
    u"btn_nor_on_stiftfarbe.text"_s,
    u"btn_nor_off_stiftfarbe.text"_s,
    u"btn_nor_on_stiftfarbe.hint"_s,
    u"btn_nor_off_stiftfarbe.hint"_s,
    u"btn_nor_on_hgfarbe.text"_s,
    u"btn_nor_off_hgfarbe.text"_s,
    u"btn_nor_on_hgfarbe.hint"_s,
    u"btn_nor_off_hgfarbe.hint"_s,
    u"l_nor_fontg.text"_s,
    u"l_nor_fontg.hint"_s,
    u"sb_nor_fontg.hint"_s,
    u"l_nor_tol.text"_s,
    u"l_nor_tol.hint"_s,
    u"sb_nor_tol.hint"_s,
    u"co_onlinetext.hint"_s,
    u"e_onlinetext.hint"_s,
    u"co_offlinetext.hint"_s,
    u"e_offlinetext.hint"_s,
    u"ts_anz_exp.text"_s,
    u"gb_Anzeigeem.text"_s,
    u"btn_exp_stiftfarbe.text"_s,
    u"btn_exp_stiftfarbe.hint"_s,
    u"btn_exp_hgfarbe.text"_s,
    u"btn_exp_hgfarbe.hint"_s,
    u"l_exp_font.text"_s,
    u"l_exp_font.hint"_s,
    u"sb_exp_font.hint"_s,
    u"l_transparent.text"_s,
    u"l_transparent.hint"_s,
    u"sb_exp_transparent.hint"_s,
    u"cb_anz_lip.text"_s,
    u"cb_anz_lip.hint"_s,
    u"btn_anz_lip_farbe.hint"_s,
    u"cb_anz_rip.text"_s,
    u"cb_anz_rip.hint"_s,
    u"btn_anz_rip_farbe.hint"_s,
    u"cb_anz_wip.text"_s,
    u"cb_anz_wip.hint"_s,
    u"btn_anz_wip_farbe.hint"_s,
    u"cb_anz_pip.text"_s,
    u"cb_anz_pip.hint"_s,
    u"btn_anz_pip_farbe.hint"_s,
    u"cb_anz_cur.text"_s,
    u"cb_anz_cur.hint"_s,
    u"btn_anz_cur_farbe.hint"_s,
    u"cb_anz_max.text"_s,
    u"cb_anz_max.hint"_s,
    u"btn_anz_max_farbe.hint"_s,
    u"cb_anz_dur.text"_s,
    u"cb_anz_dur.hint"_s,
    u"btn_anz_dur_farbe.hint"_s,
    u"cb_anz_min.text"_s,
    u"cb_anz_min.hint"_s,
    u"btn_anz_min_farbe.hint"_s,
    u"btn_anz_lip_farbe.text"_s,
    u"btn_anz_rip_farbe.text"_s,
    u"btn_anz_wip_farbe.text"_s,
    u"btn_anz_pip_farbe.text"_s,
    u"btn_anz_cur_farbe.text"_s,
    u"btn_anz_max_farbe.text"_s,
    u"btn_anz_dur_farbe.text"_s,
    u"btn_anz_min_farbe.text"_s,
    u"ts_sys.text"_s,
    u"gb_start.text"_s,
    u"cb_autostart.text"_s,
    u"cb_autostart.hint"_s,
    u"cb_systrayicon.text"_s,
    u"cb_systrayicon.hint"_s,
    u"gb_sprache.text"_s,
    u"co_sprache.hint"_s,
    u"gb_neustart.text"_s,
    u"cb_neustart_niv.text"_s,
    u"cb_neustart_niv.hint"_s,
    u"neustart.caption"_s,
    u"cb_neustart_sound.text"_s,
    u"cb_neustart_sound.hint"_s,
    u"B2.text"_s,
    u"B3.text"_s,
    u"B4.text"_s,
    u"B5.text"_s,
    u"ts_tas.text"_s,
    u"gb_hotkey.text"_s,
    u"cb_waniphotkey.text"_s,
    u"cb_waniphotkey.hint"_s,
    u"l_waniphotkeyvor.text"_s,
    u"l_waniphotkeyvor.hint"_s,
    u"l_waniphotkeynach.text"_s,
    u"l_waniphotkeynach.hint"_s,
    u"ts_unt.text"_s,
    u"l_paypal.text"_s,
    u"logdatei.dialogtitel"_s,
    u"logdatei.weiter"_s,
    u"ts_history.text"_s,
    u"gb_journal.text"_s,
    u"cb_journal.text"_s,
    u"cb_journal.hint"_s,
    u"l_journal_days.text"_s,
    u"l_journal_days.hint"_s,
    u"sp_journal_days.hint"_s,
    u"l_journal_file.text"_s,
    u"btn_journal_folder.text"_s,
    u"btn_journal_folder.hint"_s,
    u"gb_notify.text"_s,
    u"cb_notify.text"_s,
    u"cb_notify.hint"_s,
    u"l_notify_after.text"_s,
    u"l_notify_after.hint"_s,
    u"sp_notify_after.hint"_s,
    u"btn_clear_history.text"_s,
    u"btn_clear_history.hint"_s,
    u"btn_clear_history.question"_s,
    u"l_history_status.clearing"_s,
    u"l_history_status.cleared"_s,
    u"l_history_status.failed"_s,
    u"ts_monitoring.text"_s,
    u"gb_metrics_http.text"_s,
    u"cb_metrics_http.text"_s,
    u"cb_metrics_http.hint"_s,
    u"l_metrics_address.text"_s,
    u"l_metrics_address.hint"_s,
    u"e_metrics_address.hint"_s,
    u"l_metrics_port.text"_s,
    u"l_metrics_warning.text"_s,
    u"gb_metrics_file.text"_s,
    u"cb_metrics_file.text"_s,
    u"cb_metrics_file.hint"_s,
    u"l_metrics_dir.text"_s,
    u"btn_metrics_dir.text"_s,
    u"btn_metrics_dir.dialogtitle"_s,
    u"l_metrics_status.http"_s,
    u"l_metrics_status.file"_s,
    u"l_metrics_status.failed"_s,
    u"l_metrics_status.bad_address"_s,
    u"notification.lost_internet"_s,
    u"notification.lost_internet_body"_s,
    u"notification.lost_local"_s,
    u"notification.lost_local_body"_s,
    u"notification.lost_unknown"_s,
    u"notification.lost_unknown_body"_s,
    u"notification.back"_s,
    u"notification.back_body"_s,
    u"notification.hours"_s,
    u"notification.minutes"_s,
    u"notification.seconds"_s,
    u"MHistory.text"_s,
    u"Quovex_history.caption"_s,
    u"l_range.text"_s,
    u"co_range.hour"_s,
    u"co_range.day"_s,
    u"co_range.week"_s,
    u"co_range.month"_s,
    u"co_range.all"_s,
    u"btn_copy_summary.text"_s,
    u"btn_export_csv.text"_s,
    u"btn_export_csv.dialogtitle"_s,
    u"btn_export_csv.failed"_s,
    u"l_no_history.text"_s,
    u"l_no_history.unreadable"_s,
    u"l_summary.loading"_s,
    u"l_summary.availability"_s,
    u"l_summary.outages"_s,
    u"l_summary.downtime"_s,
    u"l_summary.loss"_s,
    u"l_summary.rtt"_s,
    u"l_summary.jitter"_s,
    u"l_summary.nodata"_s,
    u"l_summary.heading"_s,
    u"tv_outages.start"_s,
    u"tv_outages.end"_s,
    u"tv_outages.duration"_s,
    u"tv_outages.scope"_s,
    u"tv_outages.lasting"_s,
    u"tv_outages.internet"_s,
    u"tv_outages.local"_s,
    u"tv_outages.unknown"_s,
    u"history_chart.rtt"_s,
    u"history_chart.average"_s,
    u"history_chart.loss"_s,
    u"history_chart.outage"_s,
    u"l_chart_value.rtt"_s,
    u"l_chart_value.loss"_s,
    u"l_chart_value.nopings"_s,
};

/** Object names in the main, options, diagnostics, restart and history windows. */
const QStringList kObjectNames{
    u"B2"_s,
    u"B3"_s,
    u"B4"_s,
    u"B5"_s,
    u"B_WanIP_Test"_s,
    u"Btn_GetHostByName"_s,
    u"Btn_getRouerIpLan"_s,
    u"Button1"_s,
    u"Button10"_s,
    u"Button3"_s,
    u"Button4"_s,
    u"Button5"_s,
    u"Button6"_s,
    u"Button7"_s,
    u"Button8"_s,
    u"Button9"_s,
    u"Clear"_s,
    u"Debugm"_s,
    u"FreeMemoryLabel"_s,
    u"L_debug"_s,
    u"Label6"_s,
    u"MExit"_s,
    u"MHistory"_s,
    u"MOptionen"_s,
    u"Memo1"_s,
    u"MemoryLeakLabel"_s,
    u"Mfixieren"_s,
    u"Mloggen"_s,
    u"Mpausieren"_s,
    u"PG"_s,
    u"ProcessMemoryLabel"_s,
    u"Quovex_debug"_s,
    u"Quovex_history"_s,
    u"ScrollLeftButton"_s,
    u"ScrollRightButton"_s,
    u"Timeranaus"_s,
    u"TotalMemoryLabel"_s,
    u"btn_anz_cur_farbe"_s,
    u"btn_anz_dur_farbe"_s,
    u"btn_anz_lip_farbe"_s,
    u"btn_anz_max_farbe"_s,
    u"btn_anz_min_farbe"_s,
    u"btn_anz_pip_farbe"_s,
    u"btn_anz_rip_farbe"_s,
    u"btn_anz_wip_farbe"_s,
    u"btn_clear_history"_s,
    u"btn_copy_summary"_s,
    u"btn_exp_hgfarbe"_s,
    u"btn_exp_stiftfarbe"_s,
    u"btn_export_csv"_s,
    u"btn_journal_folder"_s,
    u"btn_metrics_dir"_s,
    u"btn_nor_off_hgfarbe"_s,
    u"btn_nor_off_stiftfarbe"_s,
    u"btn_nor_on_hgfarbe"_s,
    u"btn_nor_on_stiftfarbe"_s,
    u"btn_pingip_test"_s,
    u"btn_tracert"_s,
    u"cb_Einordnung_pingwertc_in_pingwertea"_s,
    u"cb_Registry"_s,
    u"cb_Zeit_im_Timer"_s,
    u"cb_alle_Proceduraufrufe"_s,
    u"cb_anz_cur"_s,
    u"cb_anz_dur"_s,
    u"cb_anz_lip"_s,
    u"cb_anz_max"_s,
    u"cb_anz_min"_s,
    u"cb_anz_pip"_s,
    u"cb_anz_rip"_s,
    u"cb_anz_wip"_s,
    u"cb_autostart"_s,
    u"cb_debug_wanip"_s,
    u"cb_exp_ans"_s,
    u"cb_ip_eigene_WAN_holen"_s,
    u"cb_ipsammlung"_s,
    u"cb_journal"_s,
    u"cb_loggen"_s,
    u"cb_menu"_s,
    u"cb_metrics_file"_s,
    u"cb_metrics_http"_s,
    u"cb_mitstandardton"_s,
    u"cb_neustart"_s,
    u"cb_neustart_niv"_s,
    u"cb_neustart_sound"_s,
    u"cb_notify"_s,
    u"cb_offlineschalten"_s,
    u"cb_onlineschalten"_s,
    u"cb_ping"_s,
    u"cb_ping_debug"_s,
    u"cb_pingtest"_s,
    u"cb_pingtest_debug"_s,
    u"cb_pingwechsel_ping_rtt_status_Thread"_s,
    u"cb_sonstigeAbfragen_epa"_s,
    u"cb_status_onoff"_s,
    u"cb_systrayicon"_s,
    u"cb_timer"_s,
    u"cb_timer_debug"_s,
    u"cb_timer_ipaktualisieren"_s,
    u"cb_timer_pingaktualisieren"_s,
    u"cb_timer_pingwechsel"_s,
    u"cb_timer_sonstige_Abfragen"_s,
    u"cb_tracert"_s,
    u"cb_tracert_debug"_s,
    u"cb_waniphotkey"_s,
    u"co_offlinetext"_s,
    u"co_onlinetext"_s,
    u"co_pingadr"_s,
    u"co_range"_s,
    u"co_sprache"_s,
    u"co_waniphotkeyauswahl"_s,
    u"debug_panel"_s,
    u"e_admin"_s,
    u"e_computername"_s,
    u"e_ipadressev4"_s,
    u"e_ipadressev6"_s,
    u"e_journal_file"_s,
    u"e_metrics_address"_s,
    u"e_metrics_dir"_s,
    u"e_offlinetext"_s,
    u"e_onlinetext"_s,
    u"e_routeriplanv4"_s,
    u"e_routeriplanv6"_s,
    u"e_routerwanipv4"_s,
    u"e_routerwanipv6"_s,
    u"e_status"_s,
    u"e_user"_s,
    u"e_waniphotkeynach"_s,
    u"e_waniphotkeyvor"_s,
    u"e_winvers"_s,
    u"eiptest"_s,
    u"gb_Anzeigeem"_s,
    u"gb_Anzeigesm"_s,
    u"gb_Anzeigesmoff"_s,
    u"gb_Anzeigesmon"_s,
    u"gb_aktualisierung"_s,
    u"gb_allgemein"_s,
    u"gb_hotkey"_s,
    u"gb_i_logo"_s,
    u"gb_ipv4"_s,
    u"gb_ipv6"_s,
    u"gb_journal"_s,
    u"gb_logo"_s,
    u"gb_metrics_file"_s,
    u"gb_metrics_http"_s,
    u"gb_neustart"_s,
    u"gb_notify"_s,
    u"gb_sprache"_s,
    u"gb_start"_s,
    u"gb_unt"_s,
    u"gb_ziel"_s,
    u"history_chart"_s,
    u"i_aktualisierungsgeschwindigkeit"_s,
    u"i_logo"_s,
    u"l_admin"_s,
    u"l_aktualisierungsgeschwindigkeit_ping"_s,
    u"l_aktualisierungsgeschwindigkeit_ping_wert"_s,
    u"l_chart_value"_s,
    u"l_computername"_s,
    u"l_e_status"_s,
    u"l_exp_font"_s,
    u"l_history_status"_s,
    u"l_ipadressev4"_s,
    u"l_ipadressev6"_s,
    u"l_journal_days"_s,
    u"l_journal_file"_s,
    u"l_metrics_address"_s,
    u"l_metrics_dir"_s,
    u"l_metrics_port"_s,
    u"l_metrics_status"_s,
    u"l_metrics_warning"_s,
    u"l_neustart_wert"_s,
    u"l_no_history"_s,
    u"l_nor_fontg"_s,
    u"l_nor_tol"_s,
    u"l_notify_after"_s,
    u"l_paypal"_s,
    u"l_range"_s,
    u"l_routeriplanv4"_s,
    u"l_routeriplanv6"_s,
    u"l_routerwanipv4"_s,
    u"l_routerwanipv6"_s,
    u"l_summary"_s,
    u"l_transparent"_s,
    u"l_user"_s,
    u"l_version"_s,
    u"l_waniphotkeynach"_s,
    u"l_waniphotkeyvor"_s,
    u"l_winvers"_s,
    u"p_logo_de"_s,
    u"p_logo_eng"_s,
    u"p_logo_uni"_s,
    u"sb_aktualisierungsgeschwindigkeit_ping"_s,
    u"sb_exp_font"_s,
    u"sb_exp_transparent"_s,
    u"sb_neustart_niv"_s,
    u"sb_nor_fontg"_s,
    u"sb_nor_tol"_s,
    u"sp_journal_days"_s,
    u"sp_metrics_port"_s,
    u"sp_notify_after"_s,
    u"ts_all"_s,
    u"ts_anz_exp"_s,
    u"ts_anz_nor"_s,
    u"ts_history"_s,
    u"ts_ip"_s,
    u"ts_monitoring"_s,
    u"ts_pin"_s,
    u"ts_sys"_s,
    u"ts_tas"_s,
    u"ts_unt"_s,
    u"tv_outages"_s,
};

/** The trace channels, in the order of the diagnostics window's switches. */
const QStringList kChannelNames{
    u"alle_Proceduraufrufe"_s,
    u"ping"_s,
    u"ping_debug"_s,
    u"pingtest"_s,
    u"pingtest_debug"_s,
    u"ip_eigene_WAN_holen"_s,
    u"status_onoff"_s,
    u"timer"_s,
    u"timer_debug"_s,
    u"timer_pingaktualisieren"_s,
    u"timer_ipaktualisieren"_s,
    u"timer_sonstige_Abfragen"_s,
    u"sonstigeAbfragen_epa"_s,
    u"neustart"_s,
    u"timer_pingwechsel"_s,
    u"pingwechsel_ping_rtt_status_Thread"_s,
    u"loggen"_s,
    u"Einordnung_pingwertc_in_pingwertea"_s,
    u"Registry"_s,
    u"offlineschalten"_s,
    u"onlineschalten"_s,
    u"ipsammlung"_s,
    u"Zeit_im_Timer"_s,
    u"menu"_s,
    u"tracert"_s,
    u"tracert_debug"_s,
    u"debug_wanip"_s,
};

} // namespace

class StoredNamesTest : public QObject {
    Q_OBJECT
private slots:
    void settingsKeys();
    void catalogueKeys();
    void objectNamesOfTheWindows();
    void traceChannels();
};

void StoredNamesTest::settingsKeys()
{
    testing::MonitorWithFakes f;
    presentation::Language language{QStringLiteral("English")};
    settings::SettingsStore store(f.m.settings(), language, QSize(1920, 1080));
    settings::PersistedState loaded;
    store.loadAtStart(loaded);
    f.m.applyPersisted(loaded);
    settings::TargetList list = f.m.target().list();
    list[1] = QStringLiteral("10.0.0.1");
    list[100] = QStringLiteral("10.0.0.100");
    f.m.setTargetList(list);
    QVERIFY(store.save(f.m.persistedState()));
    QSettings file(store.fileName(), QSettings::IniFormat);
    QCOMPARE(sorted(file.allKeys()), sorted(kSettingsKeys));
}

void StoredNamesTest::catalogueKeys()
{
    presentation::Language language{QStringLiteral("English")};
    QCOMPARE(language.keys(), kCatalogueKeys);
}

void StoredNamesTest::objectNamesOfTheWindows()
{
    testing::MonitorWithFakes f;
    presentation::Language language{QStringLiteral("English")};
    language.setProgramLanguage(QStringLiteral("System"));
    presentation::MainWindow main{f.m, QSize(1920, 1080)};
    main.optionsServices.language = &language;
    main.applyExpertMode();
    main.onOptionsClicked();
    QVERIFY(main.optionsWindow);
    QStringList names = objectNames(&main) + objectNames(main.optionsWindow.data());

    NoMemory memory;
    QTimer timer;
    presentation::DebugServices services;
    services.environment.timer = &timer;
    services.memoryFacts = &memory;
    {
        presentation::DebugWindow debug(f.m, services);
        names += objectNames(&debug);
    }
    {
        testing::StateBuilder::setInStartUp(f.m, false);
        f.m.settings().expertMode = true;
        f.m.settings().restartEnabled = true;
        testing::StateBuilder::offline(f.m);
        core::RestartStep restart{f.m, nullptr};
        testing::StateBuilder::setRestartState(restart, core::RestartState::Armed);
        presentation::RestartWindowHolder holder{restart, language, QRect(0, 0, 1280, 800)};
        for (int i = 0; i <= 5; ++i) {
            f.clock.advance(1000);
            testing::StateBuilder::setOfflineCount(f.m, i);
            restart.step(core::Transition::StayedOffline);
        }
        QVERIFY(holder.window());
        names += objectNames(holder.window());
    }
    delete main.optionsWindow.data();
    main.historyServices.language = &language;
    main.onHistoryClicked();
    QVERIFY(main.historyWindow);
    names += objectNames(main.historyWindow.data());
    delete main.historyWindow.data();
    QCOMPARE(sorted(names), sorted(kObjectNames));
}

void StoredNamesTest::traceChannels()
{
    QStringList channels;
    for (std::string_view c : diagnostics::kChannels)
        channels << QString::fromLatin1(c.data(), qsizetype(c.size()));
    QCOMPARE(channels, kChannelNames);
}

int main(int argc, char **argv)
{
    return quovex::testing::withOwnHome<StoredNamesTest>(argc, argv);
}

#include "stored_names_test.moc"
