#pragma once

// A private network for one test process. Integration tests that send packets
// or look up names run inside it, so that nothing they do can reach the
// machine's own network or resolver.
//
// Typical use:
//
//     class MyTest : public QObject { ... };
//     QUOVEX_NETNS_TEST_MAIN(MyTest)          // instead of QTEST_MAIN
//
//     void MyTest::initTestCase() {
//         auto &lab = quovex::testing::NetLab::instance();
//         lab.addAddress("10.1.1.1");          // one more address on lo
//         lab.addHost("10.1.1.1", "target.test");
//         lab.spawn({responderPath, "--host", "10.1.1.1=5"}, "/tmp/log");
//     }
//
// Everything the lab starts is stopped when the process ends (also when it
// crashes: helpers die with it), and the namespaces vanish with their last process.

#include <QApplication>
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace quovex::testing {

/** An extra network namespace, held open by a sleeping child of the test process.
 *  Made by NetLab::newNamespace(); it starts with lo up and nothing else. */
struct Namespace {
    pid_t holder = -1;
    /** "/proc/<holder>/ns/net", for `ip ... netns <holder>` and setns. */
    QString netPath() const;
};

class NetLab {
public:
    /** Moves the whole process into a new network and mount namespace. Must run
     *  before any thread exists (first line of main(); the macro below does it).
     *  Not root, or namespaces refused: prints why and exits with 77 (skipped).
     *  Afterwards: lo is up (127.0.0.1 only); /etc/hosts holds only localhost;
     *  /etc/resolv.conf names 127.0.0.1, where no server listens, so DNS fails at
     *  once; /etc/nsswitch.conf asks files, then dns; net.ipv4.ping_group_range
     *  admits every group (unprivileged ping sockets work). */
    static NetLab &enter();
    /** The lab entered before; aborts when enter() has not run. */
    static NetLab &instance();

    /** Adds an address ("10.1.1.1", "10.1.0.1/16", "2001:db8::1") to lo. On lo
     *  an IPv4 prefix makes the whole range local; an IPv6 address is local alone
     *  and usable at once (no duplicate address detection). Fails the process
     *  (abort) when `ip` refuses. */
    void addAddress(const QString &cidr);
    /** Appends the line "address name [aliases]" to the private /etc/hosts. */
    void addHost(const QString &address, const QString &names);
    /** Writes a sysctl of this namespace by its dotted name
     *  ("net.ipv4.ping_group_range"); false when it cannot be written. */
    bool setSysctl(const QString &name, const QString &value);
    /** Reads a sysctl of this namespace; empty when it cannot be read. */
    QString sysctl(const QString &name) const;

    /** Starts a helper program in this namespace (argv[0] is looked up in PATH).
     *  Its output goes to `logFile` (appended) or is dropped. It is stopped by
     *  stop(), stopAll() or at exit; it also dies if the test process dies. */
    pid_t spawn(const QStringList &argv, const QString &logFile = {});
    /** Like spawn(), in another namespace of this lab. */
    pid_t spawnIn(const Namespace &ns, const QStringList &argv, const QString &logFile = {});
    /** Runs a program to its end; its exit code, or -1 when it could not run or
     *  was killed. Output goes to stderr (test log). */
    int run(const QStringList &argv);
    int runIn(const Namespace &ns, const QStringList &argv);
    /** SIGTERM, and SIGKILL after 2 s, then reaps it. Unknown pids are ignored. */
    void stop(pid_t pid);
    /** Stops every helper and extra namespace this lab started. */
    void stopAll();

    /** A new empty network namespace (lo up). It shares this process's private
     *  mount namespace, so it sees the same /etc/hosts and resolv.conf. */
    Namespace newNamespace();
    /** A veth pair: `nameA` in namespace `a`, `nameB` in `b`; a null namespace
     *  (holder -1) means the test process's own private namespace. Both ends are
     *  up and ready to carry packets, without addresses. Aborts when `ip`
     *  refuses or an end does not come up. */
    void addVeth(const Namespace &a, const QString &nameA, const Namespace &b,
                 const QString &nameB);
    /** Writes a sysctl inside another namespace of this lab. */
    bool setSysctlIn(const Namespace &ns, const QString &name, const QString &value);

    /** Path of the private hosts file: /etc/hosts, which in the lab is our own. */
    QString hostsFile() const;

private:
    NetLab() = default;
    struct Impl;
    Impl *d = nullptr;
};

} // namespace quovex::testing

/** Like QTEST_MAIN, but enters the NetLab first (root only; exits 77 otherwise). */
#define QUOVEX_NETNS_TEST_MAIN(TestObject)                                                         \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        quovex::testing::NetLab::enter();                                                          \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
