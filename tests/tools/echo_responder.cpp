// Answers ICMP echo requests after a delay, for route-trace tests that need a
// router whose echo takes longer than a few milliseconds. Run it inside a test
// namespace whose kernel ignores echoes (net.ipv4.icmp_echo_ignore_all=1).
// Usage: echo_responder <delay-ms>. Runs until killed.

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

uint16_t checksum(const unsigned char *data, size_t len)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < len; i += 2)
        sum += uint32_t(data[i] << 8 | data[i + 1]);
    if (len % 2)
        sum += uint32_t(data[len - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return htons(uint16_t(~sum));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: echo_responder <delay-ms>\n");
        return 2;
    }
    const int delayMs = std::atoi(argv[1]);
    const int fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (fd < 0) {
        std::perror("socket");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    unsigned char packet[65536];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = recvfrom(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
        if (n <= 0)
            continue;
        const size_t ipLen = size_t(packet[0] & 0x0F) * 4;
        if (size_t(n) < ipLen + 8 || packet[ipLen] != ICMP_ECHO)
            continue;
        unsigned char *icmp = packet + ipLen;
        const size_t icmpLen = size_t(n) - ipLen;
        icmp[0] = ICMP_ECHOREPLY;
        icmp[2] = icmp[3] = 0;
        const uint16_t sum = checksum(icmp, icmpLen);
        std::memcpy(icmp + 2, &sum, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        sendto(fd, icmp, icmpLen, 0, reinterpret_cast<sockaddr *>(&from), fromLen);
    }
}
