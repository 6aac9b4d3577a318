#pragma once

#include <QByteArray>
#include <sys/socket.h>

/** Writes all of `data` to the socket `fd`; false once the peer has gone. */
inline bool sendAll(int fd, const QByteArray &data)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        const ssize_t n
            = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}
