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
        int timeoutMs = 30000; ///< for the whole fetch, connecting included
        qint64 maxBytes = 1 << 20; ///< reading stops here, and the page is CutShort
    };
    enum class Outcome {
        Ok, ///< body holds the whole page, sent with a 2xx status
        OpenFailed, ///< no connection, no answer, or a status other than 2xx (an error
        ///< page, a redirect not followed); body is empty
        TimedOut, ///< timeoutMs passed before the page was complete; body is empty
        CutShort ///< the page did not arrive whole: reading stopped at maxBytes or the
        ///< connection broke; body holds what came
    };
    struct Response {
        Outcome outcome = Outcome::OpenFailed;
        QByteArray body;
        bool capped = false; ///< reading stopped at maxBytes
        QString error; ///< the system's reason when not Ok
    };

    virtual ~HttpClient() = default;
    virtual Response get(const Request &request) = 0;
};

} // namespace quovex::platform
