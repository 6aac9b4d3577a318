#pragma once

#include "platform/ip_family.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace quovex::platform {

/** Fetches plain http:// pages directly: no proxy, no cache. Blocking; call from
 *  workers (each call runs its own event loop on the calling thread). */
class HttpClient {
public:
    struct Request {
        QString url;
        QByteArray userAgent;
        /** For the whole fetch, connecting included; with a family the name
         *  lookups, made before, count too, but are not cut short. */
        int timeoutMs = 30000;
        qint64 maxBytes = 1 << 20; ///< reading stops here, and the page is CutShort
        /** Connect over this family only, redirects included; none: whichever the
         *  system picks for the host. */
        std::optional<IpFamily> family;
    };
    enum class Outcome {
        Ok, ///< body holds the whole page, sent with a 2xx status
        OpenFailed, ///< no connection, no answer, or a status other than 2xx (an error
        ///< page, a redirect not followed); body is empty
        TimedOut, ///< timeoutMs passed before the page was complete; body is empty
        CutShort, ///< the page did not arrive whole: reading stopped at maxBytes or the
        ///< connection broke; body holds what came
        NoAddress ///< with a family: its host has no address of that family, or none could
        ///< be looked up; nothing was sent to it; body is empty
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
