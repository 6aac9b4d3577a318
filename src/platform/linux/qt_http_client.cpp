#include "platform/linux/qt_http_client.h"

#include "platform/linux/linux_resolver.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <malloc.h>
#include <memory>
#include <optional>

namespace quovex::platform {

namespace {

constexpr qint64 kBlock = 1024;
/** Redirects a fetch over one family follows: as many as Qt follows itself. */
constexpr int kMaxRedirects = 50;

/** What one request brought back, before it is judged. */
struct Exchange {
    QByteArray body;
    bool capped = false;
    bool timedOut = false;
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    QUrl redirect; ///< a Location header not followed by Qt, as sent (may be relative)
};

QNetworkRequest pageRequest(const QUrl &url, const HttpClient::Request &request)
{
    QNetworkRequest req{url};
    if (!request.userAgent.isEmpty())
        req.setRawHeader("User-Agent", request.userAgent);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setRawHeader("Pragma", "no-cache");
    req.setRawHeader("Cache-Control", "no-cache");
    return req;
}

Exchange exchange(QNetworkAccessManager &manager, const QNetworkRequest &req,
                  const QDeadlineTimer &deadline, qint64 maxBytes)
{
    Exchange e;
    QEventLoop loop;
    std::unique_ptr<QNetworkReply> reply(manager.get(req));
    // Keeps Qt from buffering far beyond what we are willing to read.
    reply->setReadBufferSize(16 * kBlock);

    auto drain = [&] {
        char block[kBlock];
        while (!e.capped) {
            const qint64 room = std::min(kBlock, maxBytes - e.body.size());
            const qint64 n = reply->read(block, room);
            if (n <= 0)
                break;
            e.body.append(block, n);
            if (e.body.size() >= maxBytes) {
                e.capped = true;
                loop.quit();
            }
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    bool timeUp = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timeUp = true;
        loop.quit();
    });
    timer.start(int(std::max<qint64>(0, deadline.remainingTime())));

    if (!reply->isFinished())
        loop.exec();
    timer.stop();

    if (e.capped) {
        reply->abort();
        return e;
    }
    if (timeUp && !reply->isFinished()) {
        reply->abort();
        e.body.clear();
        e.timedOut = true;
        return e;
    }
    drain();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    e.status = status.isValid() ? status.toInt() : 0;
    e.error = reply->error();
    e.errorText = reply->errorString();
    e.redirect = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    return e;
}

HttpClient::Response judge(Exchange &&e, const HttpClient::Request &request)
{
    using Outcome = HttpClient::Outcome;
    HttpClient::Response response;
    response.capped = e.capped;
    if (e.capped) {
        response.body = std::move(e.body);
        response.outcome = Outcome::CutShort;
        response.error = QStringLiteral("page longer than %1 bytes").arg(request.maxBytes);
        return response;
    }
    if (e.timedOut) {
        response.outcome = Outcome::TimedOut;
        response.error = QStringLiteral("no complete page within %1 ms").arg(request.timeoutMs);
        return response;
    }
    if (e.status < 200 || e.status > 299) {
        // No answer at all, the server's error page instead of the page asked for,
        // or a redirect that was not followed (a loop, no target): such pages can
        // name addresses that are not the visitor's.
        response.outcome = Outcome::OpenFailed;
        response.error = e.error != QNetworkReply::NoError
                             ? e.errorText
                             : QStringLiteral("HTTP status %1").arg(e.status);
        return response;
    }
    response.body = std::move(e.body);
    if (e.error != QNetworkReply::NoError) {
        // The connection broke after the header: only part of the page came.
        response.outcome = Outcome::CutShort;
        response.error = e.errorText;
        return response;
    }
    response.outcome = Outcome::Ok;
    return response;
}

/** A fetch as Qt does it: the host looked up and connected over whichever
 *  family Qt picks, redirects followed by Qt. */
HttpClient::Response fetch(const HttpClient::Request &request)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    const QDeadlineTimer deadline(std::max(0, request.timeoutMs));
    return judge(
        exchange(manager, pageRequest(QUrl(request.url), request), deadline, request.maxBytes),
        request);
}

/** The first address of `host`, looked up for `family` alone; nullopt with
 *  the reason when there is none. */
std::optional<QHostAddress> lookUp(const QString &host, IpFamily family, QString &reason)
{
    const auto addresses = lookupAddresses(host, family);
    if (addresses && !addresses->empty())
        return addresses->front();
    reason
        = QStringLiteral("host %1 has no %2 address")
              .arg(host, family == IpFamily::V4 ? QStringLiteral("IPv4") : QStringLiteral("IPv6"));
    return std::nullopt;
}

/** The Host header for `url`: its name (or bracketed IPv6 literal) and a port
 *  other than the scheme's own. */
QByteArray hostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int standard
        = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    if (url.port() != -1 && url.port() != standard)
        host += ':' + QByteArray::number(url.port());
    return host;
}

/** Where a redirect leads when it may be followed as Qt follows them by
 *  default (to http or https, never from https back to http); empty otherwise. */
QUrl redirectTarget(const Exchange &e, const QUrl &from)
{
    static constexpr int kRedirects[] = {301, 302, 303, 307, 308};
    if (e.capped || e.timedOut || !e.redirect.isValid() || e.redirect.isEmpty()
        || std::find(std::begin(kRedirects), std::end(kRedirects), e.status)
               == std::end(kRedirects))
        return {};
    const QUrl next = from.resolved(e.redirect);
    const QString scheme = next.scheme().toLower();
    const bool fromHttps = from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const bool allowed
        = scheme == QLatin1String("https") || (scheme == QLatin1String("http") && !fromHttps);
    if (!allowed || next.host().isEmpty())
        return {};
    return next;
}

/** A fetch over one family: each host of the way (the page's, then every
 *  redirect's) is looked up on the calling thread for that family and
 *  connected to by its address, with the name in the Host header. */
HttpClient::Response fetchOver(IpFamily family, const HttpClient::Request &request)
{
    using Outcome = HttpClient::Outcome;
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    const QDeadlineTimer deadline(std::max(0, request.timeoutMs));
    QUrl url(request.url);
    for (int redirects = 0;; ++redirects) {
        HttpClient::Response response;
        const std::optional<QHostAddress> address
            = lookUp(url.host(QUrl::FullyEncoded), family, response.error);
        if (!address) {
            response.outcome = Outcome::NoAddress;
            return response;
        }
        if (deadline.hasExpired()) {
            Exchange late;
            late.timedOut = true;
            return judge(std::move(late), request);
        }
        QUrl literal = url;
        literal.setHost(address->toString());
        QNetworkRequest req = pageRequest(literal, request);
        req.setRawHeader("Host", hostHeader(url));
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
        // Over HTTP/2 (a redirect to https) Qt would name the host by the
        // address in the URL instead of the Host header.
        req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        req.setPeerVerifyName(url.host());
        Exchange e = exchange(manager, req, deadline, request.maxBytes);
        const QUrl next = redirectTarget(e, url);
        if (next.isEmpty())
            return judge(std::move(e), request);
        if (redirects == kMaxRedirects) {
            response.outcome = Outcome::OpenFailed;
            response.error = QStringLiteral("more than %1 redirects").arg(kMaxRedirects);
            return response;
        }
        url = next;
    }
}

} // namespace

HttpClient::Response QtHttpClient::get(const Request &request)
{
    Response response = request.family ? fetchOver(*request.family, request) : fetch(request);
    // A fetch allocates much (the manager, its connection, the page) for a
    // short time; what the allocator kept of it goes back to the system, as it
    // would not be used again before the next fetch, an hour later.
    ::malloc_trim(0);
    return response;
}

} // namespace quovex::platform
