#pragma once

#include <QByteArray>
#include <QString>

namespace quovex::platform {

/** Fetches plain http:// pages directly: no proxy, no cache. Blocking; call from
 *  workers (each call runs its own event loop on the calling thread). */
class HttpClient {
public:
    struct Request {
        QString url;
        QByteArray userAgent;
        int timeoutMs = 30000;       ///< for the whole fetch, connecting included
        qint64 maxBytes = 1 << 20;   ///< reading stops here; the page is cut, not failed
    };
    enum class Outcome {
        Ok,         ///< body holds the page (possibly cut at maxBytes, or at a broken connection)
        OpenFailed, ///< no connection, no answer, or an HTTP error status
        TimedOut    ///< timeoutMs passed before the page was complete; body is empty
    };
    struct Response {
        Outcome outcome = Outcome::OpenFailed;
        QByteArray body;
        bool capped = false; ///< reading stopped at maxBytes
        QString error;       ///< the system's reason when not Ok
    };

    virtual ~HttpClient() = default;
    virtual Response get(const Request &request) = 0;
};

} // namespace quovex::platform
