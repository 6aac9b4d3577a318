// The monitor cycle, connection state and history driven by a hand-set clock,
// a scripted echo and workers that run when the test says so.

#include "core/monitor.h"
#include "monitor_fakes.h"
#include "fakes.h"
#include "probe_fakes.h"
#include "state_builder.h"

#include <QTest>

using namespace quovex;
using quovex::testing::ip4;
using quovex::testing::StateBuilder;

namespace {

platform::EchoReply answer(const QHostAddress &from, int rtt)
{
    return {true, from, 0, rtt};
}

/** A network whose gateways nobody answers; counts how often the host queries ask. */
struct CountingNetwork : testing::FakeNetworkInfo {
    int gatewayQueries = 0;
    QStringList gateways() override
    {
        ++gatewayQueries;
        return FakeNetworkInfo::gateways();
    }
};

/** How a Rig starts: the clock rate, the stored ping target and the optional services. */
struct RigStart {
    double mhz = 3000.0;
    QString target; ///< empty: the default target
    platform::HttpClient *http = nullptr;
    platform::NetworkInfo *network = nullptr;

    RigStart &clockRate(double value)
    {
        mhz = value;
        return *this;
    }
    RigStart &storedTarget(const QString &value)
    {
        target = value;
        return *this;
    }
    RigStart &withHttp(platform::HttpClient *value)
    {
        http = value;
        return *this;
    }
    RigStart &withNetwork(platform::NetworkInfo *value)
    {
        network = value;
        return *this;
    }
};

struct Rig {
    testing::FakeClock clock;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    testing::FakeCycleTimer cycleTimer;
    core::Monitor m;
    int redraws = 0;
    QStringList statusLines;

    explicit Rig(const RigStart &start = RigStart())
        : m(core::Services{clock, echo, resolver, workers, start.http, start.network})
    {
        clock.mhz = start.mhz;
        clock.ms = 100000;
        resolver.forward.insert(QStringLiteral("8.8.8.8"), {ip4(8, 8, 8, 8)});
        echo.replies[ip4(8, 8, 8, 8)] = answer(ip4(8, 8, 8, 8), 20);
        m.setCycleTimer(&cycleTimer);
        QObject::connect(&m.notifier(), &core::MonitorNotifier::displayChanged, &m.notifier(),
                         [this] { ++redraws; });
        QObject::connect(&m.notifier(), &core::MonitorNotifier::statusLine, &m.notifier(),
                         [this](const QString &s) { statusLines << s; });
        m.initialize();
        // As at start: the stored target is taken over, its address not known yet.
        settings::PersistedState stored;
        if (!start.target.isEmpty())
            stored.currentTarget = start.target;
        m.applyPersisted(stored);
        m.start();
    }
    /** One run of the cycle after `ms`; the pings it started then answer at once
     *  (with `deliver` false every worker runs but hands nothing back). Returns
     *  the number of pings started. */
    int cycle(uint32_t ms = 1500, bool deliver = true)
    {
        clock.advance(ms);
        const int before = m.pings().lastNumber();
        m.tick();
        const int started = m.pings().lastNumber() - before;
        if (deliver)
            workers.runAll();
        while (!deliver && !workers.queue.empty())
            workers.takeAndRun();
        return started;
    }
    /** Puts one result into the hand-over buffer as a ping worker would. */
    void result(int number, int rtt, int status = 0)
    {
        core::PingResult r;
        r.rtt = rtt;
        r.number = number;
        r.ip = QStringLiteral("10.0.0.1");
        r.status = status;
        m.onPingFinished(r);
    }
    /** The newest result handed back and waiting for the next cycle. */
    core::PingResult newestHandedBack() { return StateBuilder::inbox(m)[core::kInboxSize - 1]; }
};

QList<int> historyTail(const core::PingHistory &h, int count)
{
    QList<int> numbers;
    for (int i = core::kHistorySize - count; i < core::kHistorySize; ++i)
        numbers << h[size_t(i)].number;
    return numbers;
}

int filled(const core::PingHistory &h)
{
    return int(
        std::count_if(h.begin(), h.end(), [](const core::PingResult &p) { return p.number != 0; }));
}

} // namespace

class MonitorTest : public QObject {
    Q_OBJECT
private slots:
    void mergeIntoHistory_data();
    void mergeIntoHistory();
    void state_data();
    void state();
    void periodFromClock_data();
    void periodFromClock();
    void startUp();
    void pingScheduleAfterConfirmation();
    void menuGuardAndPause();
    void lossPingsAtOnce();
    void publicAddressWaitCounter();
    void clockWrap();
    void defaultTargetStoredAsDefault();
    void hostNameTargetIsResolvedAndKept();
    void sequenceNumberWrap();
    void onlineConfirmationAsksForPublicAddress();
    void reconnectAsksForPublicAddressAgain();
    void pingTest_data();
    void pingTest();
    void handBackAfterStopIsDropped();
    void forcedResults_data();
    void forcedResults();
    void pingBeepOncePerResult_data();
    void pingBeepOncePerResult();
    void echoWithoutWorker_data();
    void echoWithoutWorker();
    void reverseLookupEveryFifthPingWhileNameless_data();
    void reverseLookupEveryFifthPingWhileNameless();
    void hangingLookupHoldsBackTheNextPing();
    void pingDueForItsNameGoesWithoutWhileALookupHangs();
    void routeTraceStartsForTheDefaultTargetOnceOnline_data();
    void routeTraceStartsForTheDefaultTargetOnceOnline();
    void otherQueriesSchedule();
    void logTriggerAtEntry1962();
};

void MonitorTest::mergeIntoHistory_data()
{
    QTest::addColumn<QList<int>>("history"); // top of the history, oldest first
    QTest::addColumn<QList<int>>("incoming"); // pingwertc from index 20 downwards
    QTest::addColumn<QList<int>>("tail"); // expected top of the history
    QTest::addColumn<int>("count"); // expected filled entries

    QTest::newRow("empty history takes the first at the top")
        << QList<int>{} << QList<int>{1} << QList<int>{0, 1} << 1;
    QTest::newRow("two new results in order")
        << QList<int>{98, 99} << QList<int>{101, 100} << QList<int>{98, 99, 100, 101} << 4;
    QTest::newRow("late result inserted between 98 and 100")
        << QList<int>{97, 98, 100} << QList<int>{99} << QList<int>{97, 98, 99, 100} << 4;
    QTest::newRow("second copy of a result is dropped")
        << QList<int>{98, 99, 100} << QList<int>{99} << QList<int>{98, 99, 100} << 3;
    QTest::newRow("nothing new leaves the history")
        << QList<int>{5, 6} << QList<int>{} << QList<int>{5, 6} << 2;
    QTest::newRow("older than every entry goes below them")
        << QList<int>{98, 99, 100} << QList<int>{50} << QList<int>{50, 98, 99, 100} << 4;
    QList<int> full;
    for (int number = 101; number < 101 + core::kHistorySize; ++number)
        full << number;
    const int top = full.last();
    QTest::newRow("full history: the oldest falls out")
        << full << QList<int>{top + 1} << QList<int>{top - 1, top, top + 1} << core::kHistorySize;
    QTest::newRow("full history: older than every entry is dropped")
        << full << QList<int>{50} << QList<int>{top - 1, top} << core::kHistorySize;
}

void MonitorTest::mergeIntoHistory()
{
    QFETCH(QList<int>, history);
    QFETCH(QList<int>, incoming);
    QFETCH(QList<int>, tail);
    QFETCH(int, count);

    core::PingHistory h{};
    for (int i = 0; i < history.size(); ++i)
        h[size_t(core::kHistorySize - history.size() + i)].number = history[i];
    core::PingBuffer c{};
    for (int i = 0; i < incoming.size(); ++i)
        c[size_t(core::kInboxSize - 1 - i)].number = incoming[i];

    core::mergeIntoHistory(c, h);
    QCOMPARE(historyTail(h, tail.size()), tail);
    QCOMPARE(filled(h), count);
    if (history.size() == core::kHistorySize && incoming.value(0) < history.first())
        QCOMPARE(h[0].number, history.first()); // nothing moved
}

void MonitorTest::state_data()
{
    QTest::addColumn<QList<int>>("rtts"); // one result per cycle, nr 1, 2, ...
    QTest::addColumn<QList<int>>("onlineAfter"); // onlineCount after each cycle
    QTest::addColumn<int>("offline");
    QTest::addColumn<bool>("online");

    QTest::newRow("reachable target confirms up to 3")
        << QList<int>{20, 20, 20, 20, 20} << QList<int>{0, 0, 1, 2, 3} << 0 << true;
    QTest::newRow("answers under 1 ms are online")
        << QList<int>{0, 0, 0, 0, 0} << QList<int>{0, 0, 1, 2, 3} << 0 << true;
    QTest::newRow("loss then still lost")
        << QList<int>{20, 20, 20, -1, -1} << QList<int>{0, 0, 1, 0, 0} << 1 << false;
    QTest::newRow("slow answer keeps the offline state")
        << QList<int>{20, 20, -1, -1, 6000} << QList<int>{0, 0, 0, 0, 0} << 2 << false;
    QTest::newRow("slow answer confirms the online state")
        << QList<int>{20, 20, 6000, 20} << QList<int>{0, 0, 1, 2} << 0 << true;
    QTest::newRow("first loss after start counts nothing")
        << QList<int>{-1, -1} << QList<int>{0, 0} << 0 << false;
    QTest::newRow("back online keeps offline_i until confirmed")
        << QList<int>{-1, -1, -1, 20} << QList<int>{0, 0, 0, 0} << 1 << true;
}

void MonitorTest::state()
{
    QFETCH(QList<int>, rtts);
    QFETCH(QList<int>, onlineAfter);
    QFETCH(int, offline);
    QFETCH(bool, online);

    Rig rig;
    QList<int> seen;
    for (int i = 0; i < rtts.size(); ++i) {
        // One result handed back per cycle; the pings the cycle starts itself
        // are never run, so the cycle judges exactly this one.
        rig.result(i + 1, rtts[i], rtts[i] >= 0 ? 0 : platform::echo_status::ReqTimedOut);
        rig.clock.advance(1500);
        rig.m.tick();
        QCOMPARE(rig.m.pings().history()[2000].number, i + 1); // judged and merged
        seen << rig.m.connection().onlineCount();
    }
    QCOMPARE(seen, onlineAfter);
    QCOMPARE(rig.m.connection().offlineCount(), offline);
    QCOMPARE(rig.m.connection().isOnline(), online);
    QVERIFY(!(rig.m.connection().isOnline() && rig.m.connection().isOffline()));
    if (!online && offline > 0)
        QCOMPARE(rig.m.discovery().address(), QStringLiteral("0.0.0.0"));
}

void MonitorTest::periodFromClock_data()
{
    QTest::addColumn<double>("mhz");
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("others");
    QTest::newRow("2000 MHz") << 2000.0 << 1000 << 2000;
    QTest::newRow("3000 MHz") << 3000.0 << 1500 << 3000;
    QTest::newRow("half rounds to even") << 2500.5 << 1250 << 2500;
    QTest::newRow("unmeasurable clock never gives 0") << 0.4 << 1000 << 2000;
}

void MonitorTest::periodFromClock()
{
    QFETCH(double, mhz);
    Rig rig(RigStart().clockRate(mhz));
    QTEST(rig.m.tickInterval(), "period");
    QTEST(rig.m.hostInfo().queryInterval(), "others");
}

void MonitorTest::startUp()
{
    Rig rig;
    QCOMPARE(rig.cycle(1000), 1);
    QVERIFY(rig.m.inStartUp());
    QVERIFY(rig.cycleTimer.intervals.isEmpty());
    QCOMPARE(rig.cycle(1000), 1);
    QVERIFY(!rig.m.inStartUp());
    QCOMPARE(rig.cycleTimer.intervals, QList<int>{1500});
    QCOMPARE(rig.redraws, 2);
}

void MonitorTest::pingScheduleAfterConfirmation()
{
    Rig rig;
    // Until onlineCount reaches 3 every run pings; with a 2000 ms interval and a
    // 1500 ms cycle, from then on every second run.
    QList<int> started;
    for (int i = 0; i < 12; ++i)
        started << rig.cycle(1500);
    // A result is judged in the run after its ping: run 6 confirms the third time.
    QCOMPARE(started, (QList<int>{1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1}));
    QCOMPARE(rig.m.connection().onlineCount(), 6);
    QCOMPARE(rig.m.pings().history()[2000].number, 8);
}

void MonitorTest::menuGuardAndPause()
{
    Rig rig;
    rig.cycle();
    rig.m.menuOpened();
    QCOMPARE(rig.cycle(1000), 0);
    QCOMPARE(rig.redraws, 1);
    QCOMPARE(rig.cycle(1), 1); // more than 1000 ms after opening: works again
    QVERIFY(!rig.m.menuOpen());

    rig.m.pause(true);
    const int online = rig.m.connection().onlineCount();
    QCOMPARE(rig.cycle(5000), 0);
    QCOMPARE(rig.m.connection().onlineCount(), online);
    QCOMPARE(rig.redraws, 2);
    rig.m.pause(false);
    QCOMPARE(rig.cycle(), 1);
}

void MonitorTest::lossPingsAtOnce()
{
    Rig rig;
    for (int i = 0; i < 8; ++i)
        rig.cycle();
    QVERIFY(rig.m.connection().onlineCount() >= 3);
    rig.echo.replies.clear(); // target goes silent
    rig.echo.fallback = {false, {}, platform::echo_status::ReqTimedOut, 0};
    // Run until the state turns offline; the very next run pings although the
    // interval has not passed, and so does every run while offline.
    int guard = 0;
    while (!rig.m.connection().isOffline() && guard++ < 5)
        rig.cycle();
    QVERIFY(rig.m.connection().isOffline());
    QCOMPARE(rig.cycle(100), 1);
    QCOMPARE(rig.cycle(100), 1);
    QVERIFY(rig.m.connection().offlineCount() >= 1);
}

void MonitorTest::publicAddressWaitCounter()
{
    testing::FakeHttp http; // every discovery started asks one page
    Rig rig(RigStart().withHttp(&http));
    StateBuilder::setOnlineCount(rig.m, 3);
    StateBuilder::setDiscoveryValid(rig.m, false);
    rig.cycle(1500, false);
    QVERIFY(rig.m.discovery().running()); // launched; its result never comes
    QCOMPARE(http.requests.size(), 1);
    // Each discovery whose result never comes is waited for 61 runs; the 62nd
    // drops it and starts a new query at once, whose wait starts from zero.
    for (qsizetype launched = 1; launched <= 2; ++launched) {
        for (int run = 1; run <= 61; ++run) {
            StateBuilder::setOnlineCount(rig.m, 3);
            rig.cycle(1500, false);
            QCOMPARE(http.requests.size(), launched);
        }
        StateBuilder::setOnlineCount(rig.m, 3);
        rig.cycle(1500, false);
        QCOMPARE(http.requests.size(), launched + 1);
        QVERIFY(rig.m.discovery().running());
    }
}

void MonitorTest::clockWrap()
{
    Rig rig;
    rig.clock.ms = 0xFFFFFFFFu - 700;
    for (int i = 0; i < 6; ++i)
        rig.cycle(); // confirmed online; the clock has wrapped on the way
    QVERIFY(rig.clock.ms < 0x10000u);
    QCOMPARE(platform::elapsedMs(5, 0xFFFFFFFBu), 10u);
    // A ping every second run goes on across the wrap.
    QList<int> started;
    for (int i = 0; i < 4; ++i)
        started << rig.cycle();
    QCOMPARE(started.count(1), 2);
}

void MonitorTest::defaultTargetStoredAsDefault()
{
    Rig rig;
    core::PingResult r;
    r.rtt = 20;
    r.number = 1;
    r.hostName = QStringLiteral("dns.test");
    r.ip = QStringLiteral("8.8.8.8");
    r.status = 0;
    rig.m.onPingFinished(r);
    const core::PingBuffer inbox = StateBuilder::inbox(rig.m);
    QCOMPARE(inbox[20].ip, QStringLiteral("default"));
    QVERIFY(inbox[20].hostName.isEmpty());
    QCOMPARE(inbox[20].status, 0);
    QCOMPARE(inbox[20].publicAddress, QStringLiteral("0.0.0.0"));
}

void MonitorTest::hostNameTargetIsResolvedAndKept()
{
    // As at start: a named target's address is found by the first ping.
    Rig rig(RigStart().storedTarget(QStringLiteral("box.test")));
    rig.resolver.forward.insert(QStringLiteral("box.test"), {ip4(10, 0, 0, 5)});
    rig.resolver.forward.insert(QStringLiteral("10.0.0.5"), {ip4(10, 0, 0, 5)});
    rig.echo.replies[ip4(10, 0, 0, 5)] = answer(ip4(10, 0, 0, 5), 3);
    QVERIFY(rig.m.target().pingAddress().isEmpty());
    QVERIFY(!rig.m.target().usingDefault());
    rig.cycle();
    rig.cycle();
    QCOMPARE(rig.m.target().pingAddress(), QStringLiteral("10.0.0.5"));
    QCOMPARE(rig.m.target().pingHostName(), QStringLiteral("box.test"));
    QCOMPARE(rig.m.target().displayedAddress(), QStringLiteral("10.0.0.5"));
    QCOMPARE(rig.m.pings().history()[2000].rtt, 3);
    QCOMPARE(rig.m.pings().history()[2000].hostName, QStringLiteral("box.test"));
}

void MonitorTest::sequenceNumberWrap()
{
    Rig rig;
    StateBuilder::history(rig.m)[2000].number = core::kMaxPingNumber;
    rig.m.markLogged(17);
    StateBuilder::setPingNumber(rig.m, core::kMaxPingNumber);
    rig.m.startPing();
    QCOMPARE(rig.m.pings().lastNumber(), 1);
    QCOMPARE(rig.m.pings().history()[2000].number, 0);
    QCOMPARE(rig.m.pings().lastLogged(), 0);
}

void MonitorTest::onlineConfirmationAsksForPublicAddress()
{
    testing::FakeHttp http; // every discovery started asks one page
    Rig rig(RigStart().withHttp(&http));
    for (int i = 0; i < 7; ++i)
        rig.cycle();
    // onlineCount was 3 when the sixth result was judged: the address is asked for anew.
    QCOMPARE(rig.m.connection().onlineCount(), 4);
    QVERIFY(!rig.m.discovery().valid());
    const qsizetype before = http.requests.size();
    rig.cycle();
    QCOMPARE(http.requests.size(), before + 1);
}

void MonitorTest::reconnectAsksForPublicAddressAgain()
{
    testing::FakeHttp http;
    Rig rig(RigStart().withHttp(&http));
    const QString page = rig.m.discovery().pages().first();
    http.pages[page] = testing::FakeHttp::page("<p>Your IP address is 203.0.113.7</p>");
    int guard = 0;
    while (rig.m.discovery().address() != QStringLiteral("203.0.113.7") && guard++ < 12)
        rig.cycle();
    QCOMPARE(rig.m.discovery().address(), QStringLiteral("203.0.113.7"));
    QCOMPARE(http.requests.size(), 1);

    // The line drops and comes back under another address.
    const platform::EchoReply reachable = rig.echo.replies[ip4(8, 8, 8, 8)];
    rig.echo.replies.clear();
    rig.echo.fallback = {false, {}, platform::echo_status::ReqTimedOut, 0};
    guard = 0;
    while (rig.m.connection().offlineCount() < 1 && guard++ < 6)
        rig.cycle();
    QCOMPARE(rig.m.discovery().address(), QStringLiteral("0.0.0.0"));
    http.pages[page] = testing::FakeHttp::page("<p>Your IP address is 198.51.100.23</p>");
    rig.echo.replies[ip4(8, 8, 8, 8)] = reachable;

    // Once online is confirmed, the address of before must not come back unasked.
    QStringList shown;
    for (int i = 0; i < 12; ++i) {
        rig.cycle();
        if (rig.m.connection().onlineCount() > 3)
            shown << rig.m.discovery().address();
    }
    QCOMPARE(http.requests.size(), 2);
    QVERIFY2(!shown.contains(QStringLiteral("203.0.113.7")), qPrintable(shown.join(u' ')));
    QCOMPARE(rig.m.discovery().address(), QStringLiteral("198.51.100.23"));
}

void MonitorTest::pingTest_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("takenOver");

    QTest::newRow("address with a name") << "10.0.0.5"
                                         << "OK - 10.0.0.5 (box.test)" << true;
    QTest::newRow("address without a name") << "10.0.0.6"
                                            << "OK - 10.0.0.6 " << true;
    QTest::newRow("host name") << "box.test"
                               << "OK - box.test (10.0.0.5)" << true;
    QTest::newRow("unknown name") << "nothing.test"
                                  << "nothing.test: IP_BAD_DESTINATION" << false;
    QTest::newRow("silent address times out") << "10.0.0.9"
                                              << "10.0.0.9: IP_REQ_TIMED_OUT" << false;
    QTest::newRow("no route: nothing sent") << "10.0.0.10"
                                            << "10.0.0.10: UNKNOWN2" << false;
    QTest::newRow("expired on the way") << "10.0.0.7"
                                        << "10.0.0.7: IP_TTL_EXPIRED" << false;
    QTest::newRow("unreachable") << "10.0.0.8"
                                 << "10.0.0.8: IP_DEST_HOST_UNREACHABLE" << false;
}

void MonitorTest::pingTest()
{
    QFETCH(QString, entered);
    QFETCH(QString, message);
    QFETCH(bool, takenOver);

    Rig rig;
    rig.resolver.forward.insert(QStringLiteral("box.test"), {ip4(10, 0, 0, 5)});
    for (uint32_t last : {5u, 6u, 7u, 8u, 9u, 10u})
        rig.resolver.forward.insert(QStringLiteral("10.0.0.%1").arg(last), {ip4(10, 0, 0, last)});
    rig.resolver.reverse.insert(ip4(10, 0, 0, 5), QStringLiteral("box.test"));
    rig.echo.replies[ip4(10, 0, 0, 5)] = answer(ip4(10, 0, 0, 5), 0);
    rig.echo.replies[ip4(10, 0, 0, 6)] = answer(ip4(10, 0, 0, 6), 4);
    rig.echo.replies[ip4(10, 0, 0, 7)]
        = {true, ip4(10, 0, 0, 1), platform::echo_status::TtlExpiredTransit, 1};
    rig.echo.replies[ip4(10, 0, 0, 8)]
        = {true, ip4(10, 0, 0, 1), platform::echo_status::DestHostUnreachable, 1};
    rig.echo.replies[ip4(10, 0, 0, 10)] = {false, {}, platform::echo_status::DestNetUnreachable, 0};
    rig.echo.fallback = {false, {}, platform::echo_status::ReqTimedOut, 0};
    rig.m.setOptionsOpen(true);
    int saves = 0;
    rig.m.setSettingsSaver([&] { ++saves; });

    rig.m.testTarget(QStringLiteral("  ") + entered + QStringLiteral(" "));
    QCOMPARE(rig.m.targetTest().state(), core::TargetTestState::Requested);
    rig.cycle(); // starts the test worker; it answers at once
    rig.cycle(); // takes the outcome over
    QCOMPARE(rig.m.targetTest().state(), core::TargetTestState::ShowingResult);
    QCOMPARE(rig.m.targetTest().resultMessage(), message);
    QVERIFY(rig.statusLines.contains(message));
    QCOMPARE(rig.m.target().target() == entered, takenOver);
    QCOMPARE(rig.m.target().usingDefault(), !takenOver);
    QCOMPARE(saves, 0);
    rig.cycle(3100);
    QCOMPARE(rig.m.targetTest().state(), core::TargetTestState::Idle);
    QCOMPARE(saves, 1);

    // What is pinged from now on: the tested address, or still the default.
    rig.cycle(2100);
    const QString pinged = rig.m.target().pingAddress();
    const QString expected = !takenOver                             ? QStringLiteral("8.8.8.8")
                             : entered == QLatin1String("box.test") ? QStringLiteral("10.0.0.5")
                                                                    : entered;
    QCOMPARE(pinged, expected);
}

void MonitorTest::handBackAfterStopIsDropped()
{
    Rig rig;
    rig.cycle(); // ping answered and handed back
    rig.m.tick();
    QCOMPARE(int(rig.workers.queue.size()), 1);
    rig.m.stop();
    const core::PingBuffer buffered = StateBuilder::inbox(rig.m);
    rig.workers.runAll();
    QCOMPARE(StateBuilder::inbox(rig.m)[20].number, buffered[20].number);
    rig.clock.advance(1500);
    rig.m.tick(); // no cycles after the stop
    QVERIFY(rig.workers.queue.empty());
}

void MonitorTest::forcedResults_data()
{
    QTest::addColumn<bool>("windowOpen");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<int>("rtt");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("remark");
    QTest::newRow("no switch") << true << false << false << 20 << 0 << "10.0.0.1"
                               << "";
    QTest::newRow("forced online: made-up time from the random source")
        << true << true << false << 98 << 555 << "7.7.7.7"
        << "online Test";
    QTest::newRow("forced offline") << true << false << true << -1 << -1 << "0.0.0.0"
                                    << "offline Test";
    QTest::newRow("offline overrides online") << true << true << true << -1 << -1 << "0.0.0.0"
                                              << "offline Test";
    QTest::newRow("switches count only while the window exists")
        << false << true << true << 20 << 0 << "10.0.0.1"
        << "";
}

void MonitorTest::forcedResults()
{
    QFETCH(bool, windowOpen);
    QFETCH(bool, online);
    QFETCH(bool, offline);
    QFETCH(int, rtt);
    QFETCH(int, status);
    QFETCH(QString, ip);
    QFETCH(QString, remark);
    Rig rig;
    rig.m.setRandomSource([](int bound) { return bound - 1; });
    rig.m.setDiagnosticsOpen(windowOpen);
    rig.m.setForcedResults(online, offline);
    rig.result(7, 20);
    const core::PingResult fresh = rig.newestHandedBack();
    QCOMPARE(fresh.number, 7);
    QCOMPARE(fresh.rtt, rtt);
    QCOMPARE(fresh.status, status);
    QCOMPARE(fresh.ip, ip);
    QCOMPARE(core::forcedRemark(fresh.forced), remark);
}

void MonitorTest::pingBeepOncePerResult_data()
{
    QTest::addColumn<bool>("beep");
    QTest::newRow("ping-beep on") << true;
    QTest::newRow("ping-beep off") << false;
}

void MonitorTest::pingBeepOncePerResult()
{
    QFETCH(bool, beep);
    Rig rig;
    rig.m.settings().pingBeep = beep;
    int beeps = 0;
    QObject::connect(&rig.m.notifier(), &core::MonitorNotifier::beepRequested, &rig.m.notifier(),
                     [&beeps] { ++beeps; });
    for (int i = 0; i < 8; ++i)
        rig.cycle();
    QVERIFY(rig.m.pings().lastNumber() >= 5);
    QCOMPARE(beeps, beep ? rig.m.pings().lastNumber() : 0);

    // Without the beep the result may wait for the next cycle, which reads it
    // anyway; with it, it comes back at once so that the beep is not late.
    const int before = rig.workers.forTick;
    rig.m.startPing();
    QCOMPARE(rig.workers.forTick - before, beep ? 0 : 1);
}

void MonitorTest::echoWithoutWorker_data()
{
    QTest::addColumn<QString>("target"); // empty: the default target
    QTest::addColumn<bool>("beep");
    QTest::addColumn<bool>("withoutWorker");
    QTest::newRow("default target: sent from the cycle") << "" << false << true;
    QTest::newRow("beep on: a worker, so that the beep is not late") << "" << true << false;
    QTest::newRow("host name: a worker looks it up") << "box.test" << false << false;
}

// An echo that needs no lookup is sent without a worker; its answer is taken
// in by the first cycle after it has arrived, exactly once, and not after stop.
void MonitorTest::echoWithoutWorker()
{
    QFETCH(QString, target);
    QFETCH(bool, beep);
    QFETCH(bool, withoutWorker);
    // As at start: a stored target's address is not known yet.
    Rig rig(RigStart().storedTarget(target));
    rig.echo.noWait = true;
    rig.echo.holdBack = true;
    rig.m.settings().pingBeep = beep;
    if (!target.isEmpty()) {
        const QHostAddress box = ip4(10, 0, 0, 5);
        rig.resolver.forward.insert(target, {box});
        rig.echo.replies[box] = answer(box, 7);
    }
    const auto newest = [&rig] { return rig.newestHandedBack(); };

    rig.m.startPing();
    const int number = rig.m.pings().lastNumber();
    QCOMPARE(int(rig.workers.queue.size()), withoutWorker ? 0 : 1);
    QCOMPARE(rig.m.pings().pendingEchoCount(), withoutWorker ? 1 : 0);
    if (!withoutWorker)
        return;
    QCOMPARE(int(rig.echo.requests.size()), 1);
    QCOMPARE(rig.echo.requests.front().destination, ip4(8, 8, 8, 8));

    rig.m.collectResults();
    QVERIFY(newest().number != number);
    QCOMPARE(rig.m.probesInFlight(), 1);

    rig.echo.holdBack = false;
    rig.m.collectResults();
    QCOMPARE(newest().number, number);
    QCOMPARE(newest().rtt, 20);
    QCOMPARE(newest().ip, QStringLiteral("default"));
    QCOMPARE(rig.m.pings().pendingEchoCount(), 0);
    QCOMPARE(rig.m.probesInFlight(), 0);
    rig.m.collectResults();
    QVERIFY(StateBuilder::inbox(rig.m)[core::kInboxSize - 2].number != number);

    // Without an echo socket the next cycle takes in a loss, as from a worker.
    rig.echo.openFails = true;
    rig.m.startPing();
    rig.m.collectResults();
    QCOMPARE(newest().number, number + 1);
    QCOMPARE(newest().rtt, -1);
    QCOMPARE(newest().status, core::kNotSent);

    rig.echo.openFails = false;
    rig.echo.holdBack = true;
    rig.m.startPing();
    rig.m.stop();
    QCOMPARE(rig.m.pings().pendingEchoCount(), 0);
    rig.echo.holdBack = false;
    rig.m.collectResults();
    QCOMPARE(newest().number, number + 1);
}

void MonitorTest::reverseLookupEveryFifthPingWhileNameless_data()
{
    QTest::addColumn<QString>("name"); // what the reverse lookup finds
    QTest::addColumn<int>("lookups"); // after ten pings
    QTest::addColumn<bool>("noWait"); // echoes may be sent without a worker
    for (const bool noWait : {false, true}) {
        const char *kind = noWait ? ", echoes without worker" : "";
        QTest::addRow("nameless address: pings 5 and 10%s", kind) << "" << 2 << noWait;
        QTest::addRow("name found at ping 5: no more lookups%s", kind) << "box.test" << 1 << noWait;
    }
}

void MonitorTest::reverseLookupEveryFifthPingWhileNameless()
{
    QFETCH(QString, name);
    QFETCH(int, lookups);
    QFETCH(bool, noWait);
    // As at start: the stored target's address is not known yet.
    Rig rig(RigStart().storedTarget(QStringLiteral("10.0.0.5")));
    rig.echo.noWait = noWait;
    const QHostAddress box = ip4(10, 0, 0, 5);
    rig.resolver.forward.insert(QStringLiteral("10.0.0.5"), {box});
    if (!name.isEmpty())
        rig.resolver.reverse.insert(box, name);
    rig.echo.replies[box] = answer(box, 7);
    QVERIFY(rig.m.target().pingAddress().isEmpty());
    QVERIFY(rig.m.target().pingHostName().isEmpty());
    QList<int> afterPing;
    while (rig.m.pings().lastNumber() < 10) {
        const int before = rig.m.pings().lastNumber();
        rig.cycle(2100);
        if (rig.m.pings().lastNumber() != before)
            afterPing << rig.resolver.reverseCalls;
    }
    QCOMPARE(afterPing.size(), 10);
    QCOMPARE(afterPing[3], 0);
    QCOMPARE(afterPing[4], 1); // the fifth ping asks
    QCOMPARE(afterPing[9], lookups);
}

// A host name whose lookup hangs (name server down, router up): the pings due
// meanwhile are not started and take no number, so no backlog of lookups builds
// up in the workers; the one that waits reports its failure, then pings go on.
void MonitorTest::hangingLookupHoldsBackTheNextPing()
{
    // As at start: the name is looked up by the first ping.
    Rig rig(RigStart().storedTarget(QStringLiteral("box.test")));
    QVERIFY(rig.m.target().pingAddress().isEmpty());
    QVERIFY(rig.m.target().pingHostName().isEmpty());
    const auto pendingPings = [&rig] { return rig.m.probesInFlight(); };

    for (int i = 0; i < 5; ++i) {
        rig.clock.advance(2100);
        rig.m.tick(); // the workers started are not run: the lookup hangs
    }
    QCOMPARE(rig.m.pings().lastNumber(), 1);
    QCOMPARE(pendingPings(), 1);

    // The lookup gives up: the name is unknown, the waiting ping reports a loss.
    rig.workers.runAll();
    QCOMPARE(rig.resolver.forwardCalls, 1); // the name; nothing is sent without an address
    const core::PingResult fresh = rig.newestHandedBack();
    QCOMPARE(fresh.number, 1);
    QCOMPARE(fresh.rtt, -1);
    QCOMPARE(pendingPings(), 0);

    // The name server is back.
    rig.resolver.forward.insert(QStringLiteral("box.test"), {ip4(10, 0, 0, 5)});
    rig.resolver.forward.insert(QStringLiteral("10.0.0.5"), {ip4(10, 0, 0, 5)});
    rig.echo.replies[ip4(10, 0, 0, 5)] = answer(ip4(10, 0, 0, 5), 3);
    rig.cycle(2100);
    QCOMPARE(rig.m.pings().lastNumber(), 2);
    rig.cycle(2100);
    QCOMPARE(rig.m.pings().history()[2000].number, 2);
    QCOMPARE(rig.m.pings().history()[2000].rtt, 3);
}

// A target given as an address is asked for its name every fifth ping while it
// has none. While that lookup hangs the echoes go on; the next ping due for
// the name goes without asking, so still only one lookup waits.
void MonitorTest::pingDueForItsNameGoesWithoutWhileALookupHangs()
{
    Rig rig(RigStart().storedTarget(QStringLiteral("10.0.0.5")));
    rig.echo.noWait = true; // plain echoes need no worker
    const QHostAddress box = ip4(10, 0, 0, 5);
    rig.resolver.forward.insert(QStringLiteral("10.0.0.5"), {box});
    rig.echo.replies[box] = answer(box, 7);
    StateBuilder::setPinged(rig.m, QStringLiteral("10.0.0.5"), QString()); // no name yet
    const auto pingWorker
        = [&rig] { return rig.m.probesInFlight() - rig.m.pings().pendingEchoCount(); };

    while (rig.m.pings().lastNumber() < 10) {
        rig.clock.advance(2100);
        rig.m.tick(); // no worker is run: the lookup of ping 5 hangs
        QVERIFY(pingWorker() <= 1);
    }
    QCOMPARE(pingWorker(), 1);
    QCOMPARE(rig.m.pings().history()[2000].number, 9); // the echoes around it came back

    rig.workers.runAll();
    QCOMPARE(rig.resolver.reverseCalls, 1);
    QCOMPARE(pingWorker(), 0);
    rig.cycle(2100);
    const core::PingHistory &history = rig.m.pings().history();
    QCOMPARE(history[2000].number, 10);
    const auto number5 = std::find_if(history.begin(), history.end(),
                                      [](const core::PingResult &p) { return p.number == 5; });
    QVERIFY(number5 != history.end());
    QCOMPARE(number5->rtt, 7);
}

void MonitorTest::routeTraceStartsForTheDefaultTargetOnceOnline_data()
{
    QTest::addColumn<bool>("isDefault");
    QTest::newRow("default target: one trace once online is confirmed") << true;
    QTest::newRow("chosen target: no trace") << false;
}

void MonitorTest::routeTraceStartsForTheDefaultTargetOnceOnline()
{
    QFETCH(bool, isDefault);
    Rig rig(RigStart().storedTarget(isDefault ? QString() : QStringLiteral("10.0.0.5")));
    const QHostAddress box = ip4(10, 0, 0, 5);
    rig.resolver.forward.insert(QStringLiteral("10.0.0.5"), {box});
    rig.echo.replies[box] = answer(box, 7);
    auto traces = [&rig] {
        return int(std::count_if(rig.echo.requests.begin(), rig.echo.requests.end(),
                                 [](const testing::FakeEcho::Request &r) { return r.ttl == 0; }));
    };
    while (rig.m.connection().onlineCount() <= 2) {
        QCOMPARE(traces(), 0);
        rig.cycle();
    }
    for (int i = 0; i < 10; ++i)
        rig.cycle();
    QCOMPARE(traces(), isDefault ? 1 : 0);
}

void MonitorTest::otherQueriesSchedule()
{
    CountingNetwork network; // every host query run asks it for the gateways once
    Rig rig(RigStart().withNetwork(&network)); // query interval: twice the 1500 ms period
    QCOMPARE(rig.m.hostInfo().queryInterval(), 3000);
    QList<uint32_t> starts;
    for (int i = 0; i < 12; ++i) {
        const int before = network.gatewayQueries;
        rig.cycle(1000);
        if (network.gatewayQueries != before)
            starts << rig.clock.ms - 100000; // the clock stands still during the cycle
    }
    // The clock's origin lies far back, so the first cycle already finds the last
    // run (none, at 0) long past; then every cycle more than 3000 ms after the last.
    QCOMPARE(starts, (QList<uint32_t>{1000, 5000, 9000}));
}

void MonitorTest::logTriggerAtEntry1962()
{
    Rig rig;
    rig.m.settings().logging = true;
    QList<int> logs; // number of results in the history at each log call
    rig.m.setLogWriter([&] {
        logs << filled(rig.m.pings().history());
        rig.m.markLogged(rig.m.pings().history()[2000].number); // as the log writer does
    });
    while (filled(rig.m.pings().history()) < 90)
        rig.cycle(2100);
    // Entry 1962 is the 39th from the top: the first log when 39 results are in,
    // the next when a result newer than the logged ones has reached it.
    QCOMPARE(logs, (QList<int>{39, 78}));
}

QTEST_GUILESS_MAIN(MonitorTest)
#include "monitor_test.moc"
