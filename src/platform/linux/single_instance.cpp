/*
 * Lets one instance per user run and has later starts bring it to the front. A file lock decides
 * who is first, and a local socket beside it carries the request: the connection itself is the
 * message, no data is sent. The constructor settles the folder, acquire() takes the lock and
 * listens, or connects to the holder and returns false. The lock descriptor is held until
 * destruction and guards the socket file as well.
 */
#include "platform/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quovex::platform {

struct SingleInstance::Impl {
    QString dir;
    QString name;
    int lockFd = -1;
    QString error; ///< set when the folder is refused already
    QLocalServer server;

    QString lockPath() const { return dir + QLatin1Char('/') + name + QStringLiteral(".lock"); }
    QString socketPath() const { return dir + QLatin1Char('/') + name + QStringLiteral(".sock"); }
};

namespace {
QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

bool ensurePrivateFolder(const QString &path, QString *reason)
{
    const QByteArray name = QFile::encodeName(path);
    // An existing folder is no failure here; the checks below decide whether it is acceptable.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *reason = QStringLiteral("cannot create %1: %2").arg(path, errorText(errno));
        return false;
    }
    // lstat() does not follow a symbolic link, so a link placed at this path fails the folder test
    // even when it points to a folder.
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        *reason = QStringLiteral("cannot examine %1: %2").arg(path, errorText(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *reason = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (st.st_uid != ::getuid()) {
        *reason = QStringLiteral("%1 belongs to another user").arg(path);
        return false;
    }
    // Any group or other bit refuses the folder: 0750 & 077 leaves 050, reported as mode 750,
    // while 0700 leaves 0.
    if ((st.st_mode & 077) != 0) {
        *reason = QStringLiteral("%1 is open to other users (mode %2)")
                      .arg(path, QString::number(st.st_mode & 0777, 8));
        return false;
    }
    return true;
}

SingleInstance::SingleInstance(const QString &name, QString runtimeDir, QString tempDir)
    : d(std::make_unique<Impl>())
{
    if (runtimeDir.isEmpty())
        runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtimeDir.isEmpty()) {
        // A shared folder: another user could have made it first to keep us out.
        if (tempDir.isEmpty())
            tempDir = QDir::tempPath();
        // With /tmp and user id 1000 this gives /tmp/quovex-1000.
        runtimeDir = tempDir + QStringLiteral("/quovex-") + QString::number(getuid());
        QString reason;
        if (!ensurePrivateFolder(runtimeDir, &reason))
            d->error = reason;
    } else {
        QDir().mkpath(runtimeDir);
    }
    d->dir = runtimeDir;
    d->name = name;
}

SingleInstance::~SingleInstance()
{
    // Only the lock holder removes the socket file, and does so before closing the descriptor.
    // Once the lock is free, a new instance may already have created its own socket at the same
    // path.
    if (d->lockFd >= 0) {
        d->server.close();
        QFile::remove(d->socketPath());
        ::close(d->lockFd);
    }
}

QString SingleInstance::error() const
{
    return d->error;
}

bool SingleInstance::acquire()
{
    if (!d->error.isEmpty())
        return false;
    const QByteArray lockPath = QFile::encodeName(d->lockPath());
    // The lock belongs to the open file description, so a descriptor inherited by a started
    // program would keep it held; O_CLOEXEC prevents that.
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        d->error = QStringLiteral("cannot open the lock file %1: %2")
                       .arg(d->lockPath(), errorText(errno));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close() may change errno.
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK) {
            d->error = QStringLiteral("cannot lock %1: %2").arg(d->lockPath(), errorText(error));
            return false;
        }
        // Another instance runs. Reaching it is this start's whole job; one that
        // cannot be reached (its listen failed, or its socket is gone) stays
        // out of sight, which the caller must say.
        QLocalSocket peer;
        peer.connectToServer(d->socketPath());
        if (!peer.waitForConnected(1000)) {
            d->error = QStringLiteral("another instance holds %1 but cannot be reached at %2 (%3), "
                                      "so it could not be brought to the front")
                           .arg(d->lockPath(), d->socketPath(), peer.errorString());
            return false;
        }
        peer.disconnectFromServer();
        // Returning false with an empty error() means that the running instance was reached.
        return false;
    }
    d->lockFd = fd;
    // Holding the lock, any socket file left behind is stale.
    QLocalServer::removeServer(d->socketPath());
    d->server.setSocketOptions(QLocalServer::UserAccessOption);
    // A failed listen does not undo the lock: this instance still counts as the first, but later
    // starts cannot reach it.
    if (d->server.listen(d->socketPath())) {
        connect(&d->server, &QLocalServer::newConnection, this, [this] {
            // Several connections may be waiting by the time this runs, so the queue is emptied,
            // with one raise request for each.
            while (QLocalSocket *peer = d->server.nextPendingConnection()) {
                connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
                emit raiseRequested();
            }
        });
    }
    return true;
}

} // namespace quovex::platform
