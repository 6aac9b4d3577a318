#include "metrics/metrics_format.h"

#include <cstdlib>

namespace quovex::metrics {

namespace {

using journal::OutageScope;

constexpr OutageScope kScopes[] = {OutageScope::Internet, OutageScope::Local, OutageScope::Unknown};

class Writer {
public:
    void family(const char *name, const char *type, const char *help)
    {
        text_ += "# HELP ";
        text_ += name;
        text_ += ' ';
        text_ += help;
        text_ += "\n# TYPE ";
        text_ += name;
        text_ += ' ';
        text_ += type;
        text_ += '\n';
    }
    void sample(const char *name, const QByteArray &value)
    {
        text_ += name;
        text_ += ' ';
        text_ += value;
        text_ += '\n';
    }
    void sample(const char *name, const char *label, const QString &labelValue,
                const QByteArray &value)
    {
        text_ += name;
        text_ += '{';
        text_ += label;
        text_ += "=\"";
        text_ += escapeLabelValue(labelValue).toUtf8();
        text_ += "\"} ";
        text_ += value;
        text_ += '\n';
    }
    QByteArray take() { return std::move(text_); }

private:
    QByteArray text_;
};

QByteArray number(quint64 n)
{
    return QByteArray::number(n);
}

} // namespace

QString escapeLabelValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'"')
            out += QLatin1String("\\\"");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

QByteArray secondsFromUs(qint64 us)
{
    const qint64 whole = us / 1000000;
    qint64 fraction = std::llabs(us % 1000000);
    QByteArray text = (us < 0 && whole == 0) ? QByteArray("-0") : QByteArray::number(whole);
    if (fraction == 0)
        return text;
    QByteArray digits = QByteArray::number(fraction).rightJustified(6, '0');
    while (digits.endsWith('0'))
        digits.chop(1);
    return text + '.' + digits;
}

QByteArray formatMetrics(const MetricsSnapshot &s)
{
    Writer w;
    w.family("quovex_up", "gauge",
             "Whether the monitor judges the connection online (1) or offline (0).");
    w.sample("quovex_up", s.up ? "1" : "0");

    w.family("quovex_rtt_seconds", "histogram", "Round-trip times of the answered pings.");
    quint64 cumulative = 0;
    for (size_t i = 0; i < kRttBoundsUs.size(); ++i) {
        cumulative += s.rtt.buckets[i];
        w.sample("quovex_rtt_seconds_bucket", "le",
                 QString::fromLatin1(secondsFromUs(kRttBoundsUs[i])), number(cumulative));
    }
    w.sample("quovex_rtt_seconds_bucket", "le", QStringLiteral("+Inf"), number(s.rtt.count));
    w.sample("quovex_rtt_seconds_sum", secondsFromUs(s.rtt.sumUs));
    w.sample("quovex_rtt_seconds_count", number(s.rtt.count));

    if (s.lastRttUs) {
        w.family("quovex_last_rtt_seconds", "gauge", "Round-trip time of the last answered ping.");
        w.sample("quovex_last_rtt_seconds", secondsFromUs(*s.lastRttUs));
    }

    w.family("quovex_echo_requests_total", "counter",
             "Pings whose result has come back, answered or not.");
    w.sample("quovex_echo_requests_total", number(s.echoRequests));
    w.family("quovex_echo_replies_total", "counter", "Pings that were answered.");
    w.sample("quovex_echo_replies_total", number(s.echoReplies));

    if (s.gatewayUp) {
        w.family("quovex_gateway_up", "gauge",
                 "Whether the default gateway answered its last echo (1) or not (0).");
        w.sample("quovex_gateway_up", *s.gatewayUp ? "1" : "0");
    }

    w.family("quovex_outages_total", "counter",
             "Outages of the connection, counted when they end, by the scope they had at "
             "their end (internet, local, unknown); an outage still going on is not counted yet.");
    for (OutageScope scope : kScopes)
        w.sample("quovex_outages_total", "scope", journal::scopeName(scope),
                 number(s.outagesOf(scope).count));
    w.family("quovex_outage_seconds_total", "counter",
             "Length of the outages, added when they end, by the scope they had at their end.");
    for (OutageScope scope : kScopes)
        w.sample("quovex_outage_seconds_total", "scope", journal::scopeName(scope),
                 secondsFromUs(s.outagesOf(scope).ms * 1000));

    if (!s.target.isEmpty()) {
        w.family("quovex_target_info", "gauge", "The address or host name that is pinged.");
        w.sample("quovex_target_info", "target", s.target, "1");
    }
    if (!s.publicAddress.isEmpty()) {
        w.family("quovex_public_address_info", "gauge", "The public address last found.");
        w.sample("quovex_public_address_info", "address", s.publicAddress, "1");
    }
    w.family("quovex_build_info", "gauge", "The program's version.");
    w.sample("quovex_build_info", "version", s.version, "1");
    return w.take();
}

} // namespace quovex::metrics
