// A what-is-my-IP page naming ADDRESS for every page host of the program's
// list, on LISTEN (default 127.0.0.1) port 80 inside a test's network
// namespace. Appends "LISTEN <host>" for each host to HOSTSFILE (the
// namespace's /etc/hosts), then serves; READYFILE is created once it listens.
// Two of them, one on an IPv4 and one on an IPv6 address, give every page host
// both families, and each page names the visitor's address of its own family.
// Prints one line per request answered, with the Host header it came with.
//
//   page_server ADDRESS HOSTSFILE READYFILE [LISTEN]

#include "probes/public_address.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4 && a.size() != 5) {
        std::fprintf(stderr, "usage: page_server ADDRESS HOSTSFILE READYFILE [LISTEN]\n");
        return 2;
    }
    const QHostAddress listen(a.size() == 5 ? a[4] : QStringLiteral("127.0.0.1"));
    if (listen.isNull()) {
        std::fprintf(stderr, "page_server: %s is no address\n", qPrintable(a[4]));
        return 2;
    }
    QSet<QString> hosts;
    for (const QString &page : quovex::probes::defaultAddressPages())
        hosts.insert(QUrl(page).host());
    QFile hostsFile(a[2]);
    if (!hostsFile.open(QIODevice::Append))
        return 1;
    for (const QString &host : std::as_const(hosts))
        hostsFile.write(listen.toString().toLatin1() + ' ' + host.toLatin1() + "\n");
    hostsFile.close();

    const QByteArray page
        = "<html><body><p>Your IP address is " + a[1].toLatin1() + "</p></body></html>\n";
    QTcpServer server;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            auto request = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, page, request] {
                request->append(s->readAll());
                if (!request->contains("\r\n\r\n"))
                    return;
                QByteArray host;
                for (const QByteArray &line : request->split('\n'))
                    if (line.toLower().startsWith("host:"))
                        host = line.mid(5).trimmed();
                std::printf("request Host: %s\n", host.constData());
                std::fflush(stdout);
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                         + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n"
                         + page);
                s->disconnectFromHost();
            });
        }
    });
    if (!server.listen(listen, 80)) {
        std::fprintf(stderr, "page_server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    QFile(a[3]).open(QIODevice::WriteOnly);
    return app.exec();
}
