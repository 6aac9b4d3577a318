/*
 * Ties each trace channel's switch to the TraceRouter and, for some channels, to a second effect
 * on the monitor or the settings store. open() attaches the sink and must come before any click,
 * since click() is ignored and isOn() is false while closed. The switch states live in the router;
 * this class keeps only open_.
 */
#include "presentation/diagnostics_switches.h"

#include "core/monitor.h"

namespace quovex::presentation {

using namespace quovex::diagnostics;

namespace {
const int kOnline = channelIndex(QStringLiteral("onlineschalten"));
const int kOffline = channelIndex(QStringLiteral("offlineschalten"));
const int kAddressCollection = channelIndex(QStringLiteral("ipsammlung"));
const int kPublicAddressDebug = channelIndex(QStringLiteral("debug_wanip"));
const int kSettingsStore = channelIndex(QStringLiteral("Registry"));
} // namespace

DiagnosticsSwitches::DiagnosticsSwitches(core::Monitor &m) : m_(m)
{}

DiagnosticsSwitches::~DiagnosticsSwitches()
{
    if (open_)
        close();
}

void DiagnosticsSwitches::open(TraceRouter::Sink sink)
{
    TraceRouter::instance().attach(std::move(sink));
    open_ = true;
    // Needs open_ set already, because applyForced() reads the switches through isOn().
    applyForced();
    m_.setDiagnosticsOpen(true);
}

void DiagnosticsSwitches::close()
{
    m_.setDiagnosticsOpen(false);
    TraceRouter::instance().detach();
    // Cleared before applyForced(): isOn() is then false for both forced channels, so forcing ends
    // whatever the router's switches say.
    open_ = false;
    applyForced();
    if (onForcedEnded)
        onForcedEnded();
}

bool DiagnosticsSwitches::isOn(int channel) const
{
    return open_ && TraceRouter::instance().switchOn(channel);
}

void DiagnosticsSwitches::click(int channel, bool on)
{
    if (!open_)
        return;
    TraceRouter::instance().setSwitch(channel, on);
    // applyForced() stands before the callback test so that the monitor gets the new states even
    // when no callback is set.
    if ((channel == kOnline || channel == kOffline) && applyForced() && onForcedEnded)
        onForcedEnded();
    // Both boxes have the same handler: the flag follows the collection switch.
    if (channel == kAddressCollection || channel == kPublicAddressDebug)
        m_.setAddressCollection(isOn(kAddressCollection));
    if (channel == kSettingsStore && setClearAfterSave)
        setClearAfterSave(on);
}

void DiagnosticsSwitches::addressCollectionEnded()
{
    // Going through click() also clears the monitor's collection flag; with the window closed it
    // does nothing.
    click(kAddressCollection, false);
}

bool DiagnosticsSwitches::applyForced()
{
    return m_.setForcedResults(isOn(kOnline), isOn(kOffline));
}

QString DiagnosticsSwitches::boxName(int channel)
{
    if (channel < 0 || channel >= int(kChannels.size()))
        return {};
    // The length is passed along, so the name need not end in a null character.
    return QStringLiteral("cb_")
           + QLatin1String(kChannels[size_t(channel)].data(),
                           qsizetype(kChannels[size_t(channel)].size()));
}

QString DiagnosticsSwitches::caption(int channel)
{
    QString text = boxName(channel);
    if (channel == kSettingsStore)
        text += QStringLiteral(" leeren + beenden");
    return text;
}

bool DiagnosticsSwitches::isDetail(int channel)
{
    static const int details[]
        = {channelIndex(QStringLiteral("timer_debug")), channelIndex(QStringLiteral("ping_debug")),
           channelIndex(QStringLiteral("pingtest_debug")),
           channelIndex(QStringLiteral("tracert_debug"))};
    return std::find(std::begin(details), std::end(details), channel) != std::end(details);
}

} // namespace quovex::presentation
