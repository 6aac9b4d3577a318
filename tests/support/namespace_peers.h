#pragma once

// Network namespaces for tests that need real packets. isolateTest() moves the
// test process into a network and mount namespace of its own (loopback only,
// private /etc/hosts, resolv.conf and nsswitch.conf); Peer is a further
// namespace held by a sleeping child process, linked to the test's namespace or
// to another peer by veth pairs. Nothing reaches the machine's own network.
// Root only.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quovex::testing {

/** Runs a shell command; false when it fails. */
inline bool sh(const QString &command)
{
    return std::system(command.toLocal8Bit().constData()) == 0;
}

inline void bindFile(const QString &dir, const char *name, const QByteArray &content, const char *target)
{
    const QString path = dir + u'/' + QLatin1String(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    f.close();
    if (mount(path.toLocal8Bit().constData(), target, nullptr, MS_BIND, nullptr) != 0)
        qFatal("cannot bind %s over %s", qPrintable(path), target);
}

/** Call first in main(), while the process is single-threaded. Returns false
 *  (the caller exits 77) when not root. `hosts` becomes /etc/hosts. */
inline bool isolateTest(const QByteArray &hosts)
{
    if (geteuid() != 0)
        return false;
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        qFatal("unshare(CLONE_NEWNET | CLONE_NEWNS) failed");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        qFatal("cannot make the mounts private");
    static QTemporaryDir dir; // lives until the process ends
    bindFile(dir.path(), "hosts", hosts, "/etc/hosts");
    bindFile(dir.path(), "resolv.conf", "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n",
             "/etc/resolv.conf");
    bindFile(dir.path(), "nsswitch.conf", "hosts: files\nnetworks: files\n", "/etc/nsswitch.conf");
    if (!sh(QStringLiteral("ip link set lo up")))
        qFatal("cannot bring up lo");
    return true;
}

/** A network namespace of its own, alive while this object is. */
class Peer {
public:
    Peer()
    {
        int ready[2];
        if (pipe(ready) != 0)
            qFatal("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            const char ok = unshare(CLONE_NEWNET) == 0 ? '1' : '0';
            if (write(ready[1], &ok, 1) != 1)
                _exit(1);
            for (;;)
                pause();
        }
        close(ready[1]);
        char ok = '0';
        if (read(ready[0], &ok, 1) != 1 || ok != '1')
            qFatal("peer namespace could not be made");
        close(ready[0]);
        run(QStringLiteral("ip link set lo up"));
    }
    ~Peer()
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    pid_t pid() const { return pid_; }
    /** Runs a command inside this namespace. */
    bool run(const QString &command) const
    {
        return sh(QStringLiteral("nsenter -t %1 -n %2").arg(pid_).arg(command));
    }
    /** A veth pair: `ours` stays in the caller's namespace (the test's when
     *  `other` is null), `theirs` goes into this one; both get their address
     *  (with prefix) and come up. */
    bool link(const QString &ours, const QString &ourAddress, const QString &theirs,
              const QString &theirAddress, const Peer *other = nullptr) const
    {
        const QString in = other ? QStringLiteral("nsenter -t %1 -n ").arg(other->pid()) : QString();
        return sh(in + QStringLiteral("ip link add %1 type veth peer name %2 netns %3").arg(ours, theirs).arg(pid_))
            && sh(in + QStringLiteral("ip addr add %1 dev %2").arg(ourAddress, ours))
            && sh(in + QStringLiteral("ip link set %1 up").arg(ours))
            && run(QStringLiteral("ip addr add %1 dev %2").arg(theirAddress, theirs))
            && run(QStringLiteral("ip link set %1 up").arg(theirs));
    }

private:
    pid_t pid_ = -1;
};

} // namespace quovex::testing
