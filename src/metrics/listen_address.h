#pragma once

#include <QHostAddress>
#include <QString>
#include <optional>

namespace quovex::metrics {

/** Where the metrics endpoint listens. */
struct ListenAddress {
    QHostAddress host;
    quint16 port = 0;
};

/** "host:port" as the setting "metrics-listen" holds it: the host an IPv4
 *  address in dotted quad form, an IPv6 address in brackets ("[::1]:9101") or
 *  "localhost" (which listens on 127.0.0.1); the port 1..65535. Nothing for
 *  any other text, the empty one included. */
std::optional<ListenAddress> parseListenAddress(const QString &text);

} // namespace quovex::metrics
