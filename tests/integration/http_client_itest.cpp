// The page fetch against a small HTTP server on the loopback of the test's own
// network namespace.

#include "netns.h"
#include "platform/linux/qt_http_client.h"
#include "probes/public_address.h"
#include "send_all.h"
#include "trace_capture.h"

#include <QtTest>
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quovex;

namespace {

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

/** Answers by path: /normal, /zero, /slow, /endless, /broken, /moved, /loop,
 *  /nowhere, /missing. */
class PageServer {
public:
    PageServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(listener_, 16);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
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
    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }
    QByteArray lastRequest() const
    {
        std::lock_guard lock(mutex_);
        return lastRequest_;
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
    void pages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("traceLine");
        QTest::newRow("normal page")
            << "/normal" << 5000 << "<html><body>Ihre IP: 5.6.7.8</body></html>"
            << "";
        QTest::newRow("zero byte drops the rest of its block")
            << "/zero" << 5000 << "vorzweiter Block"
            << "";
        QTest::newRow("slow page gives up at the time-out")
            << "/slow" << 300 << ""
            << "GetHTML/Zeitlimit: Seite nicht in 300 ms geladen.";
        QTest::newRow("connection breaking mid-page is no page")
            << "/broken" << 5000 << ""
            << "GetHTML/Seite unvollständig: Verbindung vor dem Ende abgebrochen.";
        QTest::newRow("redirect is followed")
            << "/moved" << 5000 << "<html><body>Ihre IP: 5.6.7.8</body></html>"
            << "";
        QTest::newRow("endless redirect is no page")
            << "/loop" << 5000 << ""
            << "GetHTML/hService-Exception:Verbindung zur Datei fehlgeschlagen.";
        QTest::newRow("redirect without a target is no page")
            << "/nowhere" << 5000 << ""
            << "GetHTML/hService-Exception:Verbindung zur Datei fehlgeschlagen.";
        QTest::newRow("error page is no page")
            << "/missing" << 5000 << ""
            << "GetHTML/hService-Exception:Verbindung zur Datei fehlgeschlagen.";
    }
    void pages()
    {
        QFETCH(QString, path);
        QFETCH(int, timeoutMs);
        QFETCH(QString, text);
        QFETCH(QString, traceLine);
        PageServer server;
        platform::QtHttpClient client;
        testing::TraceCapture trace;
        QCOMPARE(probes::fetchPage(&client, server.url(path.toLatin1().constData()),
                                   {timeoutMs, 1 << 20}),
                 text);
        QCOMPARE(trace.lines(), traceLine.isEmpty() ? QStringList() : QStringList{traceLine});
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
