// The default routes as a netlink route dump lists them: which families have
// one, and the IPv6 routers by metric with their zones.

#include "platform/linux/linux_network_info.h"

#include <QtTest>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

using namespace quovex;

namespace {

// The flags are RTNH_F_ bits. message() merges those of a lone hop into rtm_flags and writes those
// of several hops into rtnh_flags, which is one byte wide.
struct Hop {
    int interfaceIndex = 0;
    QString gateway; ///< empty: none
    unsigned flags = 0;
};

/** One route as the kernel reports it. A single hop goes into the message's
 *  own attributes, several into RTA_MULTIPATH. */
struct Route {
    // The defaults describe an IPv6 default route in the main table: unicast, with prefix length 0
    // on both sides. A test changes just the field it is about.
    int family = AF_INET6;
    unsigned char type = RTN_UNICAST;
    unsigned char dstLen = 0;
    unsigned char srcLen = 0;
    uint32_t table = RT_TABLE_MAIN;
    uint32_t metric = 1024;
    std::vector<Hop> hops;
    unsigned flags = 0; ///< rtm_flags
};

// Copies the object's memory as it stands, in host byte order, which is how netlink headers and
// integers are laid out. T must be trivially copyable.
template <typename T>
QByteArray bytesOf(const T &value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

// Fills up to the next multiple of 4. Five bytes get (4 - 1) % 4 = 3 more, and eight get (4 - 0) %
// 4 = 0; without the outer modulo an aligned array would grow by four.
void pad(QByteArray &bytes)
{
    bytes.append((4 - bytes.size() % 4) % 4, '\0');
}

QByteArray attribute(unsigned short type, const QByteArray &payload)
{
    rtattr header{};
    // The length covers the 4-byte header and the payload but not the padding after it: 8 for a
    // 4-byte value, 20 for an IPv6 gateway.
    header.rta_len = static_cast<unsigned short>(RTA_LENGTH(payload.size()));
    header.rta_type = type;
    QByteArray bytes = bytesOf(header) + payload;
    pad(bytes);
    return bytes;
}

// Gateways travel in network byte order. toIPv4Address() returns a host-order number and needs the
// swap, while the IPv6 bytes are in network order already. The result is 4 or 16 bytes long.
QByteArray gatewayBytes(int family, const QString &text)
{
    const QHostAddress address(text);
    if (family == AF_INET)
        return bytesOf(qToBigEndian(address.toIPv4Address()));
    const Q_IPV6ADDR raw = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char *>(raw.c), 16);
}

// Builds the message from the inside out, since each length field needs the finished size of what
// it encloses. The type parameter lets a test wrap the same route in another kind of message.
QByteArray message(const Route &r, unsigned short type = RTM_NEWROUTE)
{
    rtmsg header{};
    header.rtm_family = static_cast<unsigned char>(r.family);
    header.rtm_dst_len = r.dstLen;
    header.rtm_src_len = r.srcLen;
    // The header has one byte for the table. Table 1000 therefore appears here as RT_TABLE_COMPAT,
    // and RTA_TABLE below carries the real number.
    header.rtm_table = static_cast<unsigned char>(r.table < 256 ? r.table : RT_TABLE_COMPAT);
    header.rtm_type = r.type;
    header.rtm_flags = r.flags;
    QByteArray payload = bytesOf(header);
    payload += attribute(RTA_TABLE, bytesOf(r.table));
    payload += attribute(RTA_PRIORITY, bytesOf(r.metric));
    if (r.hops.size() == 1) {
        const Hop &h = r.hops.front();
        payload += attribute(RTA_OIF, bytesOf(uint32_t(h.interfaceIndex)));
        if (!h.gateway.isEmpty())
            payload += attribute(RTA_GATEWAY, gatewayBytes(r.family, h.gateway));
        if (h.flags) {
            // The route header already stands at the front of the payload, so it is copied out,
            // changed and written back. The size stays the same and the attributes behind it do
            // not move.
            rtmsg flagged;
            std::memcpy(&flagged, payload.constData(), sizeof flagged);
            flagged.rtm_flags |= h.flags;
            payload.replace(0, sizeof flagged, bytesOf(flagged));
        }
    } else if (r.hops.size() > 1) {
        QByteArray hops;
        for (const Hop &h : r.hops) {
            const QByteArray inner
                = h.gateway.isEmpty() ? QByteArray()
                                      : attribute(RTA_GATEWAY, gatewayBytes(r.family, h.gateway));
            rtnexthop hop{};
            // A hop's length covers its own 8-byte header and the attributes nested in it, so 8 +
            // 20 = 28 with an IPv6 gateway. inner is padded already, which keeps the next hop
            // aligned.
            hop.rtnh_len = static_cast<unsigned short>(RTNH_LENGTH(inner.size()));
            hop.rtnh_flags = static_cast<unsigned char>(h.flags);
            hop.rtnh_ifindex = h.interfaceIndex;
            hops += bytesOf(hop) + inner;
        }
        payload += attribute(RTA_MULTIPATH, hops);
    }
    nlmsghdr nl{};
    // The route header has 12 bytes and each attribute is padded, so the total is a multiple of 4.
    // That is why the tests can join messages into a dump with a plain +.
    nl.nlmsg_len = static_cast<uint32_t>(NLMSG_HDRLEN + payload.size());
    nl.nlmsg_type = type;
    nl.nlmsg_flags = NLM_F_MULTI;
    return bytesOf(nl) + payload;
}

/** `m` with one more attribute at its end. */
QByteArray withAttribute(QByteArray m, unsigned short type, const QByteArray &payload)
{
    const QByteArray extra = attribute(type, payload);
    nlmsghdr header;
    std::memcpy(&header, m.constData(), sizeof header);
    // The message length has to grow by the padded size, 8 for a 4-byte payload. Otherwise the new
    // attribute would lie outside the message and be read as the start of the next one.
    header.nlmsg_len += uint32_t(extra.size());
    return m.replace(0, sizeof header, bytesOf(header)) + extra;
}

// The family stays at its default AF_INET6, so the gateway must be an IPv6 address.
Route via(const QString &gateway, int interfaceIndex, uint32_t metric = 1024)
{
    Route r;
    r.hops = {{interfaceIndex, gateway}};
    r.metric = metric;
    return r;
}

Route ofType(int family, unsigned char type, int interfaceIndex)
{
    Route r;
    r.family = family;
    r.type = type;
    // With the gateway empty, message() writes RTA_OIF but no RTA_GATEWAY.
    r.hops = {{interfaceIndex, {}}};
    return r;
}

// lo is not in the interface list that dump() hands over; the other three are.
constexpr int kLo = 1, kEth0 = 2, kWlan0 = 3, kPpp0 = 4;

} // namespace

class DefaultRoutesTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is a whole dump, one or more messages in a row, with the two family flags and the
    // router texts expected from it. The order of the routers counts.
    void dump_data()
    {
        QTest::addColumn<QByteArray>("dump");
        QTest::addColumn<bool>("ipv4");
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<QStringList>("routers");

        Route v4;
        v4.family = AF_INET;
        v4.hops = {{kEth0, QStringLiteral("192.168.1.1")}};
        QTest::newRow("IPv4 default via a gateway; IPv4 gateways are not listed")
            << message(v4) << true << false << QStringList{};
        Route ppp = ofType(AF_INET, RTN_UNICAST, kPpp0);
        QTest::newRow("IPv4 default through a device alone (default dev ppp0)")
            << message(ppp) << true << false << QStringList{};

        QTest::newRow("link-local router gets its interface as zone")
            << message(via(QStringLiteral("fe80::1"), kEth0)) << false << true
            << QStringList{"fe80::1%eth0"};
        QTest::newRow("routers by metric, ties in dump order; a global one has no zone")
            << message(via(QStringLiteral("fe80::9"), kWlan0, 600))
                   + message(via(QStringLiteral("2001:db8::1"), kEth0, 100))
                   + message(via(QStringLiteral("fe80::2"), kEth0, 600))
            << false << true << QStringList{"2001:db8::1", "fe80::9%wlan0", "fe80::2%eth0"};
        QTest::newRow("IPv6 default through a device alone: a route, no router")
            << message(ofType(AF_INET6, RTN_UNICAST, kPpp0)) << false << true << QStringList{};
        QTest::newRow("the same router by two routes is listed once")
            << message(via(QStringLiteral("fe80::1"), kEth0, 100))
                   + message(via(QStringLiteral("fe80::1"), kEth0, 1024))
            << false << true << QStringList{"fe80::1%eth0"};
        // Both routes have the metric 1024, so their order in the dump decides the order of the
        // routers.
        QTest::newRow("the same link-local address on two links is two routers")
            << message(via(QStringLiteral("fe80::1"), kEth0))
                   + message(via(QStringLiteral("fe80::1"), kWlan0))
            << false << true << QStringList{"fe80::1%eth0", "fe80::1%wlan0"};

        // The last two hops are flagged as unusable. They must drop out of the list without taking
        // the two good ones with them.
        Route multi;
        multi.hops = {{kEth0, QStringLiteral("fe80::1")},
                      {kWlan0, QStringLiteral("fe80::2")},
                      {kWlan0, QStringLiteral("fe80::3"), RTNH_F_LINKDOWN},
                      {kEth0, QStringLiteral("fe80::4"), RTNH_F_DEAD}};
        QTest::newRow("multipath: each live next hop, in order")
            << message(multi) << false << true << QStringList{"fe80::1%eth0", "fe80::2%wlan0"};
        // A lone hop's flags arrive in rtm_flags instead of rtnh_flags, so this row covers the
        // other place where they can stand.
        Route noCarrier = via(QStringLiteral("fe80::1"), kEth0);
        noCarrier.hops.front().flags = RTNH_F_LINKDOWN;
        // A copy, because v4 itself has to stay a good route for the rows further down.
        Route dead4 = v4;
        dead4.hops.front().flags = RTNH_F_DEAD;
        QTest::newRow("only through links without carrier or dead: no route")
            << message(noCarrier) + message(dead4) << false << false << QStringList{};

        // Eight messages, two families by four types. The interface is a known one, so only the
        // route type speaks against them.
        QByteArray rejects;
        for (const int family : {AF_INET, AF_INET6})
            for (const unsigned char type :
                 {RTN_UNREACHABLE, RTN_PROHIBIT, RTN_BLACKHOLE, RTN_THROW})
                rejects += message(ofType(family, type, kEth0));
        QTest::newRow("reject routes of every kind") << rejects << false << false << QStringList{};
        Route kernelsNull = ofType(AF_INET6, RTN_UNREACHABLE, kLo);
        kernelsNull.metric = 0xffffffff;
        // The second and third routes have an ordinary type, table and prefix. What sets them
        // apart from a listed default is their interface.
        QTest::newRow("unreachable ::/0 on lo, and a unicast one through lo")
            << message(kernelsNull) + message(via(QStringLiteral("fe80::1"), kLo))
                   + message(ofType(AF_INET, RTN_UNICAST, kLo))
            << false << false << QStringList{};

        // Each of these five routes differs from a default that counts in a single field, so
        // accepting one of them is enough to fail the row.
        Route prefix = via(QStringLiteral("fe80::1"), kEth0);
        prefix.dstLen = 64;
        Route otherTable = via(QStringLiteral("fe80::2"), kEth0);
        otherTable.table = 1000; // beyond the header's byte: only in RTA_TABLE
        Route compatTable = via(QStringLiteral("fe80::3"), kEth0);
        // 100 fits into the header's byte, so here the header and RTA_TABLE both name the table.
        compatTable.table = 100;
        Route fromPrefix = via(QStringLiteral("fe80::4"), kEth0);
        fromPrefix.srcLen = 48;
        Route cloned = via(QStringLiteral("fe80::5"), kEth0);
        cloned.flags = RTM_F_CLONED;
        QTest::newRow("no default: a prefix, other tables, from a prefix, a cached clone")
            << message(prefix) + message(otherTable) + message(compatTable) + message(fromPrefix)
                   + message(cloned)
            << false << false << QStringList{};
        QTest::newRow("an interface that is gone")
            << message(via(QStringLiteral("fe80::1"), 77)) << false << false << QStringList{};
        QTest::newRow("empty dump") << QByteArray() << false << false << QStringList{};

        // Bad input: what fits is read, nothing else.
        const QByteArray good = message(via(QStringLiteral("fe80::1"), kEth0));
        // An end marker of 16 + 4 bytes, hence the four zero bytes after it in the row. The good
        // route comes later in the same dump and must still be found, so the marker does not stop
        // the reading.
        nlmsghdr done{};
        done.nlmsg_len = NLMSG_HDRLEN + 4;
        done.nlmsg_type = NLMSG_DONE;
        QTest::newRow("other message kinds are passed over")
            << bytesOf(done) + QByteArray(4, '\0') + message(v4, RTM_NEWLINK)
                   + message(via(QStringLiteral("fe80::2"), kEth0), RTM_DELROUTE) + good
            << false << true << QStringList{"fe80::1%eth0"};
        QByteArray cutShort = good;
        // The header still claims the full length, one byte more than is left. The IPv4 route in
        // front of it must be read all the same.
        cutShort.chop(1);
        QTest::newRow("last message cut short")
            << message(v4) + cutShort << true << false << QStringList{};
        nlmsghdr tiny{};
        // A length of 18 leaves two bytes of payload, too few for the 12-byte route header. The
        // next message starts at the aligned offset 20, so the row puts four bytes after the
        // header.
        tiny.nlmsg_len = NLMSG_HDRLEN + 2;
        tiny.nlmsg_type = RTM_NEWROUTE;
        QTest::newRow("route message too short for its header, then a good one")
            << bytesOf(tiny) + QByteArray(4, '\0') + good << false << true
            << QStringList{"fe80::1%eth0"};
        // A length of zero gives no step to the next message, so the good route behind it must not
        // be found.
        nlmsghdr zero{};
        QTest::newRow("header of length zero ends the reading")
            << bytesOf(zero) + good << false << false << QStringList{};
        // The true length is 4 + 16 = 20. On a little-endian machine the changed byte is the low
        // one of the length, which then reads 40 and points 20 bytes past the end. The interface
        // attribute comes earlier, so the route itself still counts.
        QByteArray overlong = good;
        // The gateway, the message's last 20 bytes, claims 40.
        overlong[overlong.size() - 20] = char(40);
        QTest::newRow("attribute longer than its message: the route has no router")
            << overlong << false << true << QStringList{};
        // The attribute is well formed, with 4 + 4 bytes inside the message's length. Only its
        // payload is too short for an IPv6 address of 16 bytes.
        const QByteArray shortGateway = withAttribute(message(ofType(AF_INET6, RTN_UNICAST, kEth0)),
                                                      RTA_GATEWAY, QByteArray(4, '\x7f'));
        QTest::newRow("IPv6 gateway of four bytes is no router")
            << shortGateway << false << true << QStringList{};
        QByteArray badHop = message(multi);
        // The multipath attribute ends the message: four hops of 8 + 20 bytes.
        // The first one's length claims 255.
        badHop[badHop.size() - 4 * (8 + 20)] = char(0xff);
        // The lengths chain the hops together, so a wrong first one also hides the three behind
        // it. The route then has no interface at all and does not count.
        QTest::newRow("multipath hop longer than its attribute")
            << badHop << false << false << QStringList{};
        QByteArray noise(512, '\0');
        // A fixed formula gives the same bytes on each run: 11, 84, 157, 230 and so on. Read as a
        // message length in either byte order, these four claim far more than the 512 bytes there
        // are.
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 73 + 11) & 0xff);
        QTest::newRow("noise") << noise << false << false << QStringList{};
    }
    void dump()
    {
        QFETCH(QByteArray, dump);
        QFETCH(QStringList, routers);
        // The order is not that of the indices, so a zone looked up by position instead of by
        // index would come out wrong.
        const std::vector<platform::Interface> interfaces{{QStringLiteral("wlan0"), kWlan0},
                                                          {QStringLiteral("eth0"), kEth0},
                                                          {QStringLiteral("ppp0"), kPpp0}};
        const platform::DefaultRouteReading r = platform::defaultRoutesFromDump(dump, interfaces);
        QTEST(r.routes.ipv4, "ipv4");
        QTEST(r.routes.ipv6, "ipv6");
        QStringList found;
        // toString() appends the zone after a percent sign when the address has one, so the
        // comparison checks address, zone and order together.
        for (const QHostAddress &a : r.ipv6Gateways)
            found << a.toString();
        QCOMPARE(found, routers);
    }
};

// The test needs no window system. The include below brings in the moc output that a Q_OBJECT
// class declared in a .cpp file needs.
QTEST_GUILESS_MAIN(DefaultRoutesTest)
#include "default_routes_test.moc"
