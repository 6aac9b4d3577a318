// The whole monitor with the program's own services (echo sockets, resolver,
// worker threads, Qt HTTP client) learning its public address from a
// what-is-my-IP page served inside the test's private network, asking again
// after a loss of the line and while the page names no address. Every page host
// of the list resolves to 127.0.0.1, where the test answers on port 80, and the
// default ping target 8.8.8.8 sits on lo, so the kernel answers its echoes.
// Then every page host gets an IPv6 address as well, with a page server on each
// family naming a visitor of its own, and both public addresses are found.

#include "core/monitor.h"
#include "cycle_driver.h"
#include "netns.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_echo.h"
#include "platform/linux/linux_host_facts.h"
#include "platform/linux/linux_network_info.h"
#include "platform/linux/linux_resolver.h"
#include "platform/linux/qt_http_client.h"
#include "platform/linux/thread_workers.h"
#include "probes/public_address.h"
#include "state_builder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QScopeGuard>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace quovex;
using testing::runCycles;

namespace {

const QString kVisitor = QStringLiteral("203.0.113.7");
const QString kVisitorAfterReconnect = QStringLiteral("198.51.100.23");
const QString kVisitorV6 = QStringLiteral("2001:db8:ffff::7");
const QString kPageServerV6 = QStringLiteral("2001:db8:6::1");

QByteArray pageNaming(const QString &visitor)
{
    return "<html><head><title>What is my IP?</title></head><body>\n"
           "<p>Your IP address is "
           + visitor.toLatin1()
           + "</p>\n"
             "<p>Your browser: see below</p></body></html>\n";
}

const QByteArray kPageWithoutAddress
    = "<html><head><title>What is my IP?</title></head><body>\n"
      "<p>Sorry, we cannot tell your address right now. Please try again later.</p>\n"
      "</body></html>\n";

/** The what-is-my-IP pages on 127.0.0.1:80: every request, whatever its host and
 *  path, gets the current page. Runs on the test's thread (served while it waits). */
class PageServer : public QObject {
public:
    QByteArray page = pageNaming(kVisitor);
    struct Request {
        QByteArray host, userAgent;
    };
    /** Every request, in order of arrival. */
    QList<Request> requests;

    bool listen()
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    pending_.remove(s);
                    s->deleteLater();
                });
                connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
            }
        });
        return server_.listen(QHostAddress(QHostAddress::LocalHost), 80);
    }

private:
    void answer(QTcpSocket *s)
    {
        QByteArray &request = pending_[s];
        request += s->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        QByteArray host, agent;
        for (const QByteArray &line : request.split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.toLower().startsWith("host:"))
                host = l.mid(5).trimmed();
            if (l.toLower().startsWith("user-agent:"))
                agent = l.mid(11).trimmed();
        }
        pending_.remove(s);
        requests.append({host, agent});
        s->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=iso-8859-1\r\nContent-Length: "
            + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
        s->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket *, QByteArray> pending_;
};

/** The machine's own tables, but with a default route of each family, which the
 *  lab's loopback-only network does not have. */
class DualStackNetwork : public platform::LinuxNetworkInfo {
public:
    std::optional<DefaultRoutes> defaultRoutes() override { return DefaultRoutes{true, true}; }
};

/** The lines a page server wrote to `log`, one a request. */
QStringList requestLines(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

/** The monitor with the program's own services around `network`, started, with
 *  a short ping interval and page time-out. */
struct LiveMonitor {
    explicit LiveMonitor(platform::NetworkInfo &network)
        : m([&] {
              core::Services services{clock, echo, resolver, workers};
              services.http = &http;
              services.network = &network;
              services.hostFacts = &facts;
              return services;
          }())
    {
        m.initialize();
        m.applyPersisted(m.persistedState());
        m.settings().pingInterval = 200;
        m.setFetchLimits(3000, m.discovery().pageMaxBytes());
        m.start();
    }
    // The workers use the services: on every way out, let them end first.
    ~LiveMonitor()
    {
        m.stop();
        QElapsedTimer waited;
        waited.start();
        while (workers.outstanding() > 0 && waited.elapsed() < 10000)
            QTest::qWait(50);
    }

    platform::LinuxClock clock;
    platform::LinuxEchoService echo{400};
    platform::LinuxResolver resolver;
    platform::QtHttpClient http;
    platform::LinuxHostFacts facts;
    platform::ThreadWorkers workers;
    core::Monitor m;
};

/** The history entry with sequence number `nr`, or null. */
const core::PingResult *entryWithNr(const core::Monitor &m, int number)
{
    for (const core::PingResult &p : m.pings().history())
        if (p.number == number)
            return &p;
    return nullptr;
}

} // namespace

class PublicAddressITest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        auto &lab = testing::NetLab::instance();
        lab.addAddress(QStringLiteral("8.8.8.8"));
        QSet<QString> hosts;
        for (const QString &page : probes::defaultAddressPages())
            hosts.insert(QUrl(page).host());
        for (const QString &host : hosts)
            lab.addHost(QStringLiteral("127.0.0.1"), host);
    }

    void addressFromThePageThenLostAndAskedAgain()
    {
        PageServer server;
        QVERIFY(server.listen());

        platform::LinuxNetworkInfo network;
        LiveMonitor live(network);
        core::Monitor &m = live.m;
        const QByteArray pageHost = QUrl(m.discovery().pages().first()).host().toLatin1();

        // Nothing is asked before the connection has been confirmed three times.
        QVERIFY(runCycles(
            m, [&] { return m.connection().onlineCount() > 2; }, 8000));
        QCOMPARE(server.requests.size(), 0);
        QCOMPARE(m.discovery().address(), QStringLiteral("0.0.0.0"));

        QVERIFY(runCycles(
            m, [&] { return m.discovery().address() == kVisitor; }, 8000));
        QVERIFY(m.discovery().valid());
        // One page per discovery: the first of the shuffled list, asked as a browser.
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests[0].host, pageHost);
        QCOMPARE(server.requests[0].userAgent, QByteArray("Mozilla 3.0 (compatible)"));

        // Results handed back from now on carry the address; the first one, long
        // before any discovery, carried the placeholder.
        const int known = m.pings().lastNumber();
        QVERIFY(runCycles(
            m, [&] { return m.pings().history()[2000].number > known; }, 5000));
        QCOMPARE(m.pings().history()[2000].publicAddress, kVisitor);
        QCOMPARE(m.pings().history()[2000].ip, QStringLiteral("default"));
        const core::PingResult *firstResult = entryWithNr(m, 1);
        QVERIFY(firstResult);
        QCOMPARE(firstResult->publicAddress, QStringLiteral("0.0.0.0"));

        // The line drops and comes back under another address: once online is
        // confirmed the page is asked again, and the old address never returns.
        auto &lab = testing::NetLab::instance();
        const QString ignoreEchoes = QStringLiteral("net.ipv4.icmp_echo_ignore_all");
        server.page = pageNaming(kVisitorAfterReconnect);
        QVERIFY(lab.setSysctl(ignoreEchoes, QStringLiteral("1")));
        QVERIFY(runCycles(
            m, [&] { return m.connection().offlineCount() >= 1; }, 5000));
        QCOMPARE(m.discovery().address(), QStringLiteral("0.0.0.0"));
        QVERIFY(lab.setSysctl(ignoreEchoes, QStringLiteral("0")));
        QStringList shownOnline;
        QVERIFY(runCycles(
            m,
            [&] {
                if (m.connection().onlineCount() > 3)
                    shownOnline << m.discovery().address();
                return m.discovery().address() == kVisitorAfterReconnect;
            },
            8000));
        QVERIFY2(!shownOnline.contains(kVisitor), qPrintable(shownOnline.join(u' ')));
        QCOMPARE(server.requests.size(), 2);

        // The page stops naming the visitor. The hourly refresh is brought forward
        // for one discovery only; the one after it must come from the failure.
        server.page = kPageWithoutAddress;
        testing::StateBuilder::setDiscoveryInterval(m, 0);
        QVERIFY(runCycles(
            m, [&] { return server.requests.size() >= 3; }, 5000));
        testing::StateBuilder::setDiscoveryInterval(m, 3600000);
        QVERIFY(runCycles(
            m, [&] { return m.discovery().address() == QStringLiteral("0.0.0.0"); }, 5000));
        QVERIFY(!m.discovery().valid());
        QVERIFY(runCycles(
            m, [&] { return server.requests.size() >= 4; }, 5000));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(server.requests[i].host, pageHost);
        // The retry after a page without the address asks the next page of the list.
        QCOMPARE(server.requests[3].host, QUrl(m.discovery().pages()[1]).host().toLatin1());

        const int lost = m.pings().lastNumber();
        QVERIFY(runCycles(
            m, [&] { return m.pings().history()[2000].number > lost; }, 5000));
        QCOMPARE(m.pings().history()[2000].publicAddress, QStringLiteral("0.0.0.0"));
        QVERIFY(m.connection().onlineCount() > 3);
    }

    void eachFamilyShowsItsOwnAddress()
    {
        auto &lab = testing::NetLab::instance();
        lab.addAddress(kPageServerV6);
        QTemporaryDir dir;
        const struct {
            QString visitor, listen;
        } families[] = {{kVisitor, QStringLiteral("127.0.0.1")}, {kVisitorV6, kPageServerV6}};
        QStringList logs;
        std::vector<pid_t> servers;
        auto stopServers = qScopeGuard([&] {
            for (const pid_t pid : servers)
                lab.stop(pid);
        });
        for (const auto &[visitor, listen] : families) {
            const QString ready = dir.filePath(listen + QStringLiteral(".ready"));
            logs << dir.filePath(listen + QStringLiteral(".log"));
            servers.push_back(
                lab.spawn({QCoreApplication::applicationDirPath() + QStringLiteral("/page_server"),
                           visitor, lab.hostsFile(), ready, listen},
                          logs.last()));
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 5000);
        }

        DualStackNetwork network;
        LiveMonitor live(network);
        core::Monitor &m = live.m;
        QCOMPARE(m.discovery().addressV6(), QString::fromLatin1(core::kUnknownAddressV6));

        QVERIFY(runCycles(
            m, [&] { return m.discovery().hasAddressV6(); }, 8000));
        QCOMPARE(m.discovery().address(), kVisitor);
        QCOMPARE(m.discovery().addressV6(), kVisitorV6);
        // One page asked over each family, by its name.
        const QString asked
            = QStringLiteral("request Host: ") + QUrl(m.discovery().pages().first()).host();
        for (const QString &log : logs)
            QCOMPARE(requestLines(log), QStringList{asked});
    }
};

QUOVEX_NETNS_TEST_MAIN(PublicAddressITest)
#include "public_address_itest.moc"
