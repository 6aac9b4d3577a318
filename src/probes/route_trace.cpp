#include "probes/route_trace.h"

#include "diagnostics/trace.h"

namespace quovex::probes {

std::optional<TracertErgebnis> routeVerfolgen(const Icmp &icmp, const QString &tracertt_ip)
{
    constexpr int kHoechsteTtl = 255;
    debug_ausgabe(QStringLiteral("Tracert:tracertt_ip") + tracertt_ip, diagnostics::Kanal::tracert);
    const QString aufgeloest = icmp.GetIpAddressByName(tracertt_ip);
    if (aufgeloest.isEmpty() || aufgeloest == QLatin1String("0")) {
        debug_ausgabe(QStringLiteral("TTraceThread.Execute"), diagnostics::Kanal::keiner);
        return std::nullopt;
    }
    const std::unique_ptr<platform::EchoHandle> handle = icmp.echo().open();
    if (!handle) {
        debug_ausgabe(QStringLiteral("TTraceThread.Execute:INVALID_HANDLE_VALUE"), diagnostics::Kanal::keiner);
        return std::nullopt;
    }

    int ttl = -1;
    QString erstesOktett;
    // Hop, name and echo time keep the last answering hop's values through
    // silent probes, so a silent probe right after the destination counts as
    // reaching it again.
    QString hop;
    QString name;
    int rtt = 0;
    bool erreicht = false;
    bool abbruch = false;
    for (;;) {
        ++ttl;
        if (ttl > kHoechsteTtl) {
            debug_ausgabe(QStringLiteral("Tracert: TTL > 255, Abbruch"), diagnostics::Kanal::tracert);
            abbruch = true;
            break;
        }
        const int64_t antwort = icmp.TraceEcho(*handle, tracertt_ip, ttl);
        if (antwort != -1) {
            hop = FormatIp4(uint32_t(antwort));
            if (erstesOktett.isEmpty())
                erstesOktett = hop.section(u'.', 0, 0);
            name = icmp.GetNameByIpAddress(hop);
            int status = -500;
            rtt = icmp.Ping(hop, status);
            debug_ausgabe(QStringLiteral("Tracert:Hop %1 %2 %3 ms TTL %4").arg(hop, name).arg(rtt).arg(ttl),
                          diagnostics::Kanal::tracert);
        }
        const bool anders = hop.section(u'.', 0, 0) != erstesOktett;
        if (hop == tracertt_ip && erreicht)
            abbruch = true;
        if (hop == tracertt_ip) {
            erreicht = true;
            ttl = 1;
        }
        const bool fertig = rtt > 3 && anders && (!name.isEmpty() || erreicht);
        if (abbruch || fertig)
            break;
    }
    if (abbruch)
        return TracertErgebnis{};
    return TracertErgebnis{hop, erreicht ? QString::fromLatin1(kIxpName) : name};
}

} // namespace quovex::probes
