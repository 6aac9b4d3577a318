/*
 * Turns clicks on switches into router gates and monitor flags. Opening attaches the sink, which
 * resets the switches, then copies the two forced switches to the monitor; closing detaches and
 * clears them. The switch states live in TraceRouter and outlast a detach, so offen_ decides
 * whether they count.
 */
#include "diagnostics/diagnose_schalter.h"

#include "core/monitor.h"

namespace quovex::diagnostics {

namespace {
const int kOnline = channelIndex(QStringLiteral("onlineschalten"));
const int kOffline = channelIndex(QStringLiteral("offlineschalten"));
const int kIpsammlung = channelIndex(QStringLiteral("ipsammlung"));
const int kDebugWanip = channelIndex(QStringLiteral("debug_wanip"));
const int kRegistry = channelIndex(QStringLiteral("Registry"));
} // namespace

DiagnoseSchalter::DiagnoseSchalter(core::Monitor &m) : m_(m) {}

// Closing here also runs erzwungenEnde, so the monitor and whatever that callback captures must
// outlive this object.
DiagnoseSchalter::~DiagnoseSchalter()
{
    if (offen_)
        schliessen();
}

void DiagnoseSchalter::oeffnen(TraceRouter::Sink sink)
{
    TraceRouter::instance().attach(std::move(sink));
    // Must be set before the copy below, since an() reports false while offen_ is false.
    offen_ = true;
    erzwungenUebernehmen();
    m_.diagnose_offen_b = true;
}

void DiagnoseSchalter::schliessen()
{
    m_.diagnose_offen_b = false;
    TraceRouter::instance().detach();
    // detach() leaves the switches as they were; with offen_ cleared, an() is false and the copy
    // ends both forced states.
    offen_ = false;
    erzwungenUebernehmen();
    if (erzwungenEnde)
        erzwungenEnde();
}

bool DiagnoseSchalter::an(int kanal) const
{
    return offen_ && TraceRouter::instance().switchOn(kanal);
}

void DiagnoseSchalter::klick(int kanal, bool ein)
{
    if (!offen_)
        return;
    TraceRouter::instance().setSwitch(kanal, ein);
    // The copy comes before the test of the callback, so the monitor is updated even when no
    // erzwungenEnde is set.
    if ((kanal == kOnline || kanal == kOffline) && erzwungenUebernehmen() && erzwungenEnde)
        erzwungenEnde();
    // Both boxes have the same handler: the flag follows the collection switch.
    if (kanal == kIpsammlung || kanal == kDebugWanip)
        m_.ipsammlung_b = an(kIpsammlung);
    if (kanal == kRegistry && registryLeeren)
        registryLeeren(ein);
}

// Compares the monitor's flag before and after the copy: offline going from true to false yields
// true, ending forced online does not.
bool DiagnoseSchalter::erzwungenUebernehmen()
{
    const bool warOffline = m_.cb_offlineschalten;
    m_.cb_onlineschalten = an(kOnline);
    m_.cb_offlineschalten = an(kOffline);
    return warOffline && !m_.cb_offlineschalten;
}

QString DiagnoseSchalter::beschriftung(int kanal)
{
    if (kanal < 0 || kanal >= int(kChannels.size()))
        return {};
    QString text = QStringLiteral("cb_") + QLatin1String(kChannels[size_t(kanal)].data(),
                                                         qsizetype(kChannels[size_t(kanal)].size()));
    if (kanal == kRegistry)
        text += QStringLiteral(" leeren + beenden");
    return text;
}

bool DiagnoseSchalter::detail(int kanal)
{
    static const int details[] = {channelIndex(QStringLiteral("timer_debug")),
                                  channelIndex(QStringLiteral("ping_debug")),
                                  channelIndex(QStringLiteral("pingtest_debug")),
                                  channelIndex(QStringLiteral("tracert_debug"))};
    return std::find(std::begin(details), std::end(details), kanal) != std::end(details);
}

} // namespace quovex::diagnostics
