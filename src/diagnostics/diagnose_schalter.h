#pragma once

#include "diagnostics/trace.h"

#include <functional>

namespace quovex::core {
class Monitor;
}

namespace quovex::diagnostics {

/** The diagnostics window's switches without the window: one per trace channel,
 *  some with a second duty on the monitor. Interface thread; the states that
 *  workers read (channel gates, forced results) are atomics. */
class DiagnoseSchalter {
public:
    explicit DiagnoseSchalter(core::Monitor &m);
    ~DiagnoseSchalter();
    DiagnoseSchalter(const DiagnoseSchalter &) = delete;
    DiagnoseSchalter &operator=(const DiagnoseSchalter &) = delete;

    /** Second duty of cb_Registry: sets the store's "remove after every save".
     *  Called on clicks only, so the flag outlives the window. */
    std::function<void(bool)> registryLeeren;
    /** Forced offline results were switched off, or the window closed: what
     *  they set going (a restart countdown) must not act on real results. */
    std::function<void()> erzwungenEnde;

    /** The window now exists: lines go to `sink`, every switch is at its start
     *  state and nothing is forced. ipsammlung_b and the store flag keep their values. */
    void oeffnen(TraceRouter::Sink sink);
    /** The window is gone: no more lines, nothing forced. */
    void schliessen();
    bool offen() const { return offen_; }

    /** State of the switch of channel `kanal` (index into kChannels). */
    bool an(int kanal) const;
    /** A click on the switch of channel `kanal`: gates its lines and carries out
     *  its second duty (forced online/offline, collection run, store removal). */
    void klick(int kanal, bool an);

    /** Caption of a switch: its name, "cb_" + channel ("cb_Registry" tells its duty). */
    static QString beschriftung(int kanal);
    /** Detail switches, shown indented below their main switch. */
    static bool detail(int kanal);

private:
    /** Copies the forced switches to the monitor; true when forcing offline ended. */
    bool erzwungenUebernehmen();

    core::Monitor &m_;
    bool offen_ = false;
};

} // namespace quovex::diagnostics
