// The metrics as Prometheus' text format shows them: every family with its
// HELP and TYPE lines, values in base units, series that are not known yet
// left out, label values escaped, and round trips counted into the histogram's
// buckets by their inclusive upper bounds.

#include "metrics/metrics_format.h"

#include <QtTest>
#include <functional>

using namespace quovex;
using journal::OutageScope;
using metrics::MetricsSnapshot;

Q_DECLARE_METATYPE(std::function<void(MetricsSnapshot &)>)

namespace {

using Setup = std::function<void(MetricsSnapshot &)>;

MetricsSnapshot fresh()
{
    MetricsSnapshot s;
    s.version = QStringLiteral("1.0.0.0");
    s.target = QStringLiteral("8.8.8.8");
    return s;
}

QStringList lines(const MetricsSnapshot &s)
{
    return QString::fromUtf8(metrics::formatMetrics(s)).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class MetricsFormatTest : public QObject {
    Q_OBJECT

private slots:
    // The whole text of a program that has not seen a ping yet.
    void freshStart()
    {
        const QByteArray expected
            = "# HELP quovex_up Whether the monitor judges the connection online (1) or offline (0).\n"
              "# TYPE quovex_up gauge\n"
              "quovex_up 0\n"
              "# HELP quovex_rtt_seconds Round-trip times of the answered pings.\n"
              "# TYPE quovex_rtt_seconds histogram\n"
              "quovex_rtt_seconds_bucket{le=\"0.001\"} 0\n"
              "quovex_rtt_seconds_bucket{le=\"0.0025\"} 0\n"
              "quovex_rtt_seconds_bucket{le=\"0.005\"} 0\n"
              "quovex_rtt_seconds_bucket{le=\"0.01\"} 0\n"
              "quovex_rtt_seconds_bucket{le=\"0.025\"} 0\n"
              "quovex_rtt_seconds_bucket{le=\"0.05\"} 0\n"
              "quovex_rtt_seconds_bucket{le=\"0.1\"} 0\n"
              "quovex_rtt_seconds_bucket{le=\"0.25\"} 0\n"
              "quovex_rtt_seconds_bucket{le=\"0.5\"} 0\n"
              "quovex_rtt_seconds_bucket{le=\"1\"} 0\n"
              "quovex_rtt_seconds_bucket{le=\"2.5\"} 0\n"
              "quovex_rtt_seconds_bucket{le=\"5\"} 0\n"
              "quovex_rtt_seconds_bucket{le=\"+Inf\"} 0\n"
              "quovex_rtt_seconds_sum 0\n"
              "quovex_rtt_seconds_count 0\n"
              "# HELP quovex_echo_requests_total Pings whose result has come back, answered or not.\n"
              "# TYPE quovex_echo_requests_total counter\n"
              "quovex_echo_requests_total 0\n"
              "# HELP quovex_echo_replies_total Pings that were answered.\n"
              "# TYPE quovex_echo_replies_total counter\n"
              "quovex_echo_replies_total 0\n"
              "# HELP quovex_outages_total Outages of the connection, counted when they end, by the scope they had at their end (internet, local, unknown); an outage still going on is not counted yet.\n"
              "# TYPE quovex_outages_total counter\n"
              "quovex_outages_total{scope=\"internet\"} 0\n"
              "quovex_outages_total{scope=\"local\"} 0\n"
              "quovex_outages_total{scope=\"unknown\"} 0\n"
              "# HELP quovex_outage_seconds_total Length of the outages, added when they end, by the scope they had at their end.\n"
              "# TYPE quovex_outage_seconds_total counter\n"
              "quovex_outage_seconds_total{scope=\"internet\"} 0\n"
              "quovex_outage_seconds_total{scope=\"local\"} 0\n"
              "quovex_outage_seconds_total{scope=\"unknown\"} 0\n"
              "# HELP quovex_target_info The address or host name that is pinged.\n"
              "# TYPE quovex_target_info gauge\n"
              "quovex_target_info{target=\"8.8.8.8\"} 1\n"
              "# HELP quovex_build_info The program's version.\n"
              "# TYPE quovex_build_info gauge\n"
              "quovex_build_info{version=\"1.0.0.0\"} 1\n";
        QCOMPARE(metrics::formatMetrics(fresh()), expected);
    }

    // Lines that a state shows, and families it leaves out.
    void states_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");

        QTest::newRow("online with replies")
            << Setup([](MetricsSnapshot &s) {
                   s.up = true;
                   s.echoRequests = 3;
                   s.echoReplies = 2;
                   s.rtt.observe(12000);
                   s.rtt.observe(30500);
                   s.lastRttUs = 30500;
                   s.gatewayUp = true;
                   s.publicAddress = QStringLiteral("203.0.113.7");
               })
            << QStringList{"quovex_up 1",
                           "quovex_rtt_seconds_bucket{le=\"0.01\"} 0",
                           "quovex_rtt_seconds_bucket{le=\"0.025\"} 1",
                           "quovex_rtt_seconds_bucket{le=\"0.05\"} 2",
                           "quovex_rtt_seconds_bucket{le=\"+Inf\"} 2",
                           "quovex_rtt_seconds_sum 0.0425",
                           "quovex_rtt_seconds_count 2",
                           "# TYPE quovex_last_rtt_seconds gauge",
                           "quovex_last_rtt_seconds 0.0305",
                           "quovex_echo_requests_total 3",
                           "quovex_echo_replies_total 2",
                           "# TYPE quovex_gateway_up gauge",
                           "quovex_gateway_up 1",
                           "# TYPE quovex_public_address_info gauge",
                           "quovex_public_address_info{address=\"203.0.113.7\"} 1"}
            << QStringList{};
        QTest::newRow("offline with a silent gateway") << Setup([](MetricsSnapshot &s) {
            s.up = false;
            s.gatewayUp = false;
        }) << QStringList{"quovex_up 0", "quovex_gateway_up 0"}
                                                       << QStringList{};
        QTest::newRow("outages by scope, in seconds")
            << Setup([](MetricsSnapshot &s) {
                   s.outagesOf(OutageScope::Internet) = {2, 12345};
                   s.outagesOf(OutageScope::Local) = {1, 60000};
               })
            << QStringList{"quovex_outages_total{scope=\"internet\"} 2",
                           "quovex_outages_total{scope=\"local\"} 1",
                           "quovex_outages_total{scope=\"unknown\"} 0",
                           "quovex_outage_seconds_total{scope=\"internet\"} 12.345",
                           "quovex_outage_seconds_total{scope=\"local\"} 60",
                           "quovex_outage_seconds_total{scope=\"unknown\"} 0"}
            << QStringList{};
        QTest::newRow("backslash, double quote and line feed in labels are escaped")
            << Setup([](MetricsSnapshot &s) {
                   s.target = QStringLiteral("a\\b\"c\nd");
                   s.publicAddress = QStringLiteral("x\"y");
                   s.version = QStringLiteral("1.0\n");
               })
            << QStringList{"quovex_target_info{target=\"a\\\\b\\\"c\\nd\"} 1",
                           "quovex_public_address_info{address=\"x\\\"y\"} 1",
                           "quovex_build_info{version=\"1.0\\n\"} 1"}
            << QStringList{};
        QTest::newRow("unknown values leave their whole family out")
            << Setup([](MetricsSnapshot &s) { s.target.clear(); })
            << QStringList{"quovex_rtt_seconds_count 0"}
            << QStringList{"quovex_last_rtt_seconds", "quovex_gateway_up",
                           "quovex_public_address_info", "quovex_target_info"};
        QTest::newRow("a round trip under a millisecond counts as one")
            << Setup([](MetricsSnapshot &s) {
                   s.rtt.observe(0);
                   s.lastRttUs = 0;
               })
            << QStringList{"quovex_rtt_seconds_bucket{le=\"0.001\"} 1", "quovex_rtt_seconds_sum 0",
                           "quovex_last_rtt_seconds 0"}
            << QStringList{};
    }
    void states()
    {
        QFETCH(Setup, setup);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        MetricsSnapshot s = fresh();
        setup(s);
        const QStringList text = lines(s);
        for (const QString &line : present)
            QVERIFY2(text.contains(line), qPrintable(line));
        for (const QString &name : absent)
            for (const QString &line : text)
                QVERIFY2(!line.contains(name), qPrintable(line));
        // Every family is announced once, and every line is a comment or a sample.
        QSet<QString> types;
        for (const QString &line : text) {
            if (line.startsWith(QLatin1String("# TYPE "))) {
                const QString name = line.section(u' ', 2, 2);
                QVERIFY2(!types.contains(name), qPrintable(name));
                types.insert(name);
            } else if (!line.startsWith(QLatin1String("# HELP "))) {
                QVERIFY2(line.startsWith(QLatin1String("quovex_")), qPrintable(line));
            }
        }
    }

    // One round trip: the first bucket that holds it; every later bucket
    // (they are cumulative) holds it too.
    void buckets_data()
    {
        QTest::addColumn<qint64>("rttUs");
        QTest::addColumn<QString>("firstBucket");
        QTest::newRow("under a millisecond") << qint64(400) << "0.001";
        QTest::newRow("exactly 1 ms is in le=0.001") << qint64(1000) << "0.001";
        QTest::newRow("1 µs above 1 ms is in the next") << qint64(1001) << "0.0025";
        QTest::newRow("exactly 2.5 ms") << qint64(2500) << "0.0025";
        QTest::newRow("20 ms") << qint64(20000) << "0.025";
        QTest::newRow("exactly 1 s") << qint64(1000000) << "1";
        QTest::newRow("exactly 5 s is in le=5") << qint64(5000000) << "5";
        QTest::newRow("above 5 s only in +Inf") << qint64(5000001) << "+Inf";
        QTest::newRow("30 s only in +Inf") << qint64(30000000) << "+Inf";
    }
    void buckets()
    {
        QFETCH(qint64, rttUs);
        QFETCH(QString, firstBucket);
        MetricsSnapshot s = fresh();
        s.rtt.observe(rttUs);
        bool reached = false;
        int bucketLines = 0;
        for (const QString &line : lines(s)) {
            if (!line.startsWith(QLatin1String("quovex_rtt_seconds_bucket{")))
                continue;
            ++bucketLines;
            const QString le = line.section(u'"', 1, 1);
            reached = reached || le == firstBucket;
            QCOMPARE(line.section(u' ', 1), QString(reached ? "1" : "0"));
        }
        QVERIFY(reached);
        QCOMPARE(bucketLines, 13);
        QVERIFY(lines(s).contains(QStringLiteral("quovex_rtt_seconds_sum ")
                                  + QString::fromLatin1(metrics::secondsFromUs(rttUs))));
    }

    void seconds_data()
    {
        QTest::addColumn<qint64>("us");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("whole seconds without a point") << qint64(2000000) << "2";
        QTest::newRow("trailing zeros cut") << qint64(1500) << "0.0015";
        QTest::newRow("one microsecond") << qint64(1) << "0.000001";
        QTest::newRow("seconds and a fraction") << qint64(61250000) << "61.25";
    }
    void seconds()
    {
        QFETCH(qint64, us);
        QFETCH(QString, text);
        QCOMPARE(QString::fromLatin1(metrics::secondsFromUs(us)), text);
    }
};

QTEST_GUILESS_MAIN(MetricsFormatTest)
#include "metrics_format_test.moc"
