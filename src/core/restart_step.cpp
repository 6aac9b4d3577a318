#include "core/restart_step.h"

#include "core/monitor.h"
#include "diagnostics/trace.h"

#include <QTime>
#include <utility>

namespace quovex::core {

namespace {
constexpr uint32_t kRot = 0x0000FF;
constexpr uint32_t kWeiss = 0xFFFFFF;
constexpr diagnostics::Kanal kKanal = diagnostics::Kanal::neustart;
} // namespace

int64_t neustartDauerMs(const QString &hhnnss)
{
    const QTime t = QTime::fromString(hhnnss, QStringLiteral("hh:mm:ss"));
    return t.isValid() ? int64_t(t.msecsSinceStartOfDay()) : 0;
}

QString countdownText(int64_t ms)
{
    if (ms < 0)
        ms = 0;
    const int64_t sekunden = ms / 1000;
    return QStringLiteral("%1:%2")
        .arg((sekunden / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(sekunden % 60, 2, 10, QLatin1Char('0'));
}

Neustart::Neustart(Monitor &monitor, platform::Reboot *reboot) : m(monitor), reboot_(reboot) {}

void Neustart::restzeitBerechnen()
{
    zeit_bis_neustart = neustartDauerMs(m.cfg.sb_neustart_niv_s)
        - int64_t(platform::elapsedMs(m.svc.clock.zeitMs(), countdownStart_));
}

void Neustart::b4Setzen()
{
    if (fenster.b4Text)
        fenster.b4Text((umfeld.b4Grundtext ? umfeld.b4Grundtext() : QString()) + QLatin1Char(' ')
                       + countdownText(zeit_bis_neustart));
}

void Neustart::knopf(int status)
{
    // Once the connection is back, hiding the window or restarting at once
    // would restart a machine that is online.
    if ((status == 5 || status == 6) && !m.pc_ist_offline_b) {
        debug_ausgabe(QStringLiteral("restart button while online: this restart cancelled"), kKanal);
        status = 3;
    }
    m.neustart_status_i = status;
    if (fenster.verbergen)
        fenster.verbergen();
}

void Neustart::fensterGeschlossen()
{
    debug_ausgabe(QStringLiteral("restart window closed: this restart cancelled"), kKanal);
    knopf(3);
}

void Neustart::abbrechen(const QString &grund)
{
    debug_ausgabe(grund, kKanal);
    m.neustart_status_i = 0;
    if (fenster.zerstoeren)
        fenster.zerstoeren();
}

void Neustart::zuruecksetzen()
{
    const bool aktiv = m.neustart_status_i > 1 || (fenster.existiert && fenster.existiert());
    *abgelehnt_ = false;
    if (aktiv)
        abbrechen(QStringLiteral("forced results ended: restart reset"));
    m.neustart_status_i = m.cfg.expertenmodus_b && m.cfg.restart_b ? 1 : 0;
}

void Neustart::schritt()
{
    int &status = m.neustart_status_i;
    zeit_bis_neustart = 0;
    if (!m.cfg.expertenmodus_b && status != 0) {
        status = 0;
        if (fenster.zerstoeren)
            fenster.zerstoeren();
    }
    const int vorher = std::exchange(statusNachSchritt_, status);
    if (!m.cfg.restart_b || !m.cfg.expertenmodus_b)
        return;
    // Armed again after a countdown means the connection is back: a window
    // still up would only invite a restart of a machine that is online.
    if (status == 1 && vorher > 1 && fenster.existiert && fenster.existiert()) {
        debug_ausgabe(QStringLiteral("connection back: restart window closed"), kKanal);
        if (fenster.zerstoeren)
            fenster.zerstoeren();
    }
    if (status == 6 && *abgelehnt_) {
        *abgelehnt_ = false;
        abbrechen(QStringLiteral("restart refused: this restart cancelled"));
    }

    const bool diagnose = m.diagnose_offen_b && umfeld.cbNeustart && umfeld.cbNeustart()
        && umfeld.diagnoseZeile;
    if (diagnose) {
        const QDateTime jetzt = m.svc.clock.now();
        restzeitBerechnen();
        umfeld.diagnoseZeile(QStringLiteral("pc_ist_offline_seit_time :")
                             + m.pc_ist_offline_seit_time.toString(QStringLiteral("hh:mm:ss")));
        umfeld.diagnoseZeile(QStringLiteral("now :") + jetzt.toString(QStringLiteral("hh:mm:ss")));
        umfeld.diagnoseZeile(QStringLiteral("sb_neustart_niv_s:") + m.cfg.sb_neustart_niv_s);
        umfeld.diagnoseZeile(QStringLiteral("Neustart in:")
                             + QTime(0, 0).addMSecs(int(std::max<int64_t>(zeit_bis_neustart, 0)))
                                   .toString(QStringLiteral("hh:mm:ss")));
        zeit_bis_neustart = 0;
    }

    if (m.offline_i == 5 && status == 1) {
        status = 2;
        m.pc_ist_offline_seit_time = m.svc.clock.now();
        countdownStart_ = m.svc.clock.zeitMs();
        *abgelehnt_ = false;
        if (fenster.zeigen)
            fenster.zeigen();
        neustart_blink_i = 1;
        if (fenster.farbe)
            fenster.farbe(kRot);
        if (m.cfg.restartsound_b && umfeld.beepInfo)
            umfeld.beepInfo();
        restzeitBerechnen();
        b4Setzen();
        debug_ausgabe(QStringLiteral("restart window shown"), kKanal);
    }
    if (status == 2) {
        neustart_blink_i = neustart_blink_i == 1 ? 2 : 1;
        if (fenster.farbe)
            fenster.farbe(neustart_blink_i == 2 ? kWeiss : kRot);
        restzeitBerechnen();
        b4Setzen();
        if (zeit_bis_neustart < 0 && m.pc_ist_offline_b)
            status = 6;
    }
    if (status == 3) {
        status = 0;
        if (fenster.zerstoeren)
            fenster.zerstoeren();
    }
    if (status == 4) {
        m.cfg.restart_b = false;
        status = 0;
        if (umfeld.optionenHakenAus)
            umfeld.optionenHakenAus();
        if (fenster.zerstoeren)
            fenster.zerstoeren();
        // Saved now: a crash must not bring back a restart the user switched off.
        if (m.hooks.inispeichern)
            m.hooks.inispeichern();
    }
    if (status == 5) {
        if (fenster.zerstoeren)
            fenster.zerstoeren();
        restzeitBerechnen();
        if (zeit_bis_neustart < 0 && m.pc_ist_offline_b)
            status = 6;
    }
    // Never while the connection answers: the next confirmed online cycle arms
    // the restart again.
    if (status == 6 && m.pc_ist_offline_b) {
        // Saved once per request actually sent below, not every cycle.
        const bool darf = anfrageErlaubt();
        if (darf && m.hooks.inispeichern)
            m.hooks.inispeichern();
        if (fenster.verbergen)
            fenster.verbergen();
        if (m.diagnose_offen_b) {
            if (darf && umfeld.testMeldung) {
                // The box stands for the request: one at a time, repeated like a refusal.
                *hatAntwort_ = true;
                *antwortZeit_ = m.svc.clock.zeitMs();
                umfeld.testMeldung(QStringLiteral("Neustart wäre jetzt!!"));
            }
        } else if (darf) {
            MyExitWindows();
        }
    }
    if (diagnose)
        umfeld.diagnoseZeile(QStringLiteral("zeit_bis_neustart: ") + countdownText(zeit_bis_neustart));
    statusNachSchritt_ = status;
}

bool Neustart::anfrageErlaubt() const
{
    return !*offen_
        && !(*hatAntwort_
             && int64_t(platform::elapsedMs(m.svc.clock.zeitMs(), *antwortZeit_)) < wiederholungMs);
}

bool Neustart::MyExitWindows()
{
    if (!reboot_ || !anfrageErlaubt())
        return false;
    if (umfeld.beepWarnung)
        umfeld.beepWarnung();
    *offen_ = true;
    debug_ausgabe(QStringLiteral("MyExitWindows: restart requested"), kKanal);
    platform::Clock *uhr = &m.svc.clock;
    reboot_->neustartAnfordern([offen = offen_, antwortZeit = antwortZeit_, hat = hatAntwort_,
                                abgelehnt = abgelehnt_, uhr](bool ok, const QString &fehler) {
        *offen = false;
        // A refusal (or the user's cancel at the system's prompt) cancels this
        // restart; a request taken but not carried out is sent again after the pause.
        *hat = true;
        *antwortZeit = uhr->zeitMs();
        *abgelehnt = !ok;
        debug_ausgabe(ok ? QStringLiteral("MyExitWindows: restart accepted")
                         : QStringLiteral("MyExitWindows: restart refused: ") + fehler,
                      kKanal);
    });
    return true;
}

} // namespace quovex::core
