#pragma once

#include "diagnostics/trace.h"

#include <functional>

namespace quovex::core {
class Monitor;
}

namespace quovex::presentation {

/** The diagnostics window's switches without the window: one per trace channel,
 *  some with a second duty on the monitor. Interface thread; the states that
 *  workers read (channel gates, forced results) are atomics. */
class DiagnosticsSwitches {
public:
    explicit DiagnosticsSwitches(core::Monitor &m);
    ~DiagnosticsSwitches();
    DiagnosticsSwitches(const DiagnosticsSwitches &) = delete;
    DiagnosticsSwitches &operator=(const DiagnosticsSwitches &) = delete;

    /** Second duty of cb_Registry: sets the store's "remove after every save".
     *  Called on clicks only, so the flag outlives the window. */
    std::function<void(bool)> setClearAfterSave;
    /** Forced offline results were switched off, or the window closed: what
     *  they set going (a restart countdown) must not act on real results. */
    std::function<void()> onForcedEnded;

    /** The window now exists: lines go to `sink`, every switch is at its start
     *  state and nothing is forced. collectionRun and the store flag keep their values. */
    void open(diagnostics::TraceRouter::Sink sink);
    /** The window is gone: no more lines, nothing forced. */
    void close();
    bool isOpen() const { return open_; }

    /** State of the switch of `channel` (index into kChannels). */
    bool isOn(int channel) const;
    /** A click on the switch of `channel`: gates its lines and carries out
     *  its second duty (forced online/offline, collection run, store removal). */
    void click(int channel, bool on);
    /** A collection run that wrote its file ended itself: its switch goes off. */
    void addressCollectionEnded();

    /** Object name of a switch: "cb_" + channel. */
    static QString boxName(int channel);
    /** Caption of a switch: its name ("cb_Registry" adds its duty). */
    static QString caption(int channel);
    /** Detail switches, shown indented below their main switch. */
    static bool isDetail(int channel);

private:
    /** Copies the forced switches to the monitor; true when forcing offline ended. */
    bool applyForced();

    core::Monitor &m_;
    bool open_ = false;
};

} // namespace quovex::presentation
