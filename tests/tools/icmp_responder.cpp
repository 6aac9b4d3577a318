// A scripted ICMP and ICMPv6 peer for tests that run in a network namespace of
// their own. It reads every echo request that reaches the namespace (the
// kernel's own echo answers are switched off there) and answers as the options
// say. Every ADDR is IPv4 or IPv6; the answers to a request are of its family.
//
//   --host ADDR[=MS]          echo reply from ADDR after MS ms (default 0)
//   --unreachable ADDR[/LEN]=FROM[:CODE]
//                             "destination unreachable" (ICMP type 3, ICMPv6
//                             type 1; CODE, default 1) from router FROM for
//                             requests to ADDR or the prefix; an IPv6 FROM
//                             with a code in brackets: [2001:db8::1]:4
//   --route DEST=HOP1,HOP2,.. a request to DEST with time-to-live (hop limit) i
//                             <= number of hops gets "time exceeded" from HOPi
//                             (after HOPi's --host delay, if any); larger TTLs
//                             go on as usual
//   --junk ADDR               before answering a request to ADDR, send the asker
//                             a burst of packets it must ignore
//   --log FILE                one line per request: "request dst=A ttl=T id=I seq=S"
//   --ready FILE              created once the sockets are open
//
// Requests to any other address are left unanswered. Every address involved
// must be local to the namespace (on lo), or the replies are not delivered.
// It refuses to run where any interface other than lo or a veth exists.

#include "platform/linux/linux_echo.h"

#include <arpa/inet.h>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <queue>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

/* An address of either family: IPv6, or IPv4 mapped into it (::ffff:a.b.c.d). */
using Address = std::array<uint8_t, 16>;

bool isIpv4(const Address &a)
{
    static const uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::equal(mapped, mapped + 12, a.begin());
}

struct Unreachable {
    Address network;
    int bits; // of the 128, as mapped for IPv4
    Address from;
    int code;
    bool contains(const Address &a) const
    {
        for (int i = 0; i < bits; ++i)
            if ((a[size_t(i / 8)] ^ network[size_t(i / 8)]) & (0x80 >> (i % 8)))
                return false;
        return true;
    }
};

struct Config {
    std::map<Address, int> hosts; // address -> delay ms
    std::vector<Unreachable> unreachable;
    std::map<Address, std::vector<Address>> routes;
    std::vector<Address> junk;
    FILE *log = nullptr;
    std::string readyFile;
    bool ipv6() const
    {
        auto any6 = [](const Address &a) { return !isIpv4(a); };
        return std::any_of(hosts.begin(), hosts.end(), [&](auto &h) { return any6(h.first); })
               || std::any_of(routes.begin(), routes.end(), [&](auto &r) { return any6(r.first); })
               || std::any_of(unreachable.begin(), unreachable.end(),
                              [&](auto &u) { return any6(u.network); });
    }
};

struct Pending {
    Clock::time_point due;
    std::vector<uint8_t> packet; // complete IP packet
    Address destination;
    bool operator>(const Pending &other) const { return due > other.due; }
};

[[noreturn]] void usage(const char *why)
{
    std::fprintf(stderr, "icmp_responder: %s\n", why);
    std::exit(2);
}

Address mappedIpv4(const uint8_t *bytes)
{
    Address a{};
    a[10] = a[11] = 0xff;
    std::copy(bytes, bytes + 4, a.begin() + 12);
    return a;
}

Address parseAddress(const std::string &text)
{
    Address a{};
    uint8_t v4[4];
    if (::inet_pton(AF_INET, text.c_str(), v4) == 1)
        return mappedIpv4(v4);
    if (::inet_pton(AF_INET6, text.c_str(), a.data()) != 1)
        usage(("bad address " + text).c_str());
    return a;
}

std::pair<std::string, std::string> splitAt(const std::string &text, char sep)
{
    const auto at = text.find(sep);
    if (at == std::string::npos)
        return {text, {}};
    return {text.substr(0, at), text.substr(at + 1)};
}

Config parseArguments(int argc, char **argv)
{
    Config config;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            usage(("missing value after " + option).c_str());
        const std::string value = argv[++i];
        if (option == "--host") {
            const auto [address, delay] = splitAt(value, '=');
            config.hosts[parseAddress(address)] = delay.empty() ? 0 : std::atoi(delay.c_str());
        } else if (option == "--unreachable") {
            const auto [target, router] = splitAt(value, '=');
            const auto [network, length] = splitAt(target, '/');
            // An IPv6 router with a code is written in brackets: [2001:db8::1]:4.
            std::string from = router, code;
            if (router.size() > 1 && router[0] == '[') {
                const auto [inside, after] = splitAt(router.substr(1), ']');
                from = inside;
                code = after.empty() ? after : after.substr(1);
            } else if (std::count(router.begin(), router.end(), ':') == 1) {
                std::tie(from, code) = splitAt(router, ':');
            }
            const Address net = parseAddress(network);
            const int bits
                = length.empty() ? 128 : std::atoi(length.c_str()) + (isIpv4(net) ? 96 : 0);
            config.unreachable.push_back(
                {net, bits, parseAddress(from), code.empty() ? 1 : std::atoi(code.c_str())});
        } else if (option == "--route") {
            auto [destination, hops] = splitAt(value, '=');
            auto &list = config.routes[parseAddress(destination)];
            while (!hops.empty()) {
                const auto [hop, rest] = splitAt(hops, ',');
                list.push_back(parseAddress(hop));
                hops = rest;
            }
        } else if (option == "--junk") {
            config.junk.push_back(parseAddress(value));
        } else if (option == "--log") {
            config.log = std::fopen(value.c_str(), "a");
            if (!config.log)
                usage("cannot open the log");
        } else if (option == "--ready") {
            config.readyFile = value;
        } else {
            usage(("unknown option " + option).c_str());
        }
    }
    return config;
}

/* The machine's namespace has real network devices; ours hold only lo and veth
 * pairs between namespaces that a test made. Anything else: refuse. */
void refuseMachineNamespace()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    struct if_nameindex *names = ::if_nameindex();
    if (fd < 0 || !names)
        usage("cannot list the network interfaces");
    for (const struct if_nameindex *n = names; n->if_index != 0; ++n) {
        ifreq ifr{};
        std::strncpy(ifr.ifr_name, n->if_name, IFNAMSIZ - 1);
        if (::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0 && (ifr.ifr_flags & IFF_LOOPBACK))
            continue;
        ethtool_drvinfo info{};
        info.cmd = ETHTOOL_GDRVINFO;
        ifr.ifr_data = reinterpret_cast<char *>(&info);
        if (::ioctl(fd, SIOCETHTOOL, &ifr) == 0 && std::strcmp(info.driver, "veth") == 0)
            continue;
        usage(("interface " + std::string(n->if_name)
               + " may lead outside: run me only in a test's own network namespace")
                  .c_str());
    }
    ::if_freenameindex(names);
    ::close(fd);
}

/* The IP header of the destination's family for `payload` bytes of ICMP or ICMPv6. */
std::vector<uint8_t> ipHeader(const Address &from, const Address &to, size_t payload)
{
    std::vector<uint8_t> header;
    if (isIpv4(to)) {
        header.assign(20, 0);
        header[0] = 0x45;
        header[8] = 64;
        header[9] = IPPROTO_ICMP;
        std::copy(from.begin() + 12, from.end(), header.begin() + 12);
        std::copy(to.begin() + 12, to.end(), header.begin() + 16);
    } else {
        header.assign(40, 0);
        header[0] = 0x60;
        header[4] = uint8_t(payload >> 8);
        header[5] = uint8_t(payload);
        header[6] = IPPROTO_ICMPV6;
        header[7] = 64;
        std::copy(from.begin(), from.end(), header.begin() + 8);
        std::copy(to.begin(), to.end(), header.begin() + 24);
    }
    return header;
}

/* An IP packet of the destination's family from `from` to `to` carrying `icmp`
 * (ICMP or ICMPv6), whose checksum is filled in unless `breakChecksum`. */
std::vector<uint8_t> ipPacket(const Address &from, const Address &to, std::vector<uint8_t> icmp,
                              bool breakChecksum = false)
{
    const bool v4 = isIpv4(to);
    if (icmp.size() >= 4) {
        icmp[2] = icmp[3] = 0;
        // ICMPv6 also sums a pseudo-header: the addresses, the length, the next header.
        std::vector<uint8_t> summed;
        if (!v4) {
            summed.assign(from.begin(), from.end());
            summed.insert(summed.end(), to.begin(), to.end());
            const uint32_t length = uint32_t(icmp.size());
            summed.insert(summed.end(),
                          {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8),
                           uint8_t(length), 0, 0, 0, IPPROTO_ICMPV6});
        }
        summed.insert(summed.end(), icmp.begin(), icmp.end());
        uint16_t sum = quovex::platform::internetChecksum(summed.data(), summed.size());
        if (breakChecksum)
            sum ^= 0x00ff;
        icmp[2] = uint8_t(sum >> 8);
        icmp[3] = uint8_t(sum);
    }
    std::vector<uint8_t> packet = ipHeader(from, to, icmp.size());
    packet.insert(packet.end(), icmp.begin(), icmp.end());
    return packet;
}

/* One request as it arrived: IP header and ICMP message. */
struct Request {
    std::vector<uint8_t> ip; // whole packet (IPv6: the header rebuilt from what the socket tells)
    size_t headerLength;
    Address source, destination;
    int ttl;
    bool ipv6() const { return !isIpv4(destination); }
    const uint8_t *icmp() const { return ip.data() + headerLength; }
    size_t icmpLength() const { return ip.size() - headerLength; }
};

std::vector<uint8_t> echoReply(const Request &r, int idDelta = 0, int seqDelta = 0)
{
    std::vector<uint8_t> icmp(r.icmp(), r.icmp() + r.icmpLength());
    icmp[0] = r.ipv6() ? ICMP6_ECHO_REPLY : 0;
    icmp[1] = 0;
    const uint16_t id = uint16_t((icmp[4] << 8 | icmp[5]) + idDelta);
    const uint16_t seq = uint16_t((icmp[6] << 8 | icmp[7]) + seqDelta);
    icmp[4] = uint8_t(id >> 8), icmp[5] = uint8_t(id);
    icmp[6] = uint8_t(seq >> 8), icmp[7] = uint8_t(seq);
    return icmp;
}

enum class Error { TimeExceeded, Unreachable };

/* An ICMP error quoting the request's IP header and first 8 bytes, as routers
 * do; an ICMPv6 error quotes the whole request, as far as it fits in 1280 bytes. */
std::vector<uint8_t> icmpError(const Request &r, Error error, int code)
{
    const size_t quoted = r.ipv6() ? std::min<size_t>(r.ip.size(), 1280 - 48) : r.headerLength + 8;
    std::vector<uint8_t> icmp(8 + quoted, 0);
    if (r.ipv6())
        icmp[0] = error == Error::TimeExceeded ? ICMP6_TIME_EXCEEDED : ICMP6_DST_UNREACH;
    else
        icmp[0] = error == Error::TimeExceeded ? 11 : 3;
    icmp[1] = uint8_t(code);
    std::copy(r.ip.begin(), r.ip.begin() + long(quoted), icmp.begin() + 8);
    return icmp;
}

/* Packets that an echo client must pass over while it waits for its answer. */
std::vector<std::vector<uint8_t>> junkFor(const Request &r)
{
    const Address &from = r.destination, &to = r.source;
    std::vector<std::vector<uint8_t>> junk;
    junk.push_back(ipPacket(from, to, echoReply(r, 0x5555))); // someone else's identifier
    junk.push_back(ipPacket(from, to, echoReply(r, 0, -1))); // an earlier sequence number
    junk.push_back(ipPacket(from, to, echoReply(r), true)); // damaged checksum
    auto shortReply = ipPacket(from, to, echoReply(r));
    shortReply.resize(r.headerLength + 4); // cut inside the ICMP header
    junk.push_back(shortReply);
    auto otherSeq = icmpError(r, Error::TimeExceeded, 0); // error about another request
    otherSeq[8 + r.headerLength + 7] ^= 0x01;
    junk.push_back(ipPacket(from, to, otherSeq));
    auto otherDestination = icmpError(r, Error::Unreachable, 1); // error about another address
    otherDestination[8 + (r.ipv6() ? 39 : 19)] ^= 0x01; // the quoted destination's last byte
    junk.push_back(ipPacket(from, to, otherDestination));
    // A message of another kind: a timestamp request, an ICMPv6 node information query.
    junk.push_back(ipPacket(from, to, {uint8_t(r.ipv6() ? 139 : 13), 0, 0, 0, 0, 0, 0, 1}));
    return junk;
}

std::optional<Request> parseRequest(const uint8_t *data, size_t length)
{
    if (length < 20 || data[0] >> 4 != 4)
        return std::nullopt;
    const size_t header = size_t(data[0] & 0x0f) * 4;
    if (header < 20 || length < header + 8 || data[9] != IPPROTO_ICMP || data[header] != 8)
        return std::nullopt;
    Request r;
    r.ip.assign(data, data + length);
    r.headerLength = header;
    r.source = mappedIpv4(data + 12);
    r.destination = mappedIpv4(data + 16);
    r.ttl = data[8];
    return r;
}

/* An ICMPv6 request as a raw socket hands it over: the message alone, the
 * sender in `from`, destination and hop limit in the ancillary data. */
std::optional<Request> parseRequest6(const uint8_t *data, size_t length, const sockaddr_in6 &from,
                                     msghdr &msg)
{
    if (length < 8 || data[0] != ICMP6_ECHO_REQUEST)
        return std::nullopt;
    Request r;
    std::memcpy(r.source.data(), &from.sin6_addr, 16);
    bool haveDestination = false, haveHopLimit = false;
    for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != IPPROTO_IPV6)
            continue;
        if (c->cmsg_type == IPV6_PKTINFO && c->cmsg_len >= CMSG_LEN(sizeof(in6_pktinfo))) {
            in6_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            std::memcpy(r.destination.data(), &info.ipi6_addr, 16);
            haveDestination = true;
        } else if (c->cmsg_type == IPV6_HOPLIMIT && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
            std::memcpy(&r.ttl, CMSG_DATA(c), sizeof r.ttl);
            haveHopLimit = true;
        }
    }
    if (!haveDestination || !haveHopLimit)
        return std::nullopt;
    r.ip = ipHeader(r.source, r.destination, length);
    r.ip[7] = uint8_t(r.ttl);
    r.ip.insert(r.ip.end(), data, data + length);
    r.headerLength = 40;
    return r;
}

std::string text(const Address &address)
{
    char buffer[INET6_ADDRSTRLEN];
    if (isIpv4(address))
        ::inet_ntop(AF_INET, address.data() + 12, buffer, sizeof buffer);
    else
        ::inet_ntop(AF_INET6, address.data(), buffer, sizeof buffer);
    return buffer;
}

void ignoreKernelEchoes(const char *sysctl)
{
    const int fd = ::open(sysctl, O_WRONLY);
    if (fd < 0 || ::write(fd, "1\n", 2) != 2)
        usage((std::string("cannot set ") + sysctl).c_str());
    ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    Config config = parseArguments(argc, argv);
    refuseMachineNamespace();
    ::signal(SIGPIPE, SIG_IGN);
    const bool ipv6 = config.ipv6();

    // This responder answers instead of the kernel; in this namespace only.
    ignoreKernelEchoes("/proc/sys/net/ipv4/icmp_echo_ignore_all");
    if (ipv6)
        ignoreKernelEchoes("/proc/sys/net/ipv6/icmp/echo_ignore_all");

    const int in = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    const int out = ::socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
    if (in < 0 || out < 0)
        usage("cannot open raw sockets (root needed)");
    icmp_filter onlyRequests{~(1u << 8)};
    ::setsockopt(in, SOL_RAW, ICMP_FILTER, &onlyRequests, sizeof onlyRequests);
    int in6 = -1, out6 = -1;
    if (ipv6) {
        in6 = ::socket(AF_INET6, SOCK_RAW, IPPROTO_ICMPV6);
        out6 = ::socket(AF_INET6, SOCK_RAW, IPPROTO_RAW); // we write the IPv6 header
        const int on = 1;
        icmp6_filter onlyRequests6;
        ICMP6_FILTER_SETBLOCKALL(&onlyRequests6);
        ICMP6_FILTER_SETPASS(ICMP6_ECHO_REQUEST, &onlyRequests6);
        if (in6 < 0 || out6 < 0
            || ::setsockopt(in6, IPPROTO_ICMPV6, ICMP6_FILTER, &onlyRequests6, sizeof onlyRequests6)
                   != 0
            || ::setsockopt(in6, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on) != 0
            || ::setsockopt(in6, IPPROTO_IPV6, IPV6_RECVHOPLIMIT, &on, sizeof on) != 0)
            usage("cannot open raw IPv6 sockets");
    }

    if (!config.readyFile.empty())
        std::fclose(std::fopen(config.readyFile.c_str(), "w"));

    auto transmit = [&](const std::vector<uint8_t> &packet, const Address &to) {
        if (isIpv4(to)) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            std::memcpy(&address.sin_addr, to.data() + 12, 4);
            ::sendto(out, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr *>(&address),
                     sizeof address);
        } else {
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            std::memcpy(&address.sin6_addr, to.data(), 16);
            ::sendto(out6, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr *>(&address),
                     sizeof address);
        }
    };
    auto delayOf = [&](const Address &address) {
        const auto it = config.hosts.find(address);
        return it == config.hosts.end() ? 0 : it->second;
    };

    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending;
    uint8_t buffer[65536];
    alignas(cmsghdr) uint8_t control[256];
    for (;;) {
        timespec wait{1, 0};
        if (!pending.empty()) {
            const auto left = std::max(pending.top().due - Clock::now(), Clock::duration::zero());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait = {time_t(ns / 1000000000), long(ns % 1000000000)};
        }
        pollfd pfds[2] = {{in, POLLIN, 0}, {in6, POLLIN, 0}};
        ::ppoll(pfds, ipv6 ? 2 : 1, &wait, nullptr);
        while (!pending.empty() && pending.top().due <= Clock::now()) {
            transmit(pending.top().packet, pending.top().destination);
            pending.pop();
        }
        std::optional<Request> request;
        if (pfds[0].revents & POLLIN) {
            const ssize_t n = ::recv(in, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                request = parseRequest(buffer, size_t(n));
        } else if (ipv6 && (pfds[1].revents & POLLIN)) {
            sockaddr_in6 from{};
            iovec iov{buffer, sizeof buffer};
            msghdr msg{};
            msg.msg_name = &from;
            msg.msg_namelen = sizeof from;
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(in6, &msg, MSG_DONTWAIT);
            if (n > 0)
                request = parseRequest6(buffer, size_t(n), from, msg);
        }
        if (!request)
            continue;
        const Request &r = *request;
        const auto now = Clock::now();
        if (config.log) {
            const uint8_t *icmp = r.icmp();
            std::fprintf(config.log, "request dst=%s ttl=%d id=%d seq=%d\n",
                         text(r.destination).c_str(), r.ttl, icmp[4] << 8 | icmp[5],
                         icmp[6] << 8 | icmp[7]);
            std::fflush(config.log);
        }
        auto schedule = [&](const Address &from, std::vector<uint8_t> icmp, int delayMs) {
            pending.push({now + std::chrono::milliseconds(delayMs),
                          ipPacket(from, r.source, std::move(icmp)), r.source});
        };

        if (auto route = config.routes.find(r.destination);
            route != config.routes.end() && r.ttl >= 1 && size_t(r.ttl) <= route->second.size()) {
            const Address &hop = route->second[size_t(r.ttl) - 1];
            schedule(hop, icmpError(r, Error::TimeExceeded, 0), delayOf(hop));
            continue;
        }
        bool rejected = false;
        for (const auto &u : config.unreachable)
            if (u.contains(r.destination)) {
                schedule(u.from, icmpError(r, Error::Unreachable, u.code), 0);
                rejected = true;
                break;
            }
        if (rejected || !config.hosts.count(r.destination))
            continue;
        for (const Address &junkAddress : config.junk)
            if (junkAddress == r.destination)
                for (const auto &packet : junkFor(r))
                    transmit(packet, r.source);
        schedule(r.destination, echoReply(r), delayOf(r.destination));
    }
}
