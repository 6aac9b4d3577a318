#include "metrics/metrics_server.h"

#include "metrics/metrics_format.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <future>
#include <sys/eventfd.h>
#include <unistd.h>

namespace quovex::metrics {

namespace {

constexpr char kPlainText[] = "text/plain; charset=utf-8";

/** Counts the bytes of the request a connection is sending. Connected to
 *  readyRead before Qt's parser, it sees every byte as it arrives, before the
 *  parser reads it; a request that grows past kMaxRequestBytes is answered
 *  413 and its connection closed, so the parser never holds more than that. */
class RequestMeter : public QObject {
    Q_OBJECT
public:
    explicit RequestMeter(QTcpSocket *socket) : QObject(socket), socket_(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, &RequestMeter::onReadyRead);
    }

    /** A whole request has been read: what the socket still holds is the
     *  beginning of the next one. */
    void requestEnded()
    {
        counted_ = socket_->bytesAvailable();
        countedUnread_ = counted_;
    }

private:
    void onReadyRead()
    {
        // The parser reads all it is given unless a request ends, which
        // requestEnded() notes; so what is unread now is new, except the
        // rest left at the end of a request. (Waiting for the end of a chunk
        // size's line, it leaves a byte or two, counted twice then: the error
        // is on the safe side.)
        counted_ += socket_->bytesAvailable() - countedUnread_;
        countedUnread_ = 0;
        if (counted_ <= kMaxRequestBytes)
            return;
        // The parser, connected after this slot, is not called any more.
        QObject::disconnect(socket_, &QTcpSocket::readyRead, nullptr, nullptr);
        static const QByteArray body = "Request too large.\n";
        socket_->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: " + QByteArray(kPlainText)
                       + "\r\nContent-Length: " + QByteArray::number(body.size())
                       + "\r\nConnection: close\r\n\r\n" + body);
        socket_->disconnectFromHost();
    }

    QTcpSocket *socket_;
    qint64 counted_ = 0; ///< bytes of the current request seen so far
    qint64 countedUnread_ = 0; ///< of those, still unread when the last request ended
};

/** Puts a meter on each connection before the HTTP server takes it. */
class MeteredTcpServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        new RequestMeter(socket);
        addPendingConnection(socket);
    }
};

class Endpoint : public QAbstractHttpServer {
public:
    explicit Endpoint(std::function<QByteArray()> render) : render_(std::move(render)) {}

    /** An empty text, else why not. */
    QString listenOn(const QHostAddress &address, quint16 port)
    {
        auto *server = new MeteredTcpServer(this);
        if (!server->listen(address, port)) {
            const QString why = server->errorString();
            delete server;
            return why;
        }
        port_ = server->serverPort();
        bind(server);
        return {};
    }
    quint16 port() const { return port_; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        if (auto *meter = socket->findChild<RequestMeter *>(QString(), Qt::FindDirectChildrenOnly))
            meter->requestEnded();
        using Status = QHttpServerResponder::StatusCode;
        QHttpServerResponder responder = makeResponder(request, socket);
        if (request.url().path() != QLatin1String("/metrics")) {
            responder.write(QByteArray("Not found: this server has only /metrics.\n"),
                            {{"Content-Type", kPlainText}}, Status::NotFound);
        } else if (request.method() != QHttpServerRequest::Method::Get) {
            responder.write(QByteArray("Method not allowed: /metrics takes GET only.\n"),
                            {{"Allow", "GET"}, {"Content-Type", kPlainText}},
                            Status::MethodNotAllowed);
        } else {
            responder.write(render_(), {{"Content-Type", kMetricsContentType}}, Status::Ok);
        }
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    std::function<QByteArray()> render_;
    quint16 port_ = 0;
};

} // namespace

/** Makes the endpoint, listens and runs its event loop; the endpoint and its
 *  connections end with the loop, on this thread. */
class MetricsServer::Thread : public QThread {
public:
    Thread(std::function<QByteArray()> render, QHostAddress address, quint16 port)
        : render_(std::move(render)), address_(std::move(address)), port_(port),
          stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        setObjectName(QStringLiteral("metrics server"));
    }
    ~Thread() override
    {
        if (stopFd_ >= 0)
            ::close(stopFd_);
    }
    /** Waits for the start; an empty text, else why it cannot listen. */
    QString started() { return started_.get_future().get(); }
    quint16 port() const { return port_; }
    /** Ends the event loop, also one that has not begun yet. The request goes
     *  through a descriptor the loop reads, where a thread checker sees the
     *  hand-over (Qt's own wake-up of another thread's loop it does not). */
    void stop()
    {
        const quint64 one = 1;
        if (stopFd_ < 0 || ::write(stopFd_, &one, sizeof one) != sizeof one)
            quit();
    }

protected:
    void run() override
    {
        Endpoint endpoint(render_);
        std::unique_ptr<QSocketNotifier> stopper;
        if (stopFd_ >= 0) {
            stopper = std::make_unique<QSocketNotifier>(stopFd_, QSocketNotifier::Read);
            QObject::connect(stopper.get(), &QSocketNotifier::activated, [this] {
                quint64 count;
                if (::read(stopFd_, &count, sizeof count) > 0)
                    quit();
            });
        }
        const QString error = endpoint.listenOn(address_, port_);
        port_ = endpoint.port();
        started_.set_value(error);
        if (error.isEmpty())
            exec();
    }

private:
    std::function<QByteArray()> render_;
    QHostAddress address_;
    quint16 port_; ///< asked for; the one bound once started() has returned
    const int stopFd_; ///< an eventfd; -1 when none could be made
    std::promise<QString> started_;
};

MetricsServer::MetricsServer(std::function<QByteArray()> render) : render_(std::move(render))
{}

MetricsServer::~MetricsServer()
{
    stop();
}

QString MetricsServer::start(const QHostAddress &address, quint16 port)
{
    stop();
    auto thread = std::make_unique<Thread>(render_, address, port);
    thread->start();
    const QString error = thread->started();
    if (!error.isEmpty()) {
        thread->wait();
        return error;
    }
    port_ = thread->port();
    thread_ = std::move(thread);
    return {};
}

void MetricsServer::stop()
{
    if (!thread_)
        return;
    thread_->stop();
    thread_->wait();
    thread_.reset();
    port_ = 0;
}

} // namespace quovex::metrics

#include "metrics_server.moc"
