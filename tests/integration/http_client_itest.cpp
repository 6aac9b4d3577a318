// The page fetch against a small HTTP server on the loopback of the test's own
// network namespace: as the system connects, and over one family, where the
// name pages.test has an address of each and a server listens on both.

#include "netns.h"
#include "platform/linux/qt_http_client.h"
#include "probes/public_address.h"
#include "send_all.h"
#include "trace_capture.h"

#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quovex;
using platform::IpFamily;

namespace {

const QHostAddress kServerV4(QStringLiteral("127.0.0.1"));
const QHostAddress kServerV6(QStringLiteral("2001:db8:6::1"));

/** Waits until the peer closes or `ms` pass. */
void waitForClose(int fd, int ms)
{
    timeval tv{0, 50000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char c;
    for (int waited = 0; waited < ms; waited += 50)
        if (::recv(fd, &c, 1, 0) == 0)
            return;
}

/** A socket address for `address` and `port`; its length in `length`. */
sockaddr_storage socketAddress(const QHostAddress &address, quint16 port, socklen_t &length)
{
    sockaddr_storage storage{};
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        std::memcpy(a.sin6_addr.s6_addr, address.toIPv6Address().c, 16);
        std::memcpy(&storage, &a, sizeof a);
        length = sizeof a;
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(address.toIPv4Address());
        std::memcpy(&storage, &a, sizeof a);
        length = sizeof a;
    }
    return storage;
}

/** Answers by path: /normal, /zero, /slow, /endless, /broken, /moved, /loop,
 *  /nowhere, /elsewhere (to /normal of other.test), /missing. Listens on
 *  `address` and `port` (0: any free one). */
class PageServer {
public:
    explicit PageServer(const QHostAddress &address = kServerV4, quint16 port = 0)
    {
        socklen_t length = 0;
        sockaddr_storage a = socketAddress(address, port, length);
        listener_ = ::socket(a.ss_family, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::bind(listener_, reinterpret_cast<sockaddr *>(&a), length);
        ::listen(listener_, 16);
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &length);
        port_ = ntohs(a.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&a)->sin6_port
                                              : reinterpret_cast<sockaddr_in *>(&a)->sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~PageServer()
    {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        acceptor_.join();
        for (std::thread &t : handlers_)
            t.join();
    }
    quint16 port() const { return port_; }
    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }
    QByteArray lastRequest() const
    {
        std::lock_guard lock(mutex_);
        return lastRequest_;
    }
    /** The Host headers of every request, in order. */
    QList<QByteArray> hosts() const
    {
        std::lock_guard lock(mutex_);
        return hosts_;
    }

private:
    void acceptLoop()
    {
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0 || stopping_) {
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            handlers_.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    }
    void serve(int fd)
    {
        QByteArray request;
        char buf[1024];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            request.append(buf, n);
        }
        {
            std::lock_guard lock(mutex_);
            lastRequest_ = request;
            for (const QByteArray &line : request.split('\n'))
                if (line.toLower().startsWith("host:"))
                    hosts_ << line.mid(5).trimmed();
        }
        const QByteArray path = request.split(' ').value(1);
        const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n";
        if (path == "/normal") {
            sendAll(fd, ok + "\r\n<html><body>Ihre IP: 5.6.7.8</body></html>");
        } else if (path == "/zero") {
            QByteArray body("vor\0nach", 8);
            body += QByteArray(1024 - body.size(), 'y') + "zweiter Block";
            sendAll(fd, ok + "\r\n" + body);
        } else if (path == "/slow") {
            sendAll(fd, ok + "\r\nIP 5.");
            waitForClose(fd, 10000);
        } else if (path == "/endless") {
            sendAll(fd, ok + "\r\n");
            const QByteArray chunk = QByteArray("1.2.3.4 ").repeated(8192);
            while (!stopping_ && sendAll(fd, chunk)) {}
        } else if (path == "/broken") {
            sendAll(fd, ok + "Content-Length: 1000\r\n\r\nIP 9.8.7.6 und dann");
        } else if (path == "/moved") {
            sendAll(fd, "HTTP/1.1 302 Found\r\nLocation: /normal\r\nConnection: close\r\n\r\n"
                        "Moved: 10.9.8.7");
        } else if (path == "/elsewhere") {
            sendAll(fd, "HTTP/1.1 301 Moved Permanently\r\nLocation: http://other.test:"
                            + QByteArray::number(port_) + "/normal\r\nConnection: close\r\n\r\n");
        } else if (path == "/loop") {
            sendAll(fd, "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 11\r\n"
                        "Connection: close\r\n\r\nIP 9.8.7.6 ");
        } else if (path == "/nowhere") {
            sendAll(fd, "HTTP/1.1 302 Found\r\nConnection: close\r\n\r\nIP 9.8.7.6 hier");
        } else {
            sendAll(fd, "HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n"
                        "<h1>Not Found</h1><address>Server at 10.9.8.7 Port 80</address>");
        }
    }

    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> handlers_; // touched by the acceptor thread only
    mutable std::mutex mutex_;
    QByteArray lastRequest_;
    QList<QByteArray> hosts_;
};

/** The same pages on both addresses of pages.test, at one port. */
struct BothFamilies {
    PageServer v4{kServerV4};
    PageServer v6{kServerV6, v4.port()};

    QString url(const char *path) const
    {
        return QStringLiteral("http://pages.test:%1%2").arg(v4.port()).arg(path);
    }
    const PageServer &server(IpFamily family) const { return family == IpFamily::V4 ? v4 : v6; }
};

/** A port on loopback where nothing listens. */
quint16 closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

} // namespace

class HttpClientTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        auto &lab = testing::NetLab::instance();
        lab.addAddress(kServerV6.toString());
        for (const char *name : {"pages.test", "other.test"}) {
            lab.addHost(kServerV4.toString(), QString::fromLatin1(name));
            lab.addHost(kServerV6.toString(), QString::fromLatin1(name));
        }
        lab.addHost(kServerV4.toString(), QStringLiteral("v4only.test"));
    }

    void pages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("traceLine");
        QTest::addColumn<int>("family"); // -1: as the system connects, to 127.0.0.1
        const struct {
            const char *name;
            const char *path;
            int timeoutMs;
            const char *text;
            const char *traceLine;
        } cases[] = {
            {"normal page", "/normal", 5000, "<html><body>Ihre IP: 5.6.7.8</body></html>", ""},
            {"zero byte drops the rest of its block", "/zero", 5000, "vorzweiter Block", ""},
            {"slow page gives up at the time-out", "/slow", 300, "",
             "GetHTML/Zeitlimit: Seite nicht in 300 ms geladen."},
            {"connection breaking mid-page is no page", "/broken", 5000, "",
             "GetHTML/Seite unvollständig: Verbindung vor dem Ende abgebrochen."},
            {"redirect is followed", "/moved", 5000, "<html><body>Ihre IP: 5.6.7.8</body></html>",
             ""},
            {"endless redirect is no page", "/loop", 5000, "",
             "GetHTML/hService-Exception:Verbindung zur Datei fehlgeschlagen."},
            {"redirect without a target is no page", "/nowhere", 5000, "",
             "GetHTML/hService-Exception:Verbindung zur Datei fehlgeschlagen."},
            {"error page is no page", "/missing", 5000, "",
             "GetHTML/hService-Exception:Verbindung zur Datei fehlgeschlagen."},
        };
        const std::pair<int, const char *> ways[]
            = {{-1, ""}, {int(IpFamily::V4), " (over IPv4)"}, {int(IpFamily::V6), " (over IPv6)"}};
        for (const auto &[family, suffix] : ways)
            for (const auto &c : cases)
                QTest::newRow((QByteArray(c.name) + suffix).constData())
                    << c.path << c.timeoutMs << QString::fromUtf8(c.text)
                    << QString::fromUtf8(c.traceLine) << family;
    }
    void pages()
    {
        QFETCH(QString, path);
        QFETCH(int, timeoutMs);
        QFETCH(QString, text);
        QFETCH(QString, traceLine);
        QFETCH(int, family);
        BothFamilies servers;
        platform::QtHttpClient client;
        testing::TraceCapture trace;
        const QByteArray p = path.toLatin1();
        std::optional<IpFamily> over;
        if (family >= 0)
            over = IpFamily(family);
        const QString url = over ? servers.url(p.constData()) : servers.v4.url(p.constData());
        QCOMPARE(probes::fetchPage(&client, url, {timeoutMs, 1 << 20}, over), text);
        QCOMPARE(trace.lines(), traceLine.isEmpty() ? QStringList() : QStringList{traceLine});
        if (over) {
            // Every request of the way went to the family's own server, named.
            const QList<QByteArray> hosts = servers.server(*over).hosts();
            QVERIFY(!hosts.isEmpty());
            for (const QByteArray &host : hosts)
                QCOMPARE(host, QByteArray("pages.test:") + QByteArray::number(servers.v4.port()));
            QVERIFY(servers.server(*over == IpFamily::V4 ? IpFamily::V6 : IpFamily::V4)
                        .hosts()
                        .isEmpty());
        }
    }

    void redirectToAnotherNameKeepsTheFamily_data()
    {
        QTest::addColumn<int>("family");
        QTest::newRow("IPv4") << int(IpFamily::V4);
        QTest::newRow("IPv6") << int(IpFamily::V6);
    }
    void redirectToAnotherNameKeepsTheFamily()
    {
        QFETCH(int, family);
        const auto over = IpFamily(family);
        BothFamilies servers;
        platform::QtHttpClient client;
        QCOMPARE(probes::fetchPage(&client, servers.url("/elsewhere"), {}, over),
                 QStringLiteral("<html><body>Ihre IP: 5.6.7.8</body></html>"));
        const QByteArray port = QByteArray::number(servers.v4.port());
        QCOMPARE(servers.server(over).hosts(),
                 (QList<QByteArray>{"pages.test:" + port, "other.test:" + port}));
    }

    void nameWithoutAnAddressOfTheFamily()
    {
        PageServer server;
        platform::QtHttpClient client;
        platform::HttpClient::Request request;
        request.url = QStringLiteral("http://v4only.test:%1/normal").arg(server.port());
        request.family = IpFamily::V6;
        const platform::HttpClient::Response r = client.get(request);
        QCOMPARE(r.outcome, platform::HttpClient::Outcome::NoAddress);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(server.hosts().isEmpty());
        request.family = IpFamily::V4;
        QCOMPARE(client.get(request).outcome, platform::HttpClient::Outcome::Ok);
    }

    void requestAsksFreshPageAsOldBrowser()
    {
        PageServer server;
        platform::QtHttpClient client;
        probes::fetchPage(&client, server.url("/normal"));
        const QByteArray request = server.lastRequest().toLower();
        QVERIFY(request.startsWith("get /normal http/1.1\r\n"));
        QVERIFY(request.contains("\r\nuser-agent: mozilla 3.0 (compatible)\r\n"));
        QVERIFY(request.contains("\r\ncache-control: no-cache\r\n"));
    }

    void endlessPageIsCut()
    {
        PageServer server;
        platform::QtHttpClient client;
        platform::HttpClient::Request request;
        request.url = server.url("/endless");
        request.timeoutMs = 20000;
        const platform::HttpClient::Response r = client.get(request);
        QCOMPARE(r.outcome, platform::HttpClient::Outcome::CutShort);
        QVERIFY(r.capped);
        QCOMPARE(r.body.size(), qsizetype(1 << 20));
        QVERIFY(r.body.endsWith("1.2.3.4 "));
    }

    void refusedConnection()
    {
        platform::QtHttpClient client;
        platform::HttpClient::Request request;
        request.url = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
        const platform::HttpClient::Response r = client.get(request);
        QCOMPARE(r.outcome, platform::HttpClient::Outcome::OpenFailed);
        QVERIFY(r.body.isEmpty());
        QVERIFY(!r.error.isEmpty());
    }

    void fetchFromAPlainThread()
    {
        PageServer server;
        QString text;
        std::thread worker([&] {
            platform::QtHttpClient client;
            text = probes::fetchPage(&client, server.url("/normal"));
        });
        worker.join();
        QCOMPARE(probes::addressFromPage(text), QStringLiteral("5.6.7.8"));
    }
};

QUOVEX_NETNS_TEST_MAIN(HttpClientTest)
#include "http_client_itest.moc"
