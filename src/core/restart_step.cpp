#include "core/restart_step.h"

#include "core/monitor.h"
#include "diagnostics/trace.h"

#include <QTime>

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
        - m.pc_ist_offline_seit_time.msecsTo(m.svc.clock.now());
}

void Neustart::b4Setzen()
{
    if (fenster.b4Text)
        fenster.b4Text((umfeld.b4Grundtext ? umfeld.b4Grundtext() : QString()) + QLatin1Char(' ')
                       + countdownText(zeit_bis_neustart));
}

void Neustart::knopf(int status)
{
    m.neustart_status_i = status;
    if (fenster.verbergen)
        fenster.verbergen();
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
    if (!m.cfg.restart_b || !m.cfg.expertenmodus_b)
        return;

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
        if (zeit_bis_neustart < 0)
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
    }
    if (status == 5) {
        if (fenster.zerstoeren)
            fenster.zerstoeren();
        restzeitBerechnen();
        if (zeit_bis_neustart < 0)
            status = 6;
    }
    if (status == 6) {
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
    reboot_->neustartAnfordern([offen = offen_, abgelehnt = antwortZeit_, hat = hatAntwort_,
                                uhr](bool ok, const QString &fehler) {
        *offen = false;
        // A refused request, and one taken but not carried out, is sent again
        // only after the pause.
        *hat = true;
        *abgelehnt = uhr->zeitMs();
        debug_ausgabe(ok ? QStringLiteral("MyExitWindows: restart accepted")
                         : QStringLiteral("MyExitWindows: restart refused: ") + fehler,
                      kKanal);
    });
    return true;
}

} // namespace quovex::core
