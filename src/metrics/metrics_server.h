#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <functional>
#include <memory>

namespace quovex::metrics {

/** The largest request the endpoint takes, request line, header fields and
 *  body together; a larger one is answered 413 and its connection closed. */
inline constexpr qint64 kMaxRequestBytes = 8 * 1024;

/** Serves GET /metrics over HTTP on a thread of its own, so that a slow or
 *  hostile client never holds up the interface thread. Any other method on
 *  /metrics gets 405 (Allow: GET), any other path 404. Interface thread only;
 *  `render` runs on the server's thread. */
class MetricsServer {
public:
    /** `render` gives the body of each answer to GET /metrics. */
    explicit MetricsServer(std::function<QByteArray()> render);
    ~MetricsServer();
    MetricsServer(const MetricsServer &) = delete;
    MetricsServer &operator=(const MetricsServer &) = delete;

    /** Listens on `address`:`port` (a server running already stops first); an
     *  empty text, else why it cannot listen. Port 0 takes a free port. */
    QString start(const QHostAddress &address, quint16 port);
    /** Stops listening and closes the open connections. */
    void stop();
    bool isRunning() const { return thread_ != nullptr; }
    /** The port listened on; 0 while stopped. */
    quint16 port() const { return port_; }

    /** The server's thread; defined in the implementation. */
    class Thread;

private:
    std::function<QByteArray()> render_;
    std::unique_ptr<Thread> thread_;
    quint16 port_ = 0;
};

} // namespace quovex::metrics
