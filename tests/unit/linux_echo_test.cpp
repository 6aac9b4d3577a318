#include "platform/linux/linux_echo.h"

#include <QtTest>

using namespace quovex::platform;
namespace status = echo_status;

// Which status an ICMP error becomes. The socket paths that read the errors are
// covered over real sockets in echo_itest; this is the table in between.
class LinuxEchoTest : public QObject {
    Q_OBJECT

private slots:
    void statusForIcmpError_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("expected"); // -1: not an answer, passed over
        QTest::newRow("net unreachable") << 3 << 0 << status::DestNetUnreachable;
        QTest::newRow("host unreachable") << 3 << 1 << status::DestHostUnreachable;
        QTest::newRow("protocol unreachable") << 3 << 2 << status::DestProtUnreachable;
        QTest::newRow("port unreachable") << 3 << 3 << status::DestPortUnreachable;
        QTest::newRow("fragmentation needed is too big") << 3 << 4 << status::PacketTooBig;
        QTest::newRow("source route failed is a bad route") << 3 << 5 << status::BadRoute;
        QTest::newRow("net unknown counts as net") << 3 << 6 << status::DestNetUnreachable;
        QTest::newRow("net prohibited counts as net") << 3 << 9 << status::DestNetUnreachable;
        QTest::newRow("host prohibited counts as host") << 3 << 10 << status::DestHostUnreachable;
        QTest::newRow("communication prohibited counts as host") << 3 << 13 << status::DestHostUnreachable;
        QTest::newRow("unknown code counts as host") << 3 << 99 << status::DestHostUnreachable;
        QTest::newRow("ttl expired in transit") << 11 << 0 << status::TtlExpiredTransit;
        QTest::newRow("reassembly time exceeded") << 11 << 1 << status::TtlExpiredReassem;
        QTest::newRow("parameter problem") << 12 << 0 << status::ParamProblem;
        QTest::newRow("source quench") << 4 << 0 << status::SourceQuench;
        QTest::newRow("redirect is no answer") << 5 << 1 << -1;
        QTest::newRow("echo request is no answer") << 8 << 0 << -1;
        QTest::newRow("echo reply is no error") << 0 << 0 << -1;
    }
    void statusForIcmpError()
    {
        QFETCH(int, type);
        QFETCH(int, code);
        QFETCH(int, expected);
        QCOMPARE(quovex::platform::statusForIcmpError(type, code).value_or(-1), expected);
    }
};

QTEST_GUILESS_MAIN(LinuxEchoTest)
#include "linux_echo_test.moc"
