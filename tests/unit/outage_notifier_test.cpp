// When outages are told to the user: a notification service that answers when
// the test says so, a clock the test advances and the real text catalogue.

#include "fakes.h"
#include "journal/outage_notifier.h"
#include "presentation/language.h"

#include <QtTest>

using namespace quovex;
using namespace Qt::StringLiterals;
using journal::Outage;
using journal::OutageScope;

namespace {

// How the notification service behaves: it gives ids, it reports failure, or there is none and the
// notifier gets a null pointer.
enum class Service { Answers, Fails, None };

/** Records every notification; answers them when the test calls answer(). */
class FakeNotifications : public platform::DesktopNotifications {
public:
    // Steers both available() and the answers, so a failing service also reports itself as
    // unavailable.
    bool fails = false;
    QStringList sent; ///< "summary|body|replacesId"
    bool available() override { return !fails; }
    // Keeps the callback instead of calling it, so the notifier has to cope with an answer that is
    // still out. The text is recorded at once, even if the service fails later.
    void notify(const platform::DesktopNotification &n, Shown shown) override
    {
        sent << n.summary + u'|' + n.body + u'|' + QString::number(n.replacesId);
        pending_.push_back(std::move(shown));
    }
    /** Answers what is out, giving ids 1, 2, … unless it fails. */
    void answer()
    {
        // The list is taken out first because a callback may call notify() again, which appends to
        // pending_ and could invalidate the loop. Such a new request waits for the next answer().
        // The clear() gives the moved-from vector a defined, empty state.
        auto pending = std::move(pending_);
        pending_.clear();
        // The id is counted up only on success. The first one is 1, which leaves 0 in the records
        // to mean that nothing is replaced.
        for (Shown &shown : pending)
            shown(fails ? std::nullopt : std::optional<uint32_t>(++lastId_));
    }

private:
    std::vector<Shown> pending_;
    uint32_t lastId_ = 0;
};

// Wires a notifier to the fakes and to switches a test may flip. The hooks capture this, so a Rig
// must stay where it was built. The notifier is declared last and therefore destroyed before what
// it uses.
struct Rig {
    testing::FakeClock clock;
    FakeNotifications service;
    presentation::Language language{QStringLiteral("English")};
    bool enabled = true;
    bool startUp = false;
    bool trayOn = true;
    QStringList tray; ///< "title|body"
    std::unique_ptr<journal::OutageNotifier> notifier;

    explicit Rig(Service kind, int checkIntervalMs = 1000)
    {
        service.fails = kind == Service::Fails;
        journal::OutageNotifierHooks hooks;
        // The hooks read the members when they are called, so a test can change them after
        // construction.
        hooks.enabled = [this] { return enabled; };
        // The rows with 9 and 10 seconds sit on either side of this delay.
        hooks.delaySeconds = [] { return 10; };
        hooks.inStartUp = [this] { return startUp; };
        hooks.text = [this](const QString &key) { return language.text(key); };
        hooks.trayIconOn = [this] { return trayOn; };
        hooks.trayMessage
            = [this](const QString &title, const QString &body) { tray << title + u'|' + body; };
        // With Service::None the notifier gets no service at all, which leaves the tray message as
        // its only way out.
        notifier = std::make_unique<journal::OutageNotifier>(
            kind == Service::None ? nullptr : &service, clock, std::move(hooks), checkIntervalMs);
    }

    /** An outage lasting `seconds`, checked every second as the timer would;
     *  the start's answer comes back at once or only after the end. */
    void outage(int seconds, bool answerLate = false, OutageScope scope = OutageScope::Internet)
    {
        Outage o;
        o.startMs = 1'700'000'000'000;
        o.target = QStringLiteral("192.0.2.1");
        o.scope = scope;
        notifier->onOutageStarted(o);
        // The clock moves before each check, so the last check sees exactly the full length: with
        // 10 seconds it just reaches the delay, with 9 it does not.
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1000);
            notifier->check();
        }
        // Answering here gives the start its id before the end arrives. Otherwise the end has to
        // wait for that id.
        if (!answerLate)
            service.answer();
        // The end follows from the start and the length: 65 seconds give 65000 ms, told as "1 min
        // 5 s".
        o.endMs = o.startMs + seconds * 1000;
        notifier->onOutageEnded(o);
        // Two rounds are needed for a late answer: the first delivers the start's id, upon which
        // the waiting end is sent, and the second answers that end.
        service.answer();
        service.answer();
    }
};

// The start message for OutageScope::Internet in the form the tray records; for the service the
// tests append "|" and the replaced id.
const QString kLost = QStringLiteral("Internet connection lost|Your router still answers.");

} // namespace

// Registers the enums with Qt's meta types, which carry the test columns. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Service)
Q_DECLARE_METATYPE(quovex::journal::OutageScope)

class OutageNotifierTest : public QObject {
    Q_OBJECT
private slots:
    void policy_data()
    {
        QTest::addColumn<Service>("service");
        QTest::addColumn<bool>("startUp");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("trayOn");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("answerLate");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("tray");

        // The start replaces nothing (0) and gets id 1, which the end then names, so the user sees
        // one notification change instead of two.
        const QStringList told{kLost + u"|0"_s,
                               u"Connection back|The outage lasted 1 min 5 s.|1"_s};
        QTest::newRow("shorter than the delay: nothing")
            << Service::Answers << false << true << true << 9 << false << QStringList()
            << QStringList();
        // The delay is inclusive: an outage of exactly 10 seconds is told.
        QTest::newRow("exactly the delay: start, and an end that replaces it")
            << Service::Answers << false << true << true << 10 << false
            << QStringList{kLost + u"|0"_s, u"Connection back|The outage lasted 10 s.|1"_s}
            << QStringList();
        QTest::newRow("longer: start, and an end that replaces it")
            << Service::Answers << false << true << true << 65 << false << told << QStringList();
        QTest::newRow("start's id back only after the end: the end still replaces it")
            << Service::Answers << false << true << true << 65 << true << told << QStringList();
        QTest::newRow("begun in the start phase: nothing")
            << Service::Answers << true << true << true << 65 << false << QStringList()
            << QStringList();
        QTest::newRow("switched off: nothing") << Service::Answers << false << false << true << 65
                                               << false << QStringList() << QStringList();
        const QStringList inTray{kLost, u"Connection back|The outage lasted 1 min 5 s."_s};
        QTest::newRow("no service: the tray icon's message")
            << Service::None << false << true << true << 65 << false << QStringList() << inTray;
        // The end also carries 0, because the failed start never got an id it could replace. Each
        // message goes to the service first and reaches the tray only after the failure.
        QTest::newRow("service fails: the tray icon's message, each time tried first")
            << Service::Fails << false << true << true << 65 << false
            << QStringList{kLost + u"|0"_s, u"Connection back|The outage lasted 1 min 5 s.|0"_s}
            << inTray;
        // With neither way open the outage passes silently.
        QTest::newRow("no service, tray icon off: nothing")
            << Service::None << false << true << false << 65 << false << QStringList()
            << QStringList();
    }
    void policy()
    {
        QFETCH(Service, service);
        QFETCH(bool, startUp);
        QFETCH(bool, enabled);
        QFETCH(bool, trayOn);
        QFETCH(int, seconds);
        QFETCH(bool, answerLate);
        Rig rig(service);
        // The switches must be set before outage(), which plays the whole course from start to
        // end.
        rig.startUp = startUp;
        rig.enabled = enabled;
        rig.trayOn = trayOn;
        rig.outage(seconds, answerLate);
        QTEST(rig.service.sent, "sent");
        QTEST(rig.tray, "tray");
    }

    void eachEndReplacesItsOwnStart()
    {
        Rig rig(Service::Answers);
        rig.outage(30);
        rig.outage(3); // too short: no id used
        rig.outage(20);
        // The ids run on across outages: the first start gets 1 and its end 2, the short outage
        // none, the next start 3. The last end must therefore name 3, not the 1 of the first
        // outage.
        QCOMPARE(rig.service.sent,
                 (QStringList{kLost + u"|0"_s, u"Connection back|The outage lasted 30 s.|1"_s,
                              kLost + u"|0"_s, u"Connection back|The outage lasted 20 s.|3"_s}));
    }

    // The one test here that never calls check(): the notifier's own timer, set to 1 ms, has to do
    // it.
    void ownTimerSendsTheStart()
    {
        Rig rig(Service::Answers, 1);
        rig.notifier->onOutageStarted(Outage());
        // The delay is measured on the fake clock, 1 ms short of 10 seconds here, while the real
        // wait gives the timer several chances to fire too early.
        rig.clock.advance(9999);
        QTest::qWait(20);
        QVERIFY(rig.service.sent.isEmpty());
        rig.clock.advance(1);
        // The timer runs in real time, so the result is polled for instead of compared at once.
        QTRY_COMPARE(rig.service.sent.size(), 1);
    }

    // The gateway falls silent after the outage began: the told scope follows.
    void scopeLearnedLater_data()
    {
        QTest::addColumn<int>("updateAfterS");
        QTest::addColumn<bool>("answerBeforeUpdate");
        QTest::addColumn<QStringList>("sent");
        const QString local = u"Local network lost|Your router does not answer."_s;
        const QString back = u"Connection back|The outage lasted 30 s."_s;
        // The update at second 5 comes before the 10 second delay is over, so the start is told
        // once, with the local text.
        QTest::newRow("before the start is told: told once, as it stands")
            << 5 << true << QStringList{local + u"|0"_s, back + u"|1"_s};
        // The start gets id 1, the corrected text replaces it and gets id 2, and the end has to
        // replace 2, not 1.
        QTest::newRow("after it was told: told again in its place")
            << 15 << true
            << QStringList{kLost + u"|0"_s, local + u"|1"_s, back + u"|2"_s};
        // The start goes out at second 10 and stays unanswered until second 15, when the update
        // arrives. The new text must wait for id 1, or it would stand beside the old one.
        QTest::newRow("while its answer is out: told again once it is back")
            << 15 << false
            << QStringList{kLost + u"|0"_s, local + u"|1"_s, back + u"|2"_s};
    }
    void scopeLearnedLater()
    {
        QFETCH(int, updateAfterS);
        QFETCH(bool, answerBeforeUpdate);
        Rig rig(Service::Answers);
        Outage o;
        o.startMs = 1'700'000'000'000;
        o.scope = OutageScope::Internet;
        rig.notifier->onOutageStarted(o);
        // Counts from 1, so that i equals the seconds passed since the start.
        for (int i = 1; i <= 30; ++i) {
            rig.clock.advance(1000);
            rig.notifier->check();
            if (i == updateAfterS) {
                // Another outage's news and a scope that stays change nothing.
                Outage other = o;
                // One millisecond more makes it a different outage. Were it taken for the current
                // one, its scope would send the "Connection lost" text.
                other.startMs += 1;
                other.scope = OutageScope::Unknown;
                rig.notifier->onOutageUpdated(other);
                rig.notifier->onOutageUpdated(o);
                o.scope = OutageScope::Local;
                rig.notifier->onOutageUpdated(o);
            }
            // In the row without early answers nothing is answered before the update; from then on
            // each second brings an answer.
            if (answerBeforeUpdate || i >= updateAfterS)
                rig.service.answer();
        }
        o.endMs = o.startMs + 30'000;
        rig.notifier->onOutageEnded(o);
        rig.service.answer();
        QTEST(rig.service.sent, "sent");
    }

    void startTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<OutageScope>("scope");
        QTest::addColumn<QString>("expected");
        QTest::newRow("internet") << "english" << OutageScope::Internet << kLost + u"|0"_s;
        QTest::newRow("local") << "english" << OutageScope::Local
                               << "Local network lost|Your router does not answer.|0";
        QTest::newRow("unknown") << "english" << OutageScope::Unknown
                                 << "Connection lost|The ping address does not answer.|0";
        QTest::newRow("German internet") << "deutsch" << OutageScope::Internet
                                         << "Internetverbindung unterbrochen|"
                                            "Dein Router antwortet noch.|0";
        QTest::newRow("German local") << "deutsch" << OutageScope::Local
                                      << "Lokales Netzwerk unterbrochen|"
                                         "Dein Router antwortet nicht.|0";
    }
    void startTexts()
    {
        QFETCH(QString, language);
        QFETCH(OutageScope, scope);
        Rig rig(Service::Answers);
        // The language changes after the notifier was built, and the expected text follows, since
        // the hook looks texts up when they are needed.
        rig.language.setProgramLanguage(language);
        rig.outage(10, false, scope);
        // The first record is the start. value(0) gives an empty string if nothing was sent, so
        // the test fails by comparison instead of reading past the list.
        QTEST(rig.service.sent.value(0), "expected");
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        // Zero seconds are written out here, although the rows for a whole minute or hour drop the
        // parts that are zero.
        QTest::newRow("nothing") << qint64(0) << "0 s"
                                 << "0 s";
        QTest::newRow("seconds round to the nearest") << qint64(9'500) << "10 s"
                                                      << "10 s";
        // Rounding comes before splitting: 59600 ms become 60 seconds and so "1 min", not "60 s".
        QTest::newRow("rounding carries into the minute") << qint64(59'600) << "1 min"
                                                          << "1 Min.";
        QTest::newRow("minutes and seconds") << qint64(65'000) << "1 min 5 s"
                                             << "1 Min. 5 s";
        QTest::newRow("whole hour") << qint64(3'600'000) << "1 h"
                                    << "1 Std.";
        // 3725 seconds are 1 h 2 min 5 s; the 5 seconds are dropped.
        QTest::newRow("from an hour on no seconds") << qint64(3'725'000) << "1 h 2 min"
                                                    << "1 Std. 2 Min.";
        // 90061 seconds are 25 h, 1 min and 1 s; hours run past 24 instead of turning into days.
        QTest::newRow("days count in hours") << qint64(90'061'000) << "25 h 1 min"
                                             << "25 Std. 1 Min.";
    }
    void durations()
    {
        QFETCH(qint64, ms);
        presentation::Language language(QStringLiteral("English"));
        // Captures the language by reference, so the same lookup gives German texts after the
        // switch below.
        const journal::TextLookup text
            = [&language](const QString &key) { return language.text(key); };
        QTEST(journal::durationText(ms, text), "english");
        language.setProgramLanguage(QStringLiteral("deutsch"));
        QTEST(journal::durationText(ms, text), "german");
    }
};

QTEST_GUILESS_MAIN(OutageNotifierTest)
#include "outage_notifier_test.moc"
