/*
 * Runs the probes behind the diagnostics buttons and turns each outcome into text lines that the
 * caller puts in its list. Apart from the page fetch, the probes finish inside the call, so the
 * interface waits for them. They read their state from the monitor and reach the timer, the log
 * and the restart window through the environment, whose unset members make an action do nothing.
 * The page fetch goes to a worker and comes back through a hand-back that first checks whether
 * this object still exists.
 */
#include "presentation/diagnostics_actions.h"

#include "core/monitor.h"
#include "probes/icmp.h"
#include "probes/local_addresses.h"
#include "probes/public_address.h"

#include <QFile>
#include <QTimer>

#ifndef QUOVEX_PHP_TEST_PAGE
// A build that overrides this must supply a quoted string literal, because QStringLiteral accepts
// nothing else.
#define QUOVEX_PHP_TEST_PAGE "http://localhost/s/test.php?cmd=132"
#endif

namespace quovex::presentation {

QString DiagnosticsEnvironment::defaultPhpPage()
{
    return QStringLiteral(QUOVEX_PHP_TEST_PAGE);
}

QString traceListText(const QStringList &lines)
{
    QString text = lines.join(u'\n');
    // The pair goes first so that it counts as one break: "a\r\nb" becomes "a\nb". With the lone
    // '\r' replaced first, it would become "a\n\nb" and show an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// The environment is held by reference, so it must outlive this object; members set later take
// effect at the next call.
DiagnosticsActions::DiagnosticsActions(core::Monitor &m, const DiagnosticsEnvironment &environment)
    : m_(m), environment_(environment)
{}

QStringList DiagnosticsActions::toggleTimer()
{
    if (!environment_.timer)
        return {};
    if (environment_.timer->isActive()) {
        const QString line = QStringLiteral("Timer (%1) aus.").arg(environment_.timer->interval());
        environment_.timer->stop();
        return {line};
    }
    // Without an argument, start() reuses the interval the timer already has.
    environment_.timer->start();
    return {QStringLiteral("Timer an")};
}

QStringList DiagnosticsActions::gatewayAddress()
{
    return {QStringLiteral("routeriplanv4:")
            + probes::findGatewayAddress(m_.makeIcmp(), m_.services().network)};
}

QStringList DiagnosticsActions::routeTrace(const QString &address)
{
    const QString line
        = address + QStringLiteral(" : ")
          + (probes::isDottedIpv4(address) ? QStringLiteral("ja") : QStringLiteral("nein"));
    // Starts whatever the verdict was: the text typed in only reaches the line above, not the
    // trace.
    m_.startRouteTrace();
    return {line};
}

QStringList DiagnosticsActions::optionsWindowState()
{
    return {m_.optionsOpen() ? QStringLiteral("Quovex_options <> nil")
                             : QStringLiteral("Quovex_options = nil")};
}

QStringList DiagnosticsActions::pingAddresses()
{
    QStringList lines;
    // Shows entries 1 to 7; index 0 is not listed.
    for (int i = 1; i <= 7; ++i)
        lines << QStringLiteral("ping_liste_ipws[%1]:").arg(i) + m_.target().list()[size_t(i)];
    lines << QStringLiteral("aktuelle ping_ip:") + m_.target().pingAddress()
          << QStringLiteral("aktuelle ping_ws:") + m_.target().pingHostName()
          << QStringLiteral("aktuelle ping_ipws:") + m_.target().target();
    return lines;
}

void DiagnosticsActions::fetchPhpPage(std::function<void(const QStringList &)> done)
{
    probes::PageFetchOptions options;
    // The limits are read here, before the work starts, so the worker never touches the monitor.
    options.timeoutMs = m_.discovery().pageTimeoutMs();
    options.maxBytes = m_.discovery().pageMaxBytes();
    // The worker gets copies only: the window may be closed long before a slow
    // page arrives.
    m_.services().workers.start([http = m_.services().http, page = environment_.phpPage, options,
                                 alive = std::weak_ptr<int>(alive_),
                                 done = std::move(done)]() mutable -> platform::Workers::HandBack {
        const QString line = QStringLiteral("phpl: ") + probes::fetchPage(http, page, options);
        return [alive = std::move(alive), done = std::move(done), line] {
            // Tested in the hand-back on the interface thread, not in the worker, because the
            // object may go away while the page is loading.
            if (!alive.expired() && done)
                done({line});
        };
    });
}

QStringList DiagnosticsActions::hostNameOfTarget()
{
    const QString ip = m_.target().pingAddress();
    return {QStringLiteral("Name from ping_ip:") + ip + u':' + m_.makeIcmp().nameByAddress(ip)};
}

void DiagnosticsActions::saveLog()
{
    if (environment_.saveLog)
        environment_.saveLog();
}

QStringList DiagnosticsActions::gatewayTest()
{
    const uint32_t start = m_.services().clock.nowMs();
    platform::NetworkInfo *network = m_.services().network;
    QStringList lines = network ? network->gateways() : QStringList();
    // Without a network service the answer is just the duration line.
    if (network)
        for (const QHostAddress &router : network->ipv6Gateways())
            lines << probes::formatAddress(router);
    lines << QStringLiteral("Dauer: ")
                 + QString::number(platform::elapsedMs(m_.services().clock.nowMs(), start));
    return lines;
}

QStringList DiagnosticsActions::ipv6Address()
{
    return {QStringLiteral("ipv6: ")
            + probes::localIpv6Address(m_.services().network, m_.hostInfo().machineName())};
}

QStringList DiagnosticsActions::addressOfPublicHost()
{
    return {QStringLiteral("GetIpAddressByName: ")
            + m_.makeIcmp().addressByName(environment_.publicHostName)};
}

void DiagnosticsActions::showRestartWindow()
{
    m_.menuClosed();
    if (environment_.toggleRestartWindow)
        environment_.toggleRestartWindow();
}

QString DiagnosticsActions::cpuSpeed()
{
    return m_.cpuClockRate();
}

QStringList DiagnosticsActions::publicAddressTest()
{
    m_.setPageTest(true, publicAddressTestPage());
    QString answer;
    try {
        answer = probes::discoverPublicAddress(m_.discovery().job(), m_.services().http).result;
    } catch (...) {
        // A collection run that cannot write its file: the answer stays empty.
    }
    // Reached after a failed probe too, since the catch above swallows every exception; otherwise
    // the test page would stay set.
    m_.setPageTest(false);
    return {QStringLiteral("WAN-IP:") + answer};
}

QString DiagnosticsActions::publicAddressTestPage()
{
    QFile file(QStringLiteral(":/quovex/wanip_testseite.html"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll());
}

} // namespace quovex::presentation
