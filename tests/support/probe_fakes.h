#pragma once

// Fakes of the HTTP, network-information and host-fact services.

#include "platform/host_facts.h"
#include "platform/http_client.h"
#include "platform/network_info.h"

#include <QHash>
#include <QStringList>

namespace quovex::testing {

/** Answers pages from a table by address; unknown addresses fail to open.
 *  Requests over IPv6 are answered from their own table, where the host of an
 *  unknown address has no IPv6 address. Records every request. */
class FakeHttp : public platform::HttpClient {
public:
    QHash<QString, Response> pages;
    QHash<QString, Response> pagesV6;
    QList<Request> requests;

    static Response page(const QByteArray &body)
    {
        Response r;
        r.outcome = Outcome::Ok;
        r.body = body;
        return r;
    }
    Response get(const Request &request) override
    {
        requests << request;
        if (request.family == platform::IpFamily::V6) {
            Response none;
            none.outcome = Outcome::NoAddress;
            return pagesV6.value(request.url, none);
        }
        return pages.value(request.url, Response{});
    }
};

class FakeNetworkInfo : public platform::NetworkInfo {
public:
    QStringList gatewayTexts;
    std::vector<QHostAddress> v6;
    std::optional<DefaultRoutes> routes;
    std::vector<QHostAddress> v6Gateways;
    QStringList gateways() override { return gatewayTexts; }
    std::vector<QHostAddress> ipv6Addresses() override { return v6; }
    std::optional<DefaultRoutes> defaultRoutes() override { return routes; }
    std::vector<QHostAddress> ipv6Gateways() override { return v6Gateways; }
};

class FakeHostFacts : public platform::HostFacts {
public:
    QString computer = QStringLiteral("rechner");
    QString user = QStringLiteral("anna");
    bool admin = false;
    Version version{6, 1};
    QString distro = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    QString language = QStringLiteral("Deutsch");
    int userNameCalls = 0;

    QString machineName() override { return computer; }
    QString userName() override
    {
        ++userNameCalls;
        return user;
    }
    bool isAdmin() override { return admin; }
    Version systemVersion() override { return version; }
    QString distribution() override { return distro; }
    QString languageName() override { return language; }
};

} // namespace quovex::testing
