#include "platform/linux/qt_http_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <malloc.h>
#include <memory>

namespace quovex::platform {

namespace {

constexpr qint64 kBlock = 1024;

HttpClient::Response fetch(const HttpClient::Request &request)
{
    using Response = HttpClient::Response;
    using Outcome = HttpClient::Outcome;
    Response response;
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);

    QNetworkRequest req{QUrl(request.url)};
    if (!request.userAgent.isEmpty())
        req.setRawHeader("User-Agent", request.userAgent);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setRawHeader("Pragma", "no-cache");
    req.setRawHeader("Cache-Control", "no-cache");

    QEventLoop loop;
    std::unique_ptr<QNetworkReply> reply(manager.get(req));
    // Keeps Qt from buffering far beyond what we are willing to read.
    reply->setReadBufferSize(16 * kBlock);

    bool timedOut = false;
    auto drain = [&] {
        char block[kBlock];
        while (!response.capped) {
            const qint64 room = std::min(kBlock, request.maxBytes - response.body.size());
            const qint64 n = reply->read(block, room);
            if (n <= 0)
                break;
            response.body.append(block, n);
            if (response.body.size() >= request.maxBytes) {
                response.capped = true;
                loop.quit();
            }
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    deadline.start(std::max(0, request.timeoutMs));

    if (!reply->isFinished())
        loop.exec();
    deadline.stop();

    if (response.capped) {
        reply->abort();
        response.outcome = Outcome::CutShort;
        response.error = QStringLiteral("page longer than %1 bytes").arg(request.maxBytes);
        return response;
    }
    if (timedOut && !reply->isFinished()) {
        reply->abort();
        response.body.clear();
        response.outcome = Outcome::TimedOut;
        response.error = QStringLiteral("no complete page within %1 ms").arg(request.timeoutMs);
        return response;
    }
    drain();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.isValid() ? status.toInt() : 0;
    if (code < 200 || code > 299) {
        // No answer at all, the server's error page instead of the page asked for,
        // or a redirect that was not followed (a loop, no target): such pages can
        // name addresses that are not the visitor's.
        response.body.clear();
        response.outcome = Outcome::OpenFailed;
        response.error = reply->error() != QNetworkReply::NoError
                             ? reply->errorString()
                             : QStringLiteral("HTTP status %1").arg(code);
        return response;
    }
    if (reply->error() != QNetworkReply::NoError) {
        // The connection broke after the header: only part of the page came.
        response.outcome = Outcome::CutShort;
        response.error = reply->errorString();
        return response;
    }
    response.outcome = Outcome::Ok;
    return response;
}

} // namespace

HttpClient::Response QtHttpClient::get(const Request &request)
{
    Response response = fetch(request);
    // A fetch allocates much (the manager, its connection, the page) for a
    // short time; what the allocator kept of it goes back to the system, as it
    // would not be used again before the next fetch, an hour later.
    ::malloc_trim(0);
    return response;
}

} // namespace quovex::platform
