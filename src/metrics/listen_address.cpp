#include "metrics/listen_address.h"

#include <QRegularExpression>

namespace quovex::metrics {

std::optional<ListenAddress> parseListenAddress(const QString &text)
{
    static const QRegularExpression shape(
        QStringLiteral(
            R"(^(?:(\d{1,3}(?:\.\d{1,3}){3})|\[([0-9A-Fa-f:.]+)\]|(localhost)):(\d{1,5})$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const uint port = m.captured(4).toUInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    ListenAddress address;
    address.port = quint16(port);
    if (m.hasCaptured(3)) {
        address.host = QHostAddress(QHostAddress::LocalHost);
    } else if (m.hasCaptured(1)) {
        if (!address.host.setAddress(m.captured(1))
            || address.host.protocol() != QAbstractSocket::IPv4Protocol)
            return std::nullopt;
    } else {
        if (!address.host.setAddress(m.captured(2))
            || address.host.protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
    }
    return address;
}

} // namespace quovex::metrics
