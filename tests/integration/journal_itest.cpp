// The journal behind the whole monitor (real echo sockets, routing table and
// worker threads): a gateway in a namespace of its own, linked by a veth pair,
// with the ping target behind it. The target falls silent while the gateway
// answers (internet), then both fall silent (local), then the default route
// goes (local); the journal file holds the three outages with their scopes and
// minutes with microseconds and gateway echoes.

#include "core/monitor.h"
#include "cycle_driver.h"
#include "journal/journal_reader.h"
#include "journal/journal_recorder.h"
#include "journal/journal_writer.h"
#include "netns.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_echo.h"
#include "platform/linux/linux_network_info.h"
#include "platform/linux/linux_resolver.h"
#include "platform/linux/thread_workers.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quovex;
using journal::OutageScope;
using testing::NetLab;
using testing::runCycles;

namespace {

const QString kTarget = QStringLiteral("10.62.0.1");

bool ip(const QStringList &arguments)
{
    return NetLab::instance().run(QStringList{QStringLiteral("ip")} + arguments) == 0;
}
bool ipIn(const testing::Namespace &ns, const QStringList &arguments)
{
    return NetLab::instance().runIn(ns, QStringList{QStringLiteral("ip")} + arguments) == 0;
}

} // namespace

class JournalITest : public QObject {
    Q_OBJECT

private slots:
    void outagesWithTheirScope()
    {
        auto &lab = NetLab::instance();
        const testing::Namespace gateway = lab.newNamespace();
        lab.addVeth(testing::Namespace{}, QStringLiteral("jr0"), gateway, QStringLiteral("jr0p"));
        QVERIFY(ip({"addr", "add", "10.61.0.2/24", "dev", "jr0"}));
        QVERIFY(ipIn(gateway, {"addr", "add", "10.61.0.1/24", "dev", "jr0p"}));
        QVERIFY(ipIn(gateway, {"addr", "add", kTarget + "/32", "dev", "lo"}));
        const QStringList defaultRoute{"route", "add", "default", "via", "10.61.0.1"};
        QVERIFY(ip(defaultRoute));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
        platform::LinuxClock clock;
        platform::LinuxEchoService echo(400);
        platform::LinuxResolver resolver;
        platform::LinuxNetworkInfo network;
        auto workers = std::make_unique<platform::ThreadWorkers>();
        auto m = std::make_unique<core::Monitor>(
            core::Services{clock, echo, resolver, *workers, nullptr, &network});
        journal::JournalWriter writer(path, 400);
        writer.start();
        journal::JournalRecorder recorder(
            clock, [&writer](journal::JournalBatch b) { writer.submit(std::move(b)); });
        recorder.follow(m->notifier());
        QList<journal::Outage> ended;
        connect(&recorder, &journal::JournalRecorder::outageEnded, this,
                [&ended](const journal::Outage &o) { ended << o; });
        int answeredEchoes = 0;
        connect(&m->notifier(), &core::MonitorNotifier::gatewayEchoed, this,
                [&answeredEchoes, &m](const core::GatewayEcho &e) {
                    answeredEchoes += e.answered && m->connection().isOnline();
                });

        m->initialize();
        settings::PersistedState state = m->persistedState();
        state.currentTarget = kTarget;
        m->applyPersisted(state);
        m->settings().pingInterval = 1000;
        m->setGatewayWitness(true);
        m->start();

        // Online, and the gateway has answered the witness since.
        QVERIFY(runCycles(
            *m, [&] { return m->connection().isOnline() && answeredEchoes >= 1; }, 15000));
        QCOMPARE(m->gatewayWitness().gateway(), QStringLiteral("10.61.0.1"));

        const auto outage
            = [&](const std::function<bool()> &cut, const std::function<bool()> &mend) {
                  const qsizetype before = ended.size();
                  if (!cut())
                      return false;
                  if (!runCycles(
                          *m, [&] { return m->connection().isOffline(); }, 8000))
                      return false;
                  // Long enough for the witness to ask the gateway and hear back.
                  runCycles(
                      *m, [] { return false; }, 3000);
                  if (!mend())
                      return false;
                  return runCycles(
                      *m, [&] { return ended.size() > before; }, 8000);
              };
        // The target goes, the gateway stays.
        QVERIFY(outage(
            [&] {
                return ipIn(gateway, {"addr", "del", kTarget + "/32", "dev", "lo"});
            },
            [&] {
                return ipIn(gateway, {"addr", "add", kTarget + "/32", "dev", "lo"});
            }));
        QVERIFY(runCycles(
            *m, [&] { return m->connection().onlineCount() >= 3; }, 8000));
        // The gateway falls silent with it.
        const QString ignore = QStringLiteral("net.ipv4.icmp_echo_ignore_all");
        QVERIFY(outage([&] { return lab.setSysctlIn(gateway, ignore, QStringLiteral("1")); },
                       [&] { return lab.setSysctlIn(gateway, ignore, QStringLiteral("0")); }));
        QVERIFY(runCycles(
            *m, [&] { return m->connection().onlineCount() >= 3; }, 8000));
        // The default route goes.
        QVERIFY(outage(
            [&] {
                return ip({"route", "del", "default"});
            },
            [&] { return ip(defaultRoute); }));

        QCOMPARE(ended.size(), 3);
        QCOMPARE(ended[0].scope, OutageScope::Internet);
        QCOMPARE(ended[1].scope, OutageScope::Local);
        QCOMPARE(ended[2].scope, OutageScope::Local);
        for (const journal::Outage &o : std::as_const(ended)) {
            QCOMPARE(o.target, kTarget);
            QVERIFY(o.endMs && *o.endMs > o.startMs);
        }

        m->stop();
        recorder.finish();
        QVERIFY(writer.stop(10000));
        journal::JournalReader reader;
        QVERIFY2(reader.open(path), qPrintable(reader.error()));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const auto stored = reader.outages(now - 3600000, now + 1);
        QCOMPARE(stored.size(), size_t(3));
        QCOMPARE(stored[0].scope, OutageScope::Internet);
        QCOMPARE(stored[0].endMs, ended[0].endMs);
        const auto buckets = reader.minuteBuckets(now - 600000, now + journal::kMinuteMs, 1);
        QVERIFY(buckets[0].sent > buckets[0].answered);
        QVERIFY(buckets[0].gatewaySent > buckets[0].gatewayAnswered);
        // The kernel's time stamps give microseconds, not whole milliseconds.
        QVERIFY(buckets[0].minRttUs && *buckets[0].minRttUs < 1000);
        const auto changes = reader.changes(now - 3600000, now + 1);
        QVERIFY(std::any_of(changes.begin(), changes.end(), [](const journal::Change &c) {
            return c.kind == journal::ChangeKind::Gateway
                   && c.current == QLatin1String("10.61.0.1");
        }));

        m.reset();
        QTRY_COMPARE_WITH_TIMEOUT(workers->outstanding(), 0, 10000);
        workers.reset();
        QVERIFY(ip({"link", "del", "jr0"}));
    }
};

QUOVEX_NETNS_TEST_MAIN(JournalITest)
#include "journal_itest.moc"
