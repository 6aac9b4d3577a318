#pragma once

#include <QString>
#include <array>
#include <functional>
#include <string_view>

namespace quovex::diagnostics {

/** A trace channel, in the fixed order of the diagnostics window's switches.
 *  `keiner` is no channel: such a line is shown whenever the diagnostics window
 *  exists. A misspelt channel does not compile. */
enum class Channel : int {
    None = -1,
    AllCalls,
    Ping,
    PingDetail,
    TargetTest,
    TargetTestDetail,
    PublicAddress,
    OnlineState,
    Cycle,
    CycleDetail,
    CyclePing,
    CyclePublicAddress,
    CycleHostQueries,
    HostQueries,
    Restart,
    CycleTargetChange,
    TargetChangePing,
    Log,
    MergeIntoHistory,
    StoredSettings,
    ForceOffline,
    ForceOnline,
    AddressCollection,
    CycleTime,
    Menu,
    RouteTrace,
    RouteTraceDetail,
    PublicAddressDetail,
};

/** The channel names as the switches ("cb_" + name) and the trace lines carry
 *  them, in the order of Kanal. */
inline constexpr std::array<std::string_view, 27> kChannels = {
    "alle_Proceduraufrufe",
    "ping",
    "ping_debug",
    "pingtest",
    "pingtest_debug",
    "ip_eigene_WAN_holen",
    "status_onoff",
    "timer",
    "timer_debug",
    "timer_pingaktualisieren",
    "timer_ipaktualisieren",
    "timer_sonstige_Abfragen",
    "sonstigeAbfragen_epa",
    "neustart",
    "timer_pingwechsel",
    "pingwechsel_ping_rtt_status_Thread",
    "loggen",
    "Einordnung_pingwertc_in_pingwertea",
    "Registry",
    "offlineschalten",
    "onlineschalten",
    "ipsammlung",
    "Zeit_im_Timer",
    "menu",
    "tracert",
    "tracert_debug",
    "debug_wanip",
};

/** A channel's name; empty for `keiner`. */
QString channelName(Channel channel);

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
    void setSwitch(Channel channel, bool on) { setSwitch(int(channel), on); }
    bool switchOn(int index) const;
    /** True when a line on `kanal` would be shown now (window exists, switch on). */
    bool wants(Channel channel) const;
    void send(const QString &message, Channel channel);

private:
    TraceRouter();
    struct Impl;
    Impl *d;
};

} // namespace quovex::diagnostics

/** The one trace routine: message and channel. Any thread; never fails towards
 *  the caller. Write the channel as `diagnostics::Kanal::ping` (or
 *  `Kanal::keiner` for a line without one). */
void trace(const QString &message, quovex::diagnostics::Channel channel);

/** The entry line of a major routine, "procedure TQuovex_main.<routine>;", on
 *  "alle_Proceduraufrufe"; composed only while that channel is shown. */
void traceProcedure(const char *routine);
