#pragma once

#include <QString>
#include <array>
#include <functional>
#include <string_view>

namespace quovex::diagnostics {

// The 27 trace channels in their fixed order, listed once; the diagnostics
// window's switch for channel X is named "cb_" + X.
#define QUOVEX_TRACE_KANAELE(X)                                                                    \
    X(alle_Proceduraufrufe) X(ping) X(ping_debug) X(pingtest) X(pingtest_debug)                    \
    X(ip_eigene_WAN_holen) X(status_onoff) X(timer) X(timer_debug) X(timer_pingaktualisieren)      \
    X(timer_ipaktualisieren) X(timer_sonstige_Abfragen) X(sonstigeAbfragen_epa) X(neustart)        \
    X(timer_pingwechsel) X(pingwechsel_ping_rtt_status_Thread) X(loggen)                           \
    X(Einordnung_pingwertc_in_pingwertea) X(Registry) X(offlineschalten) X(onlineschalten)         \
    X(ipsammlung) X(Zeit_im_Timer) X(menu) X(tracert) X(tracert_debug) X(debug_wanip)

/** A trace channel. `keiner` is no channel: such a line is shown whenever the
 *  diagnostics window exists. A misspelt channel does not compile. */
enum class Kanal : int {
    keiner = -1,
#define QUOVEX_KANAL_ENUM(name) name,
    QUOVEX_TRACE_KANAELE(QUOVEX_KANAL_ENUM)
#undef QUOVEX_KANAL_ENUM
};

/** The channel names, in the order of Kanal. */
inline constexpr std::array<std::string_view, 27> kChannels = {
#define QUOVEX_KANAL_NAME(name) #name,
    QUOVEX_TRACE_KANAELE(QUOVEX_KANAL_NAME)
#undef QUOVEX_KANAL_NAME
};

/** A channel's name; empty for `keiner`. */
QString kanalName(Kanal kanal);

/** Index of a channel in kChannels by its name, or -1 (exact, case-sensitive
 *  comparison); for the diagnostics window's switch names. */
int channelIndex(const QString &channel);

/** Whether a channel's switch is on when the diagnostics window is created. */
bool channelOnAtStart(int index);

/** Where trace lines go. Lines are dropped while no sink is attached (the
 *  diagnostics window does not exist). The sink is called on the sending
 *  thread and must hand the line over without blocking. */
class TraceRouter {
public:
    using Sink = std::function<void(const QString &line)>;
    static TraceRouter &instance();

    /** Attaches a sink and resets every switch to its start state. */
    void attach(Sink sink);
    void detach();
    bool attached() const;
    void setSwitch(int index, bool on);
    void setSwitch(Kanal kanal, bool on) { setSwitch(int(kanal), on); }
    bool switchOn(int index) const;
    /** True when a line on `kanal` would be shown now (window exists, switch on). */
    bool wants(Kanal kanal) const;
    void send(const QString &message, Kanal kanal);

private:
    TraceRouter();
    struct Impl;
    Impl *d;
};

} // namespace quovex::diagnostics

/** The one trace routine: message and channel. Any thread; never fails towards
 *  the caller. Write the channel as `diagnostics::Kanal::ping` (or
 *  `Kanal::keiner` for a line without one). */
void debug_ausgabe(const QString &message, quovex::diagnostics::Kanal kanal);

/** The entry line of a major routine, "procedure TQuovex_main.<routine>;", on
 *  "alle_Proceduraufrufe"; composed only while that channel is shown. */
void debug_prozedur(const char *routine);
