// Round-trip times of LinuxEchoService against iputils ping, measured in the
// same run against the same hosts: a private namespace where icmp_responder
// answers after 0, 5, 25 and 100 ms, over IPv4 and over IPv6 (ping -6). Goal:
// medians within 1 ms at every delay (ours are whole milliseconds, truncated,
// so they sit up to 1 ms below).
//
// Usage: rtt_bench [path to icmp_responder]   (root; exits 77 otherwise)

#include "netns.h"
#include "platform/linux/linux_echo.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kEchoes = 20;
constexpr int kDelays[] = {0, 5, 25, 100};

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

/* The address of the host that answers after kDelays[index], in `family`. */
QString hostAddress(quovex::platform::IpFamily family, int index)
{
    return (family == quovex::platform::IpFamily::V6 ? QStringLiteral("2001:db8:80::%1")
                                                     : QStringLiteral("10.80.0.%1"))
        .arg(index + 1);
}

std::optional<double> iputilsPing(quovex::platform::IpFamily family, const QString &address)
{
    QProcess ping;
    ping.start("ping", {family == quovex::platform::IpFamily::V6 ? "-6" : "-4", "-c", "1", "-W",
                        "2", address});
    if (!ping.waitForFinished(5000))
        return std::nullopt;
    static const QRegularExpression time(QStringLiteral("time=([0-9.]+) ms"));
    const auto match = time.match(QString::fromLocal8Bit(ping.readAllStandardOutput()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    auto &lab = quovex::testing::NetLab::enter();
    QCoreApplication app(argc, argv);
    const QString responder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                       : app.applicationDirPath() + "/../tests/icmp_responder";
    if (!QFile::exists(responder)) {
        std::fprintf(stderr, "icmp_responder not found at %s\n", qPrintable(responder));
        return 1;
    }
    QTemporaryDir dir;
    QStringList arguments{responder, "--ready", dir.filePath("ready")};
    using quovex::platform::IpFamily;
    for (const IpFamily family : {IpFamily::V4, IpFamily::V6})
        for (int i = 0; i < int(std::size(kDelays)); ++i) {
            const QString address = hostAddress(family, i);
            lab.addAddress(address);
            arguments << "--host" << QStringLiteral("%1=%2").arg(address).arg(kDelays[i]);
        }
    lab.spawn(arguments, dir.filePath("responder.out"));
    for (int waited = 0; !QFile::exists(dir.filePath("ready")); waited += 10) {
        if (waited > 5000) {
            std::fprintf(stderr, "icmp_responder did not start\n");
            return 1;
        }
        QThread::msleep(10);
    }

    using quovex::platform::LinuxEchoService;
    LinuxEchoService service(2000, LinuxEchoService::SocketKind::Ping);
    LinuxEchoService rawService(2000, LinuxEchoService::SocketKind::Raw);
    auto echo = [&](LinuxEchoService &s, const QString &address, IpFamily family,
                    std::vector<double> &into) {
        if (auto handle = s.open(family)) {
            const auto reply = handle->send(QHostAddress(address), -1, s.timeoutMs());
            if (reply.replied && reply.status == 0)
                into.push_back(reply.rtt);
        }
    };
    std::printf("%d echoes per delay; medians in ms (ours: whole ms, truncated)\n", kEchoes);
    bool allMet = true;
    for (const IpFamily family : {IpFamily::V4, IpFamily::V6}) {
        std::printf("\n%s\n", family == IpFamily::V6 ? "IPv6 (iputils: ping -6)" : "IPv4");
        std::printf("%8s %12s %12s %12s %8s %12s %12s\n", "delay", "ping socket", "iputils",
                    "difference", "goal", "raw socket", "difference");
        for (int i = 0; i < int(std::size(kDelays)); ++i) {
            const QString address = hostAddress(family, i);
            std::vector<double> ours, raw, theirs;
            // Interleaved, so that all three see the same conditions.
            for (int n = 0; n < kEchoes; ++n) {
                echo(service, address, family, ours);
                if (const auto rtt = iputilsPing(family, address))
                    theirs.push_back(*rtt);
                echo(rawService, address, family, raw);
            }
            const double a = median(ours), b = median(theirs), c = median(raw);
            const bool met = ours.size() == kEchoes && theirs.size() == kEchoes
                             && raw.size() == kEchoes && std::abs(a - b) < 1.0
                             && std::abs(c - b) < 1.0;
            allMet = allMet && met;
            std::printf("%6d ms %12.3f %12.3f %12.3f %8s %12.3f %12.3f   (%zu/%zu/%zu answers)\n",
                        kDelays[i], a, b, a - b, met ? "met" : "MISSED", c, c - b, ours.size(),
                        theirs.size(), raw.size());
        }
    }
    return allMet ? 0 : 1;
}
