#pragma once

#include "platform/reboot.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace quovex::core {

class Monitor;

/** What the restart step asks of the restart window and the rest of the
 *  program. Every member may stay empty; that effect is then skipped. */
struct NeustartFenster {
    std::function<bool()> existiert;
    std::function<void()> zeigen;       ///< create the window if needed, show it
    std::function<void()> verbergen;    ///< hide it if it exists
    std::function<void()> zerstoeren;   ///< destroy it if it exists
    std::function<void(uint32_t farbe)> farbe; ///< background, 0x00BBGGRR
    std::function<void(const QString &)> b4Text;
};

/** The rest of the program as the restart step sees it. */
struct NeustartUmfeld {
    std::function<void()> beepInfo;      ///< the window appears
    std::function<void()> beepWarnung;   ///< a restart is requested
    std::function<void()> optionenHakenAus; ///< clear cb_neustart_niv if the options window exists
    /** The diagnostics window's cb_neustart is checked (the window exists). */
    std::function<bool()> cbNeustart;
    std::function<void(const QString &)> diagnoseZeile;
    /** With the diagnostics window open, shown instead of restarting. */
    std::function<void(const QString &)> testMeldung;
    /** The language text of button B4, followed by the countdown. */
    std::function<QString()> b4Grundtext;
};

/** Countdown length "hh:nn:ss" in milliseconds; 0 for a text that is no time. */
int64_t neustartDauerMs(const QString &hhnnss);

/** Remaining time as minutes and seconds, "nn:ss"; below zero shows "00:00". */
QString countdownText(int64_t ms);

/** The restart after a lasting loss: the step the monitor cycle runs once per
 *  cycle, the window's four buttons and the restart request. Interface thread only. */
class Neustart {
public:
    Neustart(Monitor &monitor, platform::Reboot *reboot);

    NeustartFenster fenster;
    NeustartUmfeld umfeld;
    /** Least time between a request the system took but did not carry out and the next. */
    int wiederholungMs = 60000;

    int neustart_blink_i = 1;
    int64_t zeit_bis_neustart = 0; ///< ms; 0 in a cycle that does not compute it

    /** One run of the restart step (cycle step 15). */
    void schritt();
    /** Buttons B2..B5: set the state 3..6 and hide the window. B4 and B5 count
     *  only while the connection is still offline; otherwise they cancel this
     *  restart as B2 does. */
    void B2Click() { knopf(3); }
    void B3Click() { knopf(4); }
    void B4Click() { knopf(5); }
    void B5Click() { knopf(6); }
    /** The window was closed by other means than its buttons (the window
     *  manager): cancels this restart as B2 does. */
    void fensterGeschlossen();
    /** Ends whatever the restart is doing and arms it again: a countdown or a
     *  request that came from results the diagnostics window forced must not
     *  go on once they are no longer forced. */
    void zuruecksetzen();

    /** Warning beep and one restart request; false when a request is still
     *  unanswered or the last answer is younger than `wiederholungMs`. */
    bool MyExitWindows();
    bool anfrageOffen() const { return *offen_; }

private:
    void knopf(int status);
    void abbrechen(const QString &grund);
    bool anfrageErlaubt() const;
    void restzeitBerechnen();
    void b4Setzen();

    Monitor &m;
    platform::Reboot *reboot_;
    std::shared_ptr<bool> offen_ = std::make_shared<bool>(false);
    std::shared_ptr<uint32_t> antwortZeit_ = std::make_shared<uint32_t>(0);
    std::shared_ptr<bool> hatAntwort_ = std::make_shared<bool>(false);
    /** The last request was refused (or the user cancelled at the system's
     *  prompt); the next step cancels this restart. */
    std::shared_ptr<bool> abgelehnt_ = std::make_shared<bool>(false);
    /** zeitMs() when the window was shown: the countdown runs on the monotonic
     *  clock, so time the machine spends suspended does not count. */
    uint32_t countdownStart_ = 0;
    /** The state as the last step left it; the connection state arms the
     *  restart again between two steps. */
    int statusNachSchritt_ = 0;
};

} // namespace quovex::core
