// The metrics endpoint on real sockets in the test's own network namespace:
// GET /metrics is answered with the text format, other methods and paths are
// refused, a request beyond 8 KiB is refused and its connection closed, a
// client that stalls holds up nobody, a port in use is reported; promtool
// accepts what the endpoint and the file show.

#include "core/monitor_notifier.h"
#include "fakes.h"
#include "metrics/metrics_exports.h"
#include "metrics/metrics_format.h"
#include "metrics/metrics_server.h"
#include "metrics/metrics_textfile.h"
#include "netns.h"
#include "platform/linux/thread_workers.h"
#include "send_all.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quovex;
using journal::OutageScope;

namespace {

/** A snapshot with every family and labels that need escaping. */
metrics::MetricsSnapshot richSnapshot()
{
    metrics::MetricsSnapshot s;
    s.version = QStringLiteral("1.0.0.0");
    s.up = true;
    for (qint64 us : {400, 1000, 12000, 250000, 7000000})
        s.rtt.observe(us);
    s.lastRttUs = 12000;
    s.echoRequests = 7;
    s.echoReplies = 5;
    s.gatewayUp = false;
    s.outagesOf(OutageScope::Internet) = {2, 41500};
    s.outagesOf(OutageScope::Local) = {1, 3000};
    s.target = QStringLiteral("host \"a\\b\"\nc");
    s.publicAddress = QStringLiteral("203.0.113.7");
    return s;
}

/** A blocking client socket to 127.0.0.1; the server answers on its own thread. */
class Client {
public:
    explicit Client(quint16 port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{5, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    ~Client() { ::close(fd_); }
    bool connected() const { return connected_; }

    bool send(const QByteArray &data) { return sendAll(fd_, data); }

    struct Response {
        int status = 0; ///< 0: none came
        QByteArray head;
        QByteArray body;
        QByteArray header(const QByteArray &name) const
        {
            for (const QByteArray &line : head.split('\n'))
                if (line.toLower().startsWith(name.toLower() + ':'))
                    return line.mid(name.size() + 1).trimmed();
            return {};
        }
    };

    /** Reads one response: its head, then Content-Length bytes of body. */
    Response receive()
    {
        Response r;
        qsizetype end;
        while ((end = buffer_.indexOf("\r\n\r\n")) < 0)
            if (!fill())
                return r;
        r.head = buffer_.left(end);
        buffer_.remove(0, end + 4);
        r.status = r.head.mid(9, 3).toInt();
        const qsizetype length = r.header("Content-Length").toLongLong();
        while (buffer_.size() < length)
            if (!fill())
                return r;
        r.body = buffer_.left(length);
        buffer_.remove(0, length);
        return r;
    }
    /** True when the server closes the connection (within the time-out). */
    bool closedByServer()
    {
        char c;
        return ::recv(fd_, &c, 1, 0) == 0;
    }

private:
    bool fill()
    {
        char chunk[4096];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer_.append(chunk, n);
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    QByteArray buffer_;
};

QByteArray get(const QByteArray &path, const QByteArray &extra = {})
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

Client::Response exchange(quint16 port, const QByteArray &request)
{
    Client c(port);
    if (!c.connected() || !c.send(request))
        return {};
    return c.receive();
}

/** promtool's verdict on a text: empty when it accepts it, else what it said. */
QString promtoolComplaint(const QByteArray &text)
{
    QProcess p;
    p.start(QStringLiteral("promtool"), {QStringLiteral("check"), QStringLiteral("metrics")});
    if (!p.waitForStarted())
        return QStringLiteral("promtool did not start");
    p.write(text);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace

class MetricsServerTest : public QObject {
    Q_OBJECT

    std::shared_ptr<metrics::SnapshotHolder> holder_
        = std::make_shared<metrics::SnapshotHolder>(richSnapshot());
    metrics::MetricsServer server_{
        [holder = holder_] { return metrics::formatMetrics(holder->copy()); }};

private slots:
    void initTestCase()
    {
        QCOMPARE(server_.start(QHostAddress(QHostAddress::LocalHost), 0), QString());
        QVERIFY(server_.isRunning());
        QVERIFY(server_.port() != 0);
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("allow");
        QTest::newRow("GET /metrics") << get("/metrics") << 200 << QByteArray();
        QTest::newRow("GET /metrics with a query") << get("/metrics?x=1") << 200 << QByteArray();
        QTest::newRow("POST /metrics")
            << QByteArray("POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nab") << 405
            << QByteArray("GET");
        QTest::newRow("HEAD /metrics")
            << QByteArray("HEAD /metrics HTTP/1.1\r\nHost: x\r\n\r\n") << 405 << QByteArray("GET");
        QTest::newRow("DELETE /metrics")
            << QByteArray("DELETE /metrics HTTP/1.1\r\nHost: x\r\n\r\n") << 405
            << QByteArray("GET");
        QTest::newRow("unknown path") << get("/other") << 404 << QByteArray();
        QTest::newRow("root") << get("/") << 404 << QByteArray();
        QTest::newRow("a longer path") << get("/metrics/x") << 404 << QByteArray();
        QTest::newRow("POST to an unknown path")
            << QByteArray("POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n") << 404
            << QByteArray();
    }
    void answers()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, allow);
        const Client::Response r = exchange(server_.port(), request);
        QCOMPARE(r.status, status);
        QCOMPARE(r.header("Allow"), allow);
        if (status == 200) {
            QCOMPARE(r.header("Content-Type"),
                     QByteArray("text/plain; version=0.0.4; charset=utf-8"));
            QCOMPARE(r.body, metrics::formatMetrics(richSnapshot()));
        }
    }

    // Each scrape reads the snapshot published last.
    void bodyFollowsThePublishedSnapshot()
    {
        metrics::MetricsSnapshot s = richSnapshot();
        s.echoRequests = 99;
        *holder_->lock() = s;
        const Client::Response r = exchange(server_.port(), get("/metrics"));
        *holder_->lock() = richSnapshot();
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.contains("\nquovex_echo_requests_total 99\n"));
    }

    void oversizedRequestRefused_data()
    {
        QTest::addColumn<QByteArray>("request");
        const QByteArray filler(9000, 'a');
        QTest::newRow("header fields beyond 8 KiB")
            << get("/metrics", "X-Filler: " + filler + "\r\n");
        QTest::newRow("request line beyond 8 KiB") << get("/metrics?" + filler);
        QTest::newRow("body beyond 8 KiB")
            << "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 9000\r\n\r\n" + filler;
        QTest::newRow("chunked body beyond 8 KiB")
            << "POST /metrics HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n2328\r\n"
                   + filler + "\r\n0\r\n\r\n";
        QTest::newRow("header fields beyond 8 KiB on a connection used before")
            << get("/metrics") + get("/metrics", "X-Filler: " + filler + "\r\n");
    }
    void oversizedRequestRefused()
    {
        QFETCH(QByteArray, request);
        Client c(server_.port());
        QVERIFY(c.connected());
        QVERIFY(c.send(request));
        Client::Response r = c.receive();
        if (r.status == 200)
            r = c.receive();
        QCOMPARE(r.status, 413);
        QVERIFY(c.closedByServer());
        // The server goes on serving.
        QCOMPARE(exchange(server_.port(), get("/metrics")).status, 200);
    }

    // The limit is per request: one connection may carry many requests that
    // together are far beyond it, and one just below it is served.
    void limitIsPerRequest()
    {
        Client c(server_.port());
        QVERIFY(c.connected());
        const QByteArray filler(3000, 'b');
        for (int i = 0; i < 5; ++i) {
            QVERIFY(c.send(get("/metrics", "X-Filler: " + filler + "\r\n")));
            QCOMPARE(c.receive().status, 200);
        }
        QByteArray nearly = get("/metrics", "X-Filler: \r\n");
        nearly = get("/metrics",
                     "X-Filler: " + QByteArray(metrics::kMaxRequestBytes - nearly.size(), 'c')
                         + "\r\n");
        QCOMPARE(nearly.size(), qsizetype(metrics::kMaxRequestBytes));
        QVERIFY(c.send(nearly));
        QCOMPARE(c.receive().status, 200);
    }

    // A client that sends half a request and waits holds up no other one.
    void stalledClientHoldsUpNobody()
    {
        Client stalled(server_.port());
        QVERIFY(stalled.connected());
        QVERIFY(stalled.send("GET /metrics HTTP/1.1\r\nHost: "));
        Client idle(server_.port());
        QVERIFY(idle.connected());
        QCOMPARE(exchange(server_.port(), get("/metrics")).status, 200);
        QVERIFY(stalled.send("x\r\n\r\n"));
        QCOMPARE(stalled.receive().status, 200);
    }

    void listenFailuresAreTold_data()
    {
        QTest::addColumn<QString>("listen"); ///< %1: the port in use
        QTest::addColumn<QString>("told");
        QTest::newRow("port in use") << "127.0.0.1:%1"
                                     << "cannot listen on 127.0.0.1:";
        QTest::newRow("address not on this machine") << "192.0.2.1:9101"
                                                     << "cannot listen on 192.0.2.1:9101";
        QTest::newRow("no address:port") << "metrics"
                                         << "cannot listen on \"metrics\"";
    }
    void listenFailuresAreTold()
    {
        QFETCH(QString, listen);
        QFETCH(QString, told);
        testing::FakeClock clock;
        core::MonitorNotifier notifier;
        testing::FakeWorkers workers;
        metrics::MetricsExports exports(clock, notifier, workers, QStringLiteral("1.0.0.0"));
        const QString error = exports.apply(
            QString(listen).replace(QStringLiteral("%1"), QString::number(server_.port())),
            QString());
        QVERIFY2(error.contains(told), qPrintable(error));
        QVERIFY(!exports.anyOn());
        QCOMPARE(exports.server().port(), quint16(0));
        // The server that has the port goes on serving.
        QCOMPARE(exchange(server_.port(), get("/metrics")).status, 200);
    }

    // The exports move the endpoint when the setting changes, and stop it.
    void exportsMoveAndStopTheEndpoint()
    {
        testing::FakeClock clock;
        core::MonitorNotifier notifier;
        testing::FakeWorkers workers;
        metrics::MetricsExports exports(clock, notifier, workers, QStringLiteral("1.0.0.0"));
        const quint16 first = server_.port() + 1, second = server_.port() + 2;
        QCOMPARE(exports.apply(QStringLiteral("127.0.0.1:%1").arg(first), QString()), QString());
        emit notifier.connectionChanged(true);
        Client::Response r = exchange(first, get("/metrics"));
        QCOMPARE(r.status, 200);
        QVERIFY(r.body.contains("\nquovex_up 1\n"));
        QCOMPARE(exports.apply(QStringLiteral("localhost:%1").arg(second), QString()), QString());
        QCOMPARE(exchange(second, get("/metrics")).status, 200);
        QCOMPARE(exchange(first, get("/metrics")).status, 0);
        QCOMPARE(exports.apply(QString(), QString()), QString());
        QVERIFY(!exports.anyOn());
        QCOMPARE(exchange(second, get("/metrics")).status, 0);
    }

    // Last: under ThreadSanitizer no thread may start after QProcess has.
    void promtoolAcceptsEndpointAndFile()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("promtool")).isEmpty())
            QSKIP("promtool is not installed (Debian package prometheus)");
        const Client::Response r = exchange(server_.port(), get("/metrics"));
        QCOMPARE(r.status, 200);

        QTemporaryDir dir;
        // A copy of its own: the workers let go of it in code a thread
        // checker sees, which the temporary folder's own string is not.
        const QString folder(dir.path().constData(), dir.path().size());
        platform::ThreadWorkers workers;
        metrics::MetricsTextfile textfile(workers, [] { return richSnapshot(); });
        textfile.setFolder(folder);
        const QString path = folder + QStringLiteral("/quovex.prom");
        QTRY_VERIFY(QFile::exists(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray fileText = file.readAll();
        textfile.finish(5000);
        workers.shutdown();

        const QString endpoint = promtoolComplaint(r.body);
        QVERIFY2(endpoint.isEmpty(), qPrintable(endpoint));
        const QString fromFile = promtoolComplaint(fileText);
        QVERIFY2(fromFile.isEmpty(), qPrintable(fromFile));
    }

    void cleanupTestCase()
    {
        const quint16 port = server_.port();
        server_.stop();
        QVERIFY(!server_.isRunning());
        QCOMPARE(exchange(port, get("/metrics")).status, 0);
    }
};

QUOVEX_NETNS_TEST_MAIN(MetricsServerTest)
#include "metrics_server_itest.moc"
