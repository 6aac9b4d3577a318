// A scripted ICMP peer for tests that run in a network namespace of their own.
// It reads every echo request that reaches the namespace (the kernel's own echo
// answers are switched off there) and answers as the options say:
//
//   --host ADDR[=MS]          echo reply from ADDR after MS ms (default 0)
//   --unreachable ADDR[/LEN]=FROM[:CODE]
//                             "destination unreachable" (type 3, CODE, default 1)
//                             from router FROM for requests to ADDR or the prefix
//   --route DEST=HOP1,HOP2,.. a request to DEST with time-to-live i <= number of
//                             hops gets "time exceeded" from HOPi (after HOPi's
//                             --host delay, if any); larger TTLs go on as usual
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
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <queue>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Unreachable {
    uint32_t network; // host order
    uint32_t mask;
    uint32_t from; // host order
    int code;
};

struct Config {
    std::map<uint32_t, int> hosts; // address (host order) -> delay ms
    std::vector<Unreachable> unreachable;
    std::map<uint32_t, std::vector<uint32_t>> routes;
    std::vector<uint32_t> junk;
    FILE *log = nullptr;
    std::string readyFile;
};

struct Pending {
    Clock::time_point due;
    std::vector<uint8_t> packet; // complete IP packet
    uint32_t destination; // host order
    bool operator>(const Pending &other) const { return due > other.due; }
};

[[noreturn]] void usage(const char *why)
{
    std::fprintf(stderr, "icmp_responder: %s\n", why);
    std::exit(2);
}

uint32_t parseAddress(const std::string &text)
{
    in_addr a{};
    if (::inet_pton(AF_INET, text.c_str(), &a) != 1)
        usage(("bad address " + text).c_str());
    return ntohl(a.s_addr);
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
            const auto [from, code] = splitAt(router, ':');
            const int bits = length.empty() ? 32 : std::atoi(length.c_str());
            const uint32_t mask = bits == 0 ? 0 : ~uint32_t(0) << (32 - bits);
            config.unreachable.push_back({parseAddress(network) & mask, mask, parseAddress(from),
                                          code.empty() ? 1 : std::atoi(code.c_str())});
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

/* An IP packet from `from` to `to` carrying `icmp`, whose checksum is filled in
 * unless `breakChecksum`. */
std::vector<uint8_t> ipPacket(uint32_t from, uint32_t to, std::vector<uint8_t> icmp,
                              bool breakChecksum = false)
{
    if (icmp.size() >= 4) {
        icmp[2] = icmp[3] = 0;
        uint16_t sum = quovex::platform::internetChecksum(icmp.data(), icmp.size());
        if (breakChecksum)
            sum ^= 0x00ff;
        icmp[2] = uint8_t(sum >> 8);
        icmp[3] = uint8_t(sum);
    }
    std::vector<uint8_t> packet(20 + icmp.size(), 0);
    packet[0] = 0x45;
    packet[8] = 64;
    packet[9] = IPPROTO_ICMP;
    const uint32_t src = htonl(from), dst = htonl(to);
    std::memcpy(&packet[12], &src, 4);
    std::memcpy(&packet[16], &dst, 4);
    std::copy(icmp.begin(), icmp.end(), packet.begin() + 20);
    return packet;
}

/* One request as it arrived: IP header and ICMP message. */
struct Request {
    std::vector<uint8_t> ip; // whole packet
    size_t headerLength;
    uint32_t source, destination; // host order
    int ttl;
    const uint8_t *icmp() const { return ip.data() + headerLength; }
    size_t icmpLength() const { return ip.size() - headerLength; }
};

std::vector<uint8_t> echoReply(const Request &r, int idDelta = 0, int seqDelta = 0)
{
    std::vector<uint8_t> icmp(r.icmp(), r.icmp() + r.icmpLength());
    icmp[0] = 0;
    icmp[1] = 0;
    const uint16_t id = uint16_t((icmp[4] << 8 | icmp[5]) + idDelta);
    const uint16_t seq = uint16_t((icmp[6] << 8 | icmp[7]) + seqDelta);
    icmp[4] = uint8_t(id >> 8), icmp[5] = uint8_t(id);
    icmp[6] = uint8_t(seq >> 8), icmp[7] = uint8_t(seq);
    return icmp;
}

/* An ICMP error quoting the request's IP header and first 8 bytes, as routers do. */
std::vector<uint8_t> icmpError(const Request &r, int type, int code)
{
    std::vector<uint8_t> icmp(8 + r.headerLength + 8, 0);
    icmp[0] = uint8_t(type);
    icmp[1] = uint8_t(code);
    std::copy(r.ip.begin(), r.ip.begin() + long(r.headerLength + 8), icmp.begin() + 8);
    return icmp;
}

/* Packets that an echo client must pass over while it waits for its answer. */
std::vector<std::vector<uint8_t>> junkFor(const Request &r)
{
    const uint32_t from = r.destination, to = r.source;
    std::vector<std::vector<uint8_t>> junk;
    junk.push_back(ipPacket(from, to, echoReply(r, 0x5555))); // someone else's identifier
    junk.push_back(ipPacket(from, to, echoReply(r, 0, -1))); // an earlier sequence number
    junk.push_back(ipPacket(from, to, echoReply(r), true)); // damaged checksum
    auto shortReply = ipPacket(from, to, echoReply(r));
    shortReply.resize(20 + 4); // cut inside the ICMP header
    junk.push_back(shortReply);
    auto otherSeq = icmpError(r, 11, 0); // error about another request
    otherSeq[8 + r.headerLength + 7] ^= 0x01;
    junk.push_back(ipPacket(from, to, otherSeq));
    auto otherDestination = icmpError(r, 3, 1); // error about another address
    otherDestination[8 + 16 + 3] ^= 0x01;
    junk.push_back(ipPacket(from, to, otherDestination));
    junk.push_back(ipPacket(from, to, {13, 0, 0, 0, 0, 0, 0, 1})); // a timestamp request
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
    uint32_t src, dst;
    std::memcpy(&src, data + 12, 4);
    std::memcpy(&dst, data + 16, 4);
    r.source = ntohl(src);
    r.destination = ntohl(dst);
    r.ttl = data[8];
    return r;
}

std::string dotted(uint32_t address)
{
    char text[INET_ADDRSTRLEN];
    const uint32_t n = htonl(address);
    ::inet_ntop(AF_INET, &n, text, sizeof text);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    Config config = parseArguments(argc, argv);
    refuseMachineNamespace();
    ::signal(SIGPIPE, SIG_IGN);

    // This responder answers instead of the kernel; in this namespace only.
    const int ignore = ::open("/proc/sys/net/ipv4/icmp_echo_ignore_all", O_WRONLY);
    if (ignore < 0 || ::write(ignore, "1\n", 2) != 2)
        usage("cannot set net.ipv4.icmp_echo_ignore_all");
    ::close(ignore);

    const int in = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    const int out = ::socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
    if (in < 0 || out < 0)
        usage("cannot open raw sockets (root needed)");
    icmp_filter onlyRequests{~(1u << 8)};
    ::setsockopt(in, SOL_RAW, ICMP_FILTER, &onlyRequests, sizeof onlyRequests);

    if (!config.readyFile.empty())
        std::fclose(std::fopen(config.readyFile.c_str(), "w"));

    auto transmit = [&](const std::vector<uint8_t> &packet, uint32_t to) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(to);
        ::sendto(out, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr *>(&address),
                 sizeof address);
    };
    auto delayOf = [&](uint32_t address) {
        const auto it = config.hosts.find(address);
        return it == config.hosts.end() ? 0 : it->second;
    };

    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending;
    uint8_t buffer[65536];
    for (;;) {
        timespec wait{1, 0};
        if (!pending.empty()) {
            const auto left = std::max(pending.top().due - Clock::now(), Clock::duration::zero());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait = {time_t(ns / 1000000000), long(ns % 1000000000)};
        }
        pollfd pfd{in, POLLIN, 0};
        ::ppoll(&pfd, 1, &wait, nullptr);
        while (!pending.empty() && pending.top().due <= Clock::now()) {
            transmit(pending.top().packet, pending.top().destination);
            pending.pop();
        }
        if (!(pfd.revents & POLLIN))
            continue;
        const ssize_t n = ::recv(in, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            continue;
        const auto request = parseRequest(buffer, size_t(n));
        if (!request)
            continue;
        const Request &r = *request;
        const auto now = Clock::now();
        if (config.log) {
            const uint8_t *icmp = r.icmp();
            std::fprintf(config.log, "request dst=%s ttl=%d id=%d seq=%d\n",
                         dotted(r.destination).c_str(), r.ttl, icmp[4] << 8 | icmp[5],
                         icmp[6] << 8 | icmp[7]);
            std::fflush(config.log);
        }
        auto schedule = [&](uint32_t from, std::vector<uint8_t> icmp, int delayMs) {
            pending.push({now + std::chrono::milliseconds(delayMs),
                          ipPacket(from, r.source, std::move(icmp)), r.source});
        };

        if (auto route = config.routes.find(r.destination);
            route != config.routes.end() && r.ttl >= 1 && size_t(r.ttl) <= route->second.size()) {
            const uint32_t hop = route->second[size_t(r.ttl) - 1];
            schedule(hop, icmpError(r, 11, 0), delayOf(hop));
            continue;
        }
        bool rejected = false;
        for (const auto &u : config.unreachable)
            if ((r.destination & u.mask) == u.network) {
                schedule(u.from, icmpError(r, 3, u.code), 0);
                rejected = true;
                break;
            }
        if (rejected || !config.hosts.count(r.destination))
            continue;
        for (uint32_t junkAddress : config.junk)
            if (junkAddress == r.destination)
                for (const auto &packet : junkFor(r))
                    transmit(packet, r.source);
        schedule(r.destination, echoReply(r), delayOf(r.destination));
    }
}
