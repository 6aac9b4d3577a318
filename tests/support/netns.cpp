#include "netns.h"

#include <QFile>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quovex::testing {

namespace {

[[noreturn]] void skip(const std::string &why)
{
    std::fprintf(stderr, "SKIP: %s; this test needs root to build its own network namespace\n",
                 why.c_str());
    std::fflush(stderr);
    // _Exit() runs no atexit handlers or static destructors; 77 is the conventional exit code for
    // a skipped test.
    std::_Exit(77);
}

// Prints errno, so it belongs directly after the failing call. Callers that only know a child's
// exit code set errno to 0 first, so that no stale error is reported.
[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "netns: %s: %s\n", what.c_str(), std::strerror(errno));
    std::fflush(stderr);
    std::abort();
}

bool writeFile(const std::string &path, const std::string &text, bool append = false)
{
    // Append mode leaves out O_CREAT: appending to a missing file fails instead of creating it.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CLOEXEC | (append ? O_APPEND : O_CREAT | O_TRUNC), 0644);
    if (fd < 0)
        return false;
    // The text has to go out in a single write(), and a short write counts as failure. Files under
    // /proc/sys take a value per write, so it must not be split.
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

// The target must already exist. The bind mount hides it within this mount namespace only and
// leaves the file underneath unchanged.
void bindOver(const std::string &source, const std::string &target)
{
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        fail("bind-mount " + source + " on " + target);
}

void bringLoopbackUp()
{
    // The socket is only a handle for the interface ioctls; nothing is sent through it.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fail("socket for lo");
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(fd, SIOCGIFFLAGS, &ifr) != 0)
        fail("read flags of lo");
    // Adds to the flags just read, because SIOCSIFFLAGS replaces the whole set.
    ifr.ifr_flags = short(ifr.ifr_flags | IFF_UP | IFF_RUNNING);
    if (::ioctl(fd, SIOCSIFFLAGS, &ifr) != 0)
        fail("bring lo up");
    ::close(fd);
}

// "net.ipv4.ping_group_range" becomes "/proc/sys/net/ipv4/ping_group_range". The name is copied
// first because replace() works in place.
std::string sysctlPath(const QString &name)
{
    return "/proc/sys/" + QString(name).replace(u'.', u'/').toStdString();
}

/* In the child after fork(): only async-signal-safe calls until exec (other
 * threads may hold the allocator's lock), so argv is prepared by the parent. */
[[noreturn]] void execChild(char *const *argv, int netFd, int logFd)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Switching here moves the child alone; the test process stays in its own namespace. A failed
    // switch ends with code 126 and a failed exec with 127, and run() and runIn() return these
    // codes.
    if (netFd >= 0 && ::setns(netFd, CLONE_NEWNET) != 0)
        ::_exit(126);
    // A real descriptor receives both streams, and -2 sends stdout to the inherited stderr. The
    // copies made by dup2() do not carry close-on-exec, so they survive the exec while the
    // originals close.
    if (logFd >= 0) {
        ::dup2(logFd, STDOUT_FILENO);
        ::dup2(logFd, STDERR_FILENO);
    } else if (logFd == -2) {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    ::execvp(argv[0], argv);
    ::_exit(127);
}

} // namespace

QString Namespace::netPath() const
{
    return QStringLiteral("/proc/%1/ns/net").arg(holder);
}

struct NetLab::Impl {
    std::mutex mutex;
    // Running helpers and namespace holders that nobody has reaped yet; guarded by mutex. stop()
    // takes a pid out before signalling it.
    std::set<pid_t> children;

    // Returns the child's pid, or -1 for an empty argv; a failing fork or open of the log or
    // namespace aborts. With `track` the pid is left to stop(), without it the caller must wait()
    // for it.
    pid_t start(const QStringList &argv, const Namespace *ns, const QString &logFile, bool track)
    {
        if (argv.isEmpty())
            return -1;
        std::vector<std::string> args;
        for (const QString &a : argv)
            args.push_back(a.toStdString());
        // These point into the strings in args, so args must be complete before the first pointer
        // is taken: growing it later could move the strings.
        std::vector<char *> pointers;
        for (auto &a : args)
            pointers.push_back(a.data());
        pointers.push_back(nullptr);
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        int netFd = -1;
        if (ns && ns->holder > 0) {
            netFd = ::open(ns->netPath().toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
            if (netFd < 0)
                fail("open " + ns->netPath().toStdString());
        }
        // spawn() without a log file keeps -1, which becomes devNull at the fork; run() keeps -2
        // and so writes to stderr.
        int logFd = track ? -1 : -2;
        if (!logFile.isEmpty()) {
            logFd = ::open(logFile.toLocal8Bit().constData(),
                           O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (logFd < 0)
                fail("open " + logFile.toStdString());
        }
        const pid_t pid = ::fork();
        if (pid == 0)
            execChild(pointers.data(), netFd, logFd < 0 && track ? devNull : logFd);
        ::close(devNull);
        if (netFd >= 0)
            ::close(netFd);
        if (logFd >= 0)
            ::close(logFd);
        if (pid < 0)
            fail("fork");
        // An untracked pid stays out of the set, so that stopAll() cannot reap it before wait()
        // reads its exit code.
        if (track) {
            std::lock_guard lock(mutex);
            children.insert(pid);
        }
        return pid;
    }

    int wait(pid_t pid)
    {
        int status = 0;
        // A signal handler may interrupt the wait, which is then simply repeated.
        while (::waitpid(pid, &status, 0) < 0)
            if (errno != EINTR)
                return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

namespace {
NetLab *theLab = nullptr;

void stopAtExit()
{
    if (theLab)
        theLab->stopAll();
}
} // namespace

NetLab &NetLab::enter()
{
    // A second unshare() would leave the addresses and links made so far behind in the old
    // namespace.
    if (theLab)
        return *theLab;
    if (::geteuid() != 0)
        skip("not running as root");
    // unshare() moves only the calling thread, so a thread started earlier would still use the
    // machine's network.
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        skip(std::string("unshare(CLONE_NEWNET|CLONE_NEWNS) failed: ") + std::strerror(errno));
    // Our mounts must not travel back to the machine's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        fail("make mounts private");
    bringLoopbackUp();

    auto *lab = new NetLab;
    lab->d = new Impl;
    char dirTemplate[] = "/tmp/quovex-netns-XXXXXX";
    if (!::mkdtemp(dirTemplate))
        fail("mkdtemp");
    // A tmpfs of our own, detached again once the files are bound in place: they
    // live on through the bind mounts and vanish with the namespace, and nothing is
    // left in /tmp even when the test is killed.
    if (::mount("tmpfs", dirTemplate, "tmpfs", 0, "size=1m,mode=0755") != 0)
        fail(std::string("tmpfs on ") + dirTemplate);
    const std::string dir = dirTemplate;
    if (!writeFile(dir + "/hosts", "127.0.0.1 localhost\n::1 localhost\n")
        || !writeFile(dir + "/resolv.conf", "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n")
        || !writeFile(dir + "/nsswitch.conf", "hosts: files dns\nnetworks: files\n"))
        fail("write files in " + dir);
    bindOver(dir + "/hosts", "/etc/hosts");
    bindOver(dir + "/resolv.conf", "/etc/resolv.conf");
    bindOver(dir + "/nsswitch.conf", "/etc/nsswitch.conf");
    // The unmount comes first, since rmdir() refuses a directory that is still a mount point.
    if (::umount2(dir.c_str(), MNT_DETACH) != 0 || ::rmdir(dir.c_str()) != 0)
        fail("remove " + dir);
    theLab = lab;
    if (!lab->setSysctl("net.ipv4.ping_group_range", "0 2147483647"))
        fail("set net.ipv4.ping_group_range");
    std::atexit(stopAtExit);
    return *lab;
}

NetLab &NetLab::instance()
{
    if (!theLab) {
        std::fprintf(stderr, "netns: NetLab::enter() has not run; refusing to touch the network\n");
        std::abort();
    }
    return *theLab;
}

QString NetLab::hostsFile() const
{
    return QStringLiteral("/etc/hosts");
}

void NetLab::addAddress(const QString &cidr)
{
    const bool ipv6 = cidr.contains(u':');
    const QString withPrefix
        = cidr.contains(u'/') ? cidr : cidr + QLatin1String(ipv6 ? "/128" : "/32");
    QStringList command{"ip", "addr", "add", withPrefix, "dev", "lo"};
    if (ipv6)
        command << "nodad";
    if (run(command) != 0) {
        errno = 0;
        fail("ip addr add " + withPrefix.toStdString());
    }
}

void NetLab::addHost(const QString &address, const QString &names)
{
    // Appending keeps the localhost lines that enter() wrote.
    if (!writeFile("/etc/hosts", (address + u' ' + names + u'\n').toStdString(), true))
        fail("append to hosts");
}

bool NetLab::setSysctl(const QString &name, const QString &value)
{
    return writeFile(sysctlPath(name), value.toStdString() + "\n");
}

QString NetLab::sysctl(const QString &name) const
{
    QFile file(QString::fromStdString(sysctlPath(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

pid_t NetLab::spawn(const QStringList &argv, const QString &logFile)
{
    return d->start(argv, nullptr, logFile, true);
}

pid_t NetLab::spawnIn(const Namespace &ns, const QStringList &argv, const QString &logFile)
{
    return d->start(argv, &ns, logFile, true);
}

int NetLab::run(const QStringList &argv)
{
    const pid_t pid = d->start(argv, nullptr, {}, false);
    return pid < 0 ? -1 : d->wait(pid);
}

int NetLab::runIn(const Namespace &ns, const QStringList &argv)
{
    const pid_t pid = d->start(argv, &ns, {}, false);
    return pid < 0 ? -1 : d->wait(pid);
}

void NetLab::stop(pid_t pid)
{
    {
        std::lock_guard lock(d->mutex);
        // Erasing the pid under the lock claims it: of two concurrent calls only one signals and
        // reaps the process. The lock is released before the wait, which can take two seconds.
        if (!d->children.erase(pid))
            return;
    }
    ::kill(pid, SIGTERM);
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(2);
    // waitpid() returns 0 while the process runs; any other result means it has been reaped or is
    // no longer a child, and ends the loop.
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
}

void NetLab::stopAll()
{
    // Works on a copy, because stop() takes the same non-recursive mutex and erases from the
    // original set.
    std::set<pid_t> children;
    {
        std::lock_guard lock(d->mutex);
        children = d->children;
    }
    for (pid_t pid : children)
        stop(pid);
}

Namespace NetLab::newNamespace()
{
    // The child reports through this pipe, so the parent continues only once the namespace exists.
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        fail("pipe");
    const pid_t pid = ::fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test framework's crash handlers would report this holder's end as a crash.
        for (int sig = 1; sig < NSIG; ++sig)
            ::signal(sig, SIG_DFL);
        const char ok = ::unshare(CLONE_NEWNET) == 0 ? '1' : '0';
        // lo is handled before the byte is written, so the parent cannot use the namespace ahead
        // of this step.
        if (ok == '1') {
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            ifreq ifr{};
            std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
            ::ioctl(fd, SIOCGIFFLAGS, &ifr);
            ifr.ifr_flags = short(ifr.ifr_flags | IFF_UP | IFF_RUNNING);
            ::ioctl(fd, SIOCSIFFLAGS, &ifr);
            ::close(fd);
        }
        ::write(ready[1], &ok, 1);
        // The namespace lasts while a process is in it, so the holder sleeps until it is killed.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    // With the parent's write end closed, a child that dies early gives end of file here instead
    // of a read that blocks forever.
    char ok = '0';
    const bool got = ::read(ready[0], &ok, 1) == 1;
    ::close(ready[0]);
    if (!got || ok != '1') {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        fail("new network namespace");
    }
    std::lock_guard lock(d->mutex);
    d->children.insert(pid);
    return Namespace{pid};
}

void NetLab::addVeth(const Namespace &a, const QString &nameA, const Namespace &b,
                     const QString &nameB)
{
    // Created in our own private namespace, then each end is moved where it belongs;
    // so no end can ever land in the machine's namespace.
    auto check = [](int rc, const QString &what) {
        if (rc != 0) {
            errno = 0;
            fail(what.toStdString());
        }
    };
    check(run({"ip", "link", "add", nameA, "type", "veth", "peer", "name", nameB}),
          "ip link add " + nameA);
    for (const auto &[ns, name] : {std::pair{a, nameA}, std::pair{b, nameB}}) {
        if (ns.holder > 0) {
            check(run({"ip", "link", "set", name, "netns", QString::number(ns.holder)}),
                  "ip link set netns for " + name);
            // Has to follow the move, because changing namespace takes an interface down.
            check(runIn(ns, {"ip", "link", "set", name, "up"}), "ip link set up " + name);
        } else {
            check(run({"ip", "link", "set", name, "up"}), "ip link set up " + name);
        }
    }
    // "Up" is not yet "ready": until the kernel's link watch has run, an end has
    // the noop queue and drops what is sent, the first ARP request too, whose
    // retry comes a second later. Wait until both ends report state UP with
    // their real queue, so that a test's first echo does not time out.
    using namespace std::chrono;
    for (const auto &[ns, name] : {std::pair{a, nameA}, std::pair{b, nameB}}) {
        // The pipeline's exit code is that of the last grep. A line with "qdisc noqueue state UP"
        // gives 0; one with "qdisc noop" is dropped by the first grep and gives 1.
        const QStringList ready{"sh", "-c",
                                "ip -o link show dev " + name
                                    + " | grep -v 'qdisc noop' | grep -q 'state UP'"};
        const auto deadline = steady_clock::now() + seconds(10);
        while (runIn(ns, ready) != 0) { // a null namespace runs it in ours
            if (steady_clock::now() > deadline) {
                errno = 0;
                fail(("veth end " + name + " did not come up").toStdString());
            }
            std::this_thread::sleep_for(milliseconds(20));
        }
    }
}

bool NetLab::setSysctlIn(const Namespace &ns, const QString &name, const QString &value)
{
    // /proc/sys/net shows the network namespace of the process that opens it, so a shell inside
    // `ns` does the write. The value stands between single quotes and must not contain one.
    return runIn(ns, {"sh", "-c",
                      QStringLiteral("echo '%1' > %2")
                          .arg(value, QString::fromStdString(sysctlPath(name)))})
           == 0;
}

} // namespace quovex::testing
