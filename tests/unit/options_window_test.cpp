// The options window driven through its real controls on the offscreen
// platform: creation and its side effects, the bars, the ping target box and
// the target test through the monitor cycle, language and mode changes,
// colours, links and closing.

#include "fakes.h"
#include "monitor_fakes.h"
#include "probe_fakes.h"
#include "presentation/display_texts.h"
#include "presentation/expert_display.h"
#include "presentation/language.h"
#include "presentation/main_window.h"
#include "presentation/options_window.h"
#include "sanitizer_skip.h"
#include "state_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QWindow>
#include <QtTest>

using namespace quovex;
using namespace quovex::presentation;
using quovex::testing::answer;
using quovex::testing::ip4;
using quovex::testing::StateBuilder;

namespace {

const QSize kScreen(1920, 1080);

struct FakeAutostart : platform::Autostart {
    int written = 0, removed = 0;
    bool writeFails = false, removeFails = false;
    bool install() override { return ++written, !writeFails; }
    bool remove() override { return ++removed, !removeFails; }
    QString error() const override { return QStringLiteral("quovex.desktop: Permission denied"); }
};

struct FakePriority : platform::Priority {
    bool raised = false;
    int resets = 0;
    void raise() override { raised = true; }
    void restore() override { raised = false, ++resets; }
};

/** A monitor over fakes, its main window and the options window's services. */
struct Fix {
    testing::FakeClock clock;
    testing::FakeEcho echo;
    testing::FakeResolver resolver;
    testing::FakeWorkers workers;
    testing::FakeCycleTimer timer;
    testing::FakeNetworkInfo network;
    core::Monitor m{core::Services{clock, echo, resolver, workers, nullptr, &network}};
    Language language{QStringLiteral("English")};
    MainWindow w{m, kScreen};
    FakeAutostart autostart;
    FakePriority priority;
    QList<QUrl> opened;
    std::optional<QColor> colorAnswer;
    int beeps = 0, iconRemoved = 0, iconShown = 0, hotkey = 0, debugShown = 0, saved = 0;
    bool hotkeyFree = true;
    QStringList messages;
    QList<bool> journalSwitches;
    QList<int> journalDays;
    QStringList questions;
    bool confirmAnswer = false;
    int clears = 0;
    std::function<void(const QString &)> clearDone;
    /** The listen value each call of applyMetrics found, and whether the
     *  settings had been saved with it. */
    QStringList appliedListen;
    QList<bool> savedBeforeApply;
    int savedAtLastApply = 0;
    QString applyAnswer;
    QStringList folderStarts;
    QString folderAnswer;

    Fix()
    {
        clock.ms = 100000;
        resolver.forward.insert(QStringLiteral("8.8.8.8"), {ip4(8, 8, 8, 8)});
        resolver.forward.insert(QStringLiteral("10.0.0.5"), {ip4(10, 0, 0, 5)});
        resolver.forward.insert(QStringLiteral("10.0.0.9"), {ip4(10, 0, 0, 9)});
        echo.replies[ip4(8, 8, 8, 8)] = answer(ip4(8, 8, 8, 8), 20);
        echo.replies[ip4(10, 0, 0, 5)] = answer(ip4(10, 0, 0, 5), 3);
        echo.fallback = {false, {}, platform::echo_status::ReqTimedOut, 0};
        QObject::connect(&m.notifier(), &core::MonitorNotifier::beepRequested, [this] { ++beeps; });
        m.setSettingsSaver([this] { ++saved; });
        m.setCycleTimer(&timer);
        m.initialize();
        m.applyPersisted(settings::PersistedState{});
        m.start();
        StateBuilder::setInStartUp(m, false);
        language.onApplied = [this] { w.texts = displayTexts(language); };
        language.setProgramLanguage(QStringLiteral("System"));
        OptionsServices &d = w.optionsServices;
        d.language = &language;
        d.autostart = &autostart;
        d.priority = &priority;
        d.openUrl = [this](const QUrl &u) { opened << u; };
        d.colorDialog = [this](const QColor &) { return colorAnswer; };
        d.supportPageUrlEnglish = QStringLiteral("https://example.invalid/support");
        d.message = [this](const QString &t) { messages << t; };
        d.showTrayIcon = [this](bool shown) { ++(shown ? iconShown : iconRemoved); };
        d.bindHotkey = [this] { return ++hotkey, m.settings().hotkeyEnabled && hotkeyFree; };
        d.journalPath = QDir::tempPath() + QStringLiteral("/journal.sqlite");
        d.switchJournal = [this](bool on) { journalSwitches << on; };
        d.setJournalDays = [this](int days) { journalDays << days; };
        d.confirm
            = [this](const QString &question) { return questions << question, confirmAnswer; };
        d.clearHistory = [this](std::function<void(const QString &)> done) {
            ++clears;
            clearDone = std::move(done);
        };
        d.applyMetrics = [this] {
            appliedListen << m.settings().metricsListen;
            savedBeforeApply << (saved == savedAtLastApply + 1);
            savedAtLastApply = saved;
            return applyAnswer;
        };
        d.chooseFolder
            = [this](const QString &start) { return folderStarts << start, folderAnswer; };
        auto &c = m.settings();
        c.expertWindowWidth = 600;
        c.expertWindowHeight = 300;
        c.normalWindowWidth = 200;
        c.normalWindowHeight = 100;
        c.optionsWindowLeft = 100;
        c.optionsWindowTop = 100;
    }
    ~Fix() { delete w.optionsWindow.data(); }

    OptionsWindow *open()
    {
        w.applyExpertMode();
        w.onOptionsClicked();
        QObject::connect(w.optionsWindow, &OptionsWindow::debugItemRequested,
                         [this] { ++debugShown; });
        return w.optionsWindow;
    }
    template <typename T>
    T *c(const char *name) const
    {
        T *t = w.optionsWindow->findChild<T *>(QLatin1String(name));
        if (!t)
            qFatal("no control %s", name);
        return t;
    }
    QTabWidget *pg() const { return c<QTabWidget>("PG"); }
    QComboBox *target() const { return c<QComboBox>("co_pingadr"); }
    QStringList entries() const
    {
        QStringList l;
        for (int i = 0; i < target()->count(); ++i)
            l << target()->itemText(i);
        return l;
    }
    /** One cycle after `ms`; every worker it started answers at once. */
    void cycle(uint32_t ms = 1500)
    {
        clock.advance(ms);
        m.tick();
        workers.runAll();
    }
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2)); }
    /** Types into a line edit over what it holds and confirms with Enter. */
    void type(QLineEdit *e, const QString &text)
    {
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    QWidget *openMonitoringPage()
    {
        open();
        QWidget *page = c<QWidget>("ts_monitoring");
        pg()->setCurrentWidget(page);
        return page;
    }
};

QStringList visibleTabs(QTabWidget *pg)
{
    QStringList l;
    for (int i = 0; i < pg->count(); ++i)
        if (pg->isTabVisible(i))
            l << pg->widget(i)->objectName();
    return l;
}

} // namespace

class OptionsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void pagesPerMode_data();
    void pagesPerMode();
    void creation_data();
    void creation();
    void menuTogglesAndPlaces();
    void pingIntervalBar();
    void restartBar();
    void targetBoxKeys_data();
    void targetBoxKeys();
    void targetTest_data();
    void targetTest();
    void defaultChoices_data();
    void defaultChoices();
    void languageRefillsBothWindows();
    void systemLine_data();
    void systemLine();
    void expertFontRedrawsAtOnce();
    void modeSwitchRemembersPages();
    void modeSwitchWhileImmovable_data();
    void modeSwitchWhileImmovable();
    void coloursAndSwitches();
    void textChoices();
    void linksAndHiddenStrips();
    void ipv6RouterField();
    void publicIpv6Address_data();
    void publicIpv6Address();
    void closingStoresPlaceListAndPage();
    void leavingSaves_data();
    void leavingSaves();
    void failedSwitchesShowWhatIsTrue_data();
    void failedSwitchesShowWhatIsTrue();
    void historyPage();
    void clearHistory_data();
    void clearHistory();
    void monitoringPageOpens();
    void metricsEndpoint_data();
    void metricsEndpoint();
    void metricsFile_data();
    void metricsFile();
    void metricsStatus_data();
    void metricsStatus();
};

void OptionsWindowTest::pagesPerMode_data()
{
    QTest::addColumn<bool>("expert");
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("normal") << false << QStringList{"ts_all", "ts_ip",      "ts_anz_nor",
                                                    "ts_unt", "ts_history", "ts_monitoring"};
    QTest::newRow("expert") << true << QStringList{"ts_all",     "ts_ip",      "ts_pin",
                                                   "ts_anz_exp", "ts_sys",     "ts_tas",
                                                   "ts_unt",     "ts_history", "ts_monitoring"};
}

void OptionsWindowTest::pagesPerMode()
{
    QFETCH(bool, expert);
    QFETCH(QStringList, tabs);
    Fix f;
    f.m.settings().expertMode = expert;
    OptionsWindow *o = f.open();
    QVERIFY(o && o->isVisible());
    QCOMPARE(visibleTabs(f.pg()), tabs);
    QCOMPARE(o->windowTitle(), QString("BFS Quovex"));
    QVERIFY(o->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(o->minimumSize(), o->maximumSize());
    QCOMPARE(f.c<QCheckBox>("cb_exp_ans")->isChecked(), expert);
    QVERIFY(f.m.optionsOpen());
}

void OptionsWindowTest::creation_data()
{
    QTest::addColumn<int>("pingSpeed");
    QTest::addColumn<QString>("restart");
    QTest::addColumn<bool>("beep");
    QTest::addColumn<bool>("autostart");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("registerExp");
    // expected
    QTest::addColumn<int>("pingBar");
    QTest::addColumn<int>("pingAfter");
    QTest::addColumn<int>("restartBar");
    QTest::addColumn<QString>("restartAfter");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("iconRemoved");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("page");

    QTest::newRow("defaults") << 2000 << "00:00:30" << false << true << true << 100 << 0 << 7
                              << 2000 << 4 << "00:00:30" << 0 << 1 << 1 << 100 << 0;
    QTest::newRow("1200 ms goes to 1000, not 100")
        << 1200 << "00:00:30" << false << true << true << 100 << 0 << 5 << 1000 << 4 << "00:00:30"
        << 0 << 1 << 1 << 100 << 0;
    QTest::newRow("15 s goes to 20 s, not 5 s")
        << 2000 << "00:00:15" << false << true << true << 100 << 0 << 7 << 2000 << 3 << "00:00:20"
        << 0 << 1 << 1 << 100 << 0;
    QTest::newRow("01:30 is step 8") << 2000 << "00:01:30" << false << true << true << 100 << 0 << 7
                                     << 2000 << 8 << "00:01:30" << 0 << 1 << 1 << 100 << 0;
    QTest::newRow("beep, no autostart, tray icon")
        << 2000 << "00:00:30" << true << false << false << 100 << 0 << 7 << 2000 << 4 << "00:00:30"
        << 1 << 0 << 0 << 100 << 0;
    QTest::newRow("left -5 centres") << 2000 << "00:00:30" << false << true << true << -5 << 0 << 7
                                     << 2000 << 4 << "00:00:30" << 0 << 1 << 1 << 760 << 0;
    QTest::newRow("stored page 4") << 2000 << "00:00:30" << false << true << true << 100 << 4 << 7
                                   << 2000 << 4 << "00:00:30" << 0 << 1 << 1 << 100 << 4;
    QTest::newRow("stored page 9 opens the monitoring page")
        << 2000 << "00:00:30" << false << true << true << 100 << 9 << 7 << 2000 << 4 << "00:00:30"
        << 0 << 1 << 1 << 100 << 9;
    QTest::newRow("stored page 10 opens page 0")
        << 2000 << "00:00:30" << false << true << true << 100 << 10 << 7 << 2000 << 4 << "00:00:30"
        << 0 << 1 << 1 << 100 << 0;
    QTest::newRow("stored page 3 is not shown in expert mode")
        << 2000 << "00:00:30" << false << true << true << 100 << 3 << 7 << 2000 << 4 << "00:00:30"
        << 0 << 1 << 1 << 100 << 0;
}

void OptionsWindowTest::creation()
{
    QFETCH(int, pingSpeed);
    QFETCH(QString, restart);
    QFETCH(bool, beep);
    QFETCH(bool, autostart);
    QFETCH(bool, icon);
    QFETCH(int, left);
    QFETCH(int, registerExp);
    Fix f;
    auto &c = f.m.settings();
    c.expertMode = true;
    c.pingInterval = pingSpeed;
    c.restartDelay = restart;
    c.pingBeep = beep;
    c.autostart = autostart;
    c.hideTrayIcon = icon;
    c.optionsWindowLeft = left;
    c.expertOptionsPage = registerExp;
    f.open();

    QTEST(f.c<QScrollBar>("sb_aktualisierungsgeschwindigkeit_ping")->value(), "pingBar");
    QTEST(c.pingInterval, "pingAfter");
    QTEST(f.c<QScrollBar>("sb_neustart_niv")->value(), "restartBar");
    QTEST(c.restartDelay, "restartAfter");
    QTEST(f.beeps, "beeps");
    QTEST(f.autostart.written, "entries");
    QCOMPARE(f.autostart.removed, 0);
    QTEST(f.iconRemoved, "iconRemoved");
    QCOMPARE(f.iconShown, 0);
    QTEST(c.optionsWindowLeft, "x");
    QTEST(f.pg()->currentIndex(), "page");
    QVERIFY(f.pg()->isTabVisible(f.pg()->currentIndex()));
    QVERIFY(!f.w.optionsWindow->filling());
}

void OptionsWindowTest::menuTogglesAndPlaces()
{
    Fix f;
    OptionsWindow *o = f.open();
    QVERIFY(o->isVisible());
    f.m.menuOpened();
    f.w.onOptionsClicked();
    QVERIFY(!o->isVisible());
    QVERIFY(!f.m.menuOpen());
    f.m.settings().optionsWindowLeft = 1800; // beyond the screen's right edge − 200
    f.w.onOptionsClicked();
    QCOMPARE(f.w.optionsWindow.data(), o);
    QVERIFY(o->isVisible());
    QCOMPARE(f.m.settings().optionsWindowLeft, 760);
}

void OptionsWindowTest::pingIntervalBar()
{
    Fix f;
    f.m.settings().expertMode = true;
    StateBuilder::setTickIntervals(f.m, f.m.tickInterval(), 1000);
    f.open();
    auto *sb = f.c<QScrollBar>("sb_aktualisierungsgeschwindigkeit_ping");
    auto *valueLabel = f.c<QLabel>("l_aktualisierungsgeschwindigkeit_ping_wert");
    auto *warning = f.c<QLabel>("i_aktualisierungsgeschwindigkeit");
    QCOMPARE(valueLabel->text(), QString("2.00 s"));
    QVERIFY(warning->text().isEmpty());

    sb->setValue(1);
    QCOMPARE(f.m.settings().pingInterval, 100);
    QCOMPARE(valueLabel->text(), QString("0.10 s"));
    QCOMPARE(valueLabel->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(warning->text(), QString("High CPU - usage !!!"));
    QVERIFY(f.priority.raised);
    QCOMPARE(f.m.tickInterval(), 100);
    QCOMPARE(f.timer.intervals.last(), 100);

    sb->setValue(5);
    QCOMPARE(valueLabel->text(), QString("1.00 s"));
    QVERIFY(valueLabel->palette().color(QPalette::WindowText) != QColor(255, 0, 0));
    QVERIFY(warning->text().isEmpty());
    QVERIFY(!f.priority.raised);
    QCOMPARE(f.m.tickInterval(), 1000);

    // Keys do not move the bar; a double click on the value jumps.
    sb->setFocus();
    QTest::keyClick(sb, Qt::Key_Right);
    QCOMPARE(sb->value(), 5);
    QTest::mouseDClick(valueLabel, Qt::LeftButton);
    QCOMPARE(sb->value(), 1);
    QTest::mouseDClick(valueLabel, Qt::LeftButton);
    QCOMPARE(sb->value(), 20);
    QCOMPARE(f.m.settings().pingInterval, 30000);
}

void OptionsWindowTest::restartBar()
{
    Fix f;
    f.m.settings().expertMode = true;
    f.open();
    auto *sb = f.c<QScrollBar>("sb_neustart_niv");
    auto *valueLabel = f.c<QLabel>("l_neustart_wert");
    QVERIFY(!sb->isEnabled()); // "restart" is off
    for (auto [pos, text, setting] :
         {std::tuple{1, "05 s", "00:00:05"}, std::tuple{7, "01:00 min", "00:01:00"},
          std::tuple{13, "30:00 min", "00:30:00"}}) {
        sb->setValue(pos);
        QCOMPARE(valueLabel->text(), QString(text));
        QCOMPARE(f.m.settings().restartDelay, QString(setting));
    }
    f.c<QCheckBox>("cb_neustart_niv")->click();
    QVERIFY(f.m.settings().restartEnabled);
    QVERIFY(sb->isEnabled() && valueLabel->isEnabled()
            && f.c<QCheckBox>("cb_neustart_sound")->isEnabled());
    // The countdown window switches the restart off.
    f.w.optionsWindow->onRestartSwitchedOff();
    QVERIFY(!f.m.settings().restartEnabled);
    QVERIFY(!sb->isEnabled() && !f.c<QCheckBox>("cb_neustart_niv")->isChecked());
}

void OptionsWindowTest::targetBoxKeys_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("text");
    QTest::newRow("enter appends the trimmed text")
        << QStringList{"a.test"} << " 10.0.0.1 " << int(Qt::Key_Return)
        << QStringList{"a.test", "10.0.0.1"} << "10.0.0.1";
    QTest::newRow("enter on a case variant")
        << QStringList{"a.test"} << "A.TEST" << int(Qt::Key_Enter) << QStringList{"a.test"}
        << "A.TEST";
    QTest::newRow("enter de-duplicates")
        << QStringList{"A", "B", "A", "C"} << "D" << int(Qt::Key_Return)
        << QStringList{"B", "A", "C", "D"} << "D";
    QTest::newRow("delete the second of three")
        << QStringList{"A", "B", "C"} << "B" << int(Qt::Key_Delete) << QStringList{"A", "C"} << "A";
    QTest::newRow("delete on default")
        << QStringList{"default", "A"} << "default" << int(Qt::Key_Delete)
        << QStringList{"default", "A"} << "default";
    QTest::newRow("delete on the only entry")
        << QStringList{"A"} << "A" << int(Qt::Key_Delete) << QStringList{"A"} << "A";
    QTest::newRow("delete on unknown text")
        << QStringList{"A", "B"} << "xy" << int(Qt::Key_Delete) << QStringList{"A", "B"} << "xy";
    QTest::newRow("typing changes no entry")
        << QStringList{"A", "B"} << "xy" << int(Qt::Key_Z) << QStringList{"A", "B"} << "xyz";
    const QString longest = "[fe80:0000:0000:0000:0000:0000:0000:0001%enx00e04c680123]";
    QTest::newRow("a full IPv6 address in brackets with a long zone fits whole")
        << QStringList{"a.test"} << longest << int(Qt::Key_Return)
        << QStringList{"a.test", longest} << longest;
}

void OptionsWindowTest::targetBoxKeys()
{
    QFETCH(QStringList, list);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QStringList, after);
    QFETCH(QString, text);
    Fix f;
    f.m.settings().expertMode = true;
    f.m.settings().expertOptionsPage = 2;
    settings::TargetList targetSlots;
    for (int i = 0; i < list.size(); ++i)
        targetSlots[size_t(i + 1)] = list[i];
    f.m.setTargetList(targetSlots);
    f.open();
    QComboBox *box = f.target();
    box->lineEdit()->setFocus();
    box->setEditText(typed);
    box->lineEdit()->setCursorPosition(0);
    QTest::keyClick(box->lineEdit(), Qt::Key(key));
    if (key == Qt::Key_Z)
        box->setEditText(box->currentText()); // the key went to the text's start
    QCOMPARE(f.entries(), after);
    if (key != Qt::Key_Z)
        QCOMPARE(box->currentText(), text);
    else
        QCOMPARE(box->currentText(), QString("z") + typed);
    for (int slot = 1; slot <= 7; ++slot)
        QCOMPARE(f.m.target().list()[size_t(slot)],
                 slot - 1 < after.size() ? after[slot - 1] : QString());
}

void OptionsWindowTest::targetTest_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("takenOver");
    QTest::addColumn<QHostAddress>("pinged");
    QTest::newRow("answers") << "10.0.0.5"
                             << "OK - 10.0.0.5 " << true << ip4(10, 0, 0, 5);
    QTest::newRow("silent") << "10.0.0.9"
                            << "10.0.0.9: IP_REQ_TIMED_OUT" << false << ip4(8, 8, 8, 8);
    QTest::newRow("IPv6 in brackets answers at its compressed address")
        << "[2001:DB8:0::5]"
        << "OK - [2001:DB8:0::5] (2001:db8::5)" << true << testing::ip6("2001:db8::5");
}

void OptionsWindowTest::targetTest()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    QFETCH(bool, takenOver);
    QFETCH(QHostAddress, pinged);
    Fix f;
    f.echo.replies[testing::ip6("2001:db8::5")] = answer(testing::ip6("2001:db8::5"), 4);
    f.m.settings().expertMode = true;
    f.m.settings().expertOptionsPage = 2;
    f.open();
    auto *button = f.c<QLabel>("btn_pingip_test");
    auto *status = f.c<QLineEdit>("e_status");
    f.target()->setEditText(QStringLiteral(" ") + target);
    f.click(button);
    QVERIFY(!button->isEnabled());
    QCOMPARE(status->text(), QString("  is tested...") + target);
    QCOMPARE(f.m.targetTest().state(), core::TargetTestState::Requested);
    QCOMPARE(f.target()->currentText(), target);
    QVERIFY(f.entries().contains(target));

    f.cycle(); // the test runs and hands back
    f.cycle(); // its outcome is shown
    QCOMPARE(status->text(), message);
    QCOMPARE(f.m.target().target() == target, takenOver);
    QVERIFY(!button->isEnabled());
    const int saved = f.saved;
    f.cycle(takenOver ? 2100 : 3100);
    QVERIFY(button->isEnabled());
    QCOMPARE(f.saved, saved + 1);

    f.echo.requests.clear();
    f.cycle(2500);
    QVERIFY(!f.echo.requests.empty());
    QCOMPARE(f.echo.requests.back().destination, pinged);
}

void OptionsWindowTest::defaultChoices_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("box");
    QTest::newRow("empty") << "  "
                           << "default";
    QTest::newRow("default") << "default"
                             << "default";
    QTest::newRow("8.8.8.8") << "8.8.8.8"
                             << "8.8.8.8";
}

void OptionsWindowTest::defaultChoices()
{
    QFETCH(QString, input);
    QFETCH(QString, box);
    Fix f;
    f.m.settings().expertMode = true;
    f.open();
    StateBuilder::useTarget(f.m, QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.5"));
    f.target()->setEditText(input);
    f.click(f.c<QLabel>("btn_pingip_test"));
    QVERIFY(f.m.target().usingDefault());
    QCOMPARE(f.m.targetTest().state(), core::TargetTestState::Idle);
    QCOMPARE(f.m.target().currentTarget(), QString("10.0.0.5"));
    QVERIFY(f.c<QLabel>("btn_pingip_test")->isEnabled());
    QCOMPARE(f.target()->currentText(), box);
    f.echo.requests.clear();
    f.cycle(2500);
    QCOMPARE(f.echo.requests.back().destination, ip4(8, 8, 8, 8));
}

void OptionsWindowTest::languageRefillsBothWindows()
{
    Fix f;
    f.m.settings().expertMode = true;
    f.m.settings().expertOptionsPage = 5;
    // Equal times: the display refresh leaves the labels alone.
    for (int i = 1990; i <= 2000; ++i) {
        StateBuilder::history(f.m)[size_t(i)].rtt = 20;
        StateBuilder::history(f.m)[size_t(i)].number = i;
    }
    f.open();
    f.w.updateDisplay();
    QCOMPARE(f.w.expertDisplay().labels[LocalAddressLabel].hint,
             QString("IP of the currently used network connection"));
    f.c<QScrollBar>("sb_aktualisierungsgeschwindigkeit_ping")->setValue(9);

    f.c<QComboBox>("co_sprache")->setCurrentIndex(1); // "deutsch"
    QCOMPARE(f.m.settings().language, QString("deutsch"));
    QCOMPARE(f.pg()->tabText(0), QString("Allgemein "));
    QCOMPARE(f.c<QCheckBox>("cb_exp_ans")->text(), QString("Expertenmodus"));
    QCOMPARE(f.c<QCheckBox>("cb_autostart")->text(), QString("automatisch"));
    QCOMPARE(f.pg()->currentIndex(), 5);
    QCOMPARE(f.c<QScrollBar>("sb_aktualisierungsgeschwindigkeit_ping")->value(), 9);
    QCOMPARE(f.m.settings().pingInterval, 2500);
    QCOMPARE(f.w.expertDisplay().labels[LocalAddressLabel].hint,
             QString("IP der genutzten Netzwerkverbindung"));
    QCOMPARE(f.m.statusText(true), QString("aktuell online"));
}

void OptionsWindowTest::systemLine_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("distribution");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("field");
    QTest::newRow("named distribution") << "english"
                                        << "Debian GNU/Linux 12 (bookworm)"
                                        << "System version: "
                                        << "Linux 6.1, Debian GNU/Linux 12 (bookworm), English";
    QTest::newRow("no distribution named") << "english"
                                           << ""
                                           << "System version: "
                                           << "Linux 6.1, English";
    QTest::newRow("German") << "deutsch"
                            << "Fedora Linux 39"
                            << "Systemversion: "
                            << "Linux 6.1, Fedora Linux 39, English";
}

// The version line says which system it reads and shows what it read.
void OptionsWindowTest::systemLine()
{
    QFETCH(QString, language);
    QFETCH(QString, distribution);
    Fix f;
    testing::FakeHostFacts facts;
    facts.version = {6, 1};
    facts.distro = distribution;
    facts.language = QStringLiteral("English");
    StateBuilder::readHostFacts(f.m, facts);
    f.m.settings().language = language;
    f.language.setProgramLanguage(language);
    f.open();
    QTEST(f.c<QLabel>("l_winvers")->text(), "label");
    QTEST(f.c<QLineEdit>("e_winvers")->text(), "field");
}

void OptionsWindowTest::expertFontRedrawsAtOnce()
{
    Fix f;
    f.m.settings().expertMode = true;
    f.open();
    f.w.updateDisplay();
    const int before = f.w.expertDisplay().labels[LocalAddressLabel].rect.height();
    f.c<QScrollBar>("sb_exp_font")->setValue(30);
    QCOMPARE(f.m.settings().expertFontSize, 30);
    QVERIFY(f.w.expertDisplay().labels[LocalAddressLabel].rect.height() > before);
    f.c<QScrollBar>("sb_exp_transparent")->setValue(100);
    QCOMPARE(f.m.settings().transparency, 100);
}

void OptionsWindowTest::modeSwitchRemembersPages()
{
    Fix f;
    f.m.settings().expertOptionsPage = 4;
    f.open();
    f.pg()->setCurrentIndex(3);
    auto *cb = f.c<QCheckBox>("cb_exp_ans");
    cb->click();
    QVERIFY(f.m.settings().expertMode);
    QVERIFY(cb->isChecked());
    QCOMPARE(f.m.settings().normalOptionsPage, 3);
    QCOMPARE(f.pg()->currentIndex(), 4);
    QVERIFY(f.pg()->isTabVisible(2) && !f.pg()->isTabVisible(3));
    cb->click();
    QVERIFY(!f.m.settings().expertMode);
    QCOMPARE(f.m.settings().expertOptionsPage, 4);
    QCOMPARE(f.pg()->currentIndex(), 3);
}

void OptionsWindowTest::modeSwitchWhileImmovable_data()
{
    QTest::addColumn<bool>("expert");
    QTest::newRow("normal to expert") << false;
    QTest::newRow("expert to normal") << true;
}

// An immovable window takes the new mode's place and size and stays immovable
// there: a move from outside (the window manager confirming the new place, or
// the user) goes back to the new place, not to the old mode's.
void OptionsWindowTest::modeSwitchWhileImmovable()
{
    QUOVEX_SKIP_UNDER_TSAN("Qt moves and shows the window with work in its own pooled threads");
    QFETCH(bool, expert);
    Fix f;
    auto &c = f.m.settings();
    c.expertMode = expert;
    c.normalWindowLeft = c.normalWindowTop = 100;
    c.expertWindowLeft = 300;
    c.expertWindowTop = 200;
    f.open();
    f.w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.w));
    f.w.setPinned(true);
    f.c<QCheckBox>("cb_exp_ans")->click();
    QCOMPARE(c.expertMode, !expert);
    const QRect fresh = expert ? QRect(100, 100, 200, 100) : QRect(300, 200, 600, 300);
    QCOMPARE(f.w.geometry(), fresh);
    QVERIFY(f.m.pinned());
    f.w.move(fresh.topLeft() + QPoint(40, 40));
    // The move back and the window system's answers to each move run out.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(f.w.pos(), fresh.topLeft());
    QCOMPARE(f.w.minimumSize(), fresh.size());
    QCOMPARE(f.w.maximumSize(), fresh.size());
}

void OptionsWindowTest::coloursAndSwitches()
{
    Fix f;
    f.m.settings().expertMode = true;
    f.open();
    auto &c = f.m.settings();
    auto *background = f.c<QLabel>("btn_exp_hgfarbe");
    const settings::Color before = c.backgroundColor;
    f.colorAnswer.reset(); // cancelled
    f.click(background);
    QCOMPARE(c.backgroundColor, before);
    f.colorAnswer = QColor(255, 0, 0);
    f.click(background);
    QCOMPARE(c.backgroundColor, settings::Color(0x0000FF));
    for (const char *name :
         {"btn_exp_hgfarbe", "btn_exp_stiftfarbe", "btn_anz_lip_farbe", "btn_anz_rip_farbe",
          "btn_anz_wip_farbe", "btn_anz_pip_farbe", "btn_anz_cur_farbe", "btn_anz_max_farbe",
          "btn_anz_dur_farbe", "btn_anz_min_farbe"})
        QCOMPARE(f.c<QLabel>(name)->palette().color(QPalette::Window), QColor(255, 0, 0));
    f.colorAnswer = QColor(0, 0, 255);
    f.click(f.c<QLabel>("btn_anz_cur_farbe"));
    QCOMPARE(c.labelColor[CurrentLabel], settings::Color(0xFF0000));
    QCOMPARE(f.c<QLabel>("btn_anz_cur_farbe")->palette().color(QPalette::WindowText),
             QColor(0, 0, 255));

    f.c<QCheckBox>("cb_anz_cur")->click();
    QVERIFY(!c.labelShown[CurrentLabel]);
    QVERIFY(f.c<QLabel>("btn_anz_cur_farbe")->isHidden());

    f.c<QCheckBox>("cb_autostart")->click();
    QCOMPARE(f.autostart.removed, 1);
    QVERIFY(!c.autostart);
    f.c<QCheckBox>("cb_systrayicon")->click();
    QCOMPARE(f.iconShown, 1);
    QVERIFY(!c.hideTrayIcon);
    f.c<QCheckBox>("cb_mitstandardton")->click();
    QCOMPARE(f.beeps, 1);

    auto *hotkey = f.c<QCheckBox>("cb_waniphotkey");
    QVERIFY(!f.c<QComboBox>("co_waniphotkeyauswahl")->isEnabled());
    const int hotkeyBefore = f.hotkey;
    hotkey->click();
    QVERIFY(c.hotkeyEnabled);
    QVERIFY(f.c<QLineEdit>("e_waniphotkeyvor")->isEnabled());
    QCOMPARE(f.hotkey, hotkeyBefore + 1);
    f.c<QComboBox>("co_waniphotkeyauswahl")->setCurrentIndex(3);
    QCOMPARE(c.hotkeyKey, QString("F5"));
    QVERIFY(c.hotkeyEnabled);
    QCOMPARE(f.hotkey, hotkeyBefore + 3);
}

void OptionsWindowTest::textChoices()
{
    Fix f;
    f.open();
    auto *box = f.c<QComboBox>("co_onlinetext");
    auto *custom = f.c<QLineEdit>("e_onlinetext");
    QCOMPARE(box->count(), 10);
    box->lineEdit()->setFocus();
    QTest::keyClicks(box->lineEdit(), "x");
    QCOMPARE(f.m.settings().onlineTextChoice, -1);
    QVERIFY(!custom->isEnabled());
    box->setCurrentIndex(1);
    QCOMPARE(f.m.settings().onlineTextChoice, 1);
    QVERIFY(custom->isEnabled());
    custom->setText(QStringLiteral("mein Text"));
    QCOMPARE(f.m.settings().onlineText, QString("mein Text"));
}

void OptionsWindowTest::linksAndHiddenStrips()
{
    Fix f;
    StateBuilder::setLocalAddress(f.m, QStringLiteral("192.168.1.20"));
    StateBuilder::setPublicAddress(f.m, QStringLiteral("<script>")); // not an address: no link
    f.open();
    f.click(f.c<QLabel>("l_ipadressev4"));
    f.click(f.c<QLabel>("l_routerwanipv4"));
    f.click(f.c<QLabel>("i_logo")); // no download page configured
    f.click(f.c<QLabel>("p_logo_eng"));
    QCOMPARE(f.opened,
             (QList<QUrl>{QUrl("http://192.168.1.20"), QUrl("https://example.invalid/support")}));
    f.m.menuOpened();
    QVERIFY(!f.w.contextMenu().debugAction->isVisible());
    f.click(f.c<QLabel>("L_debug"));
    f.click(f.c<QLabel>("Label6"));
    QCOMPARE(f.debugShown, 2);
    QVERIFY(f.w.contextMenu().debugAction->isVisible());
    QVERIFY(!f.m.menuOpen());
}

// The address page's IPv6 router follows the host queries like the IPv4
// fields, with the placeholder while none answers.
void OptionsWindowTest::ipv6RouterField()
{
    Fix f;
    const QHostAddress router(QStringLiteral("fe80::1%eth0"));
    f.network.v6Gateways = {router};
    f.m.startHostQueries();
    f.workers.runAll(); // the router does not answer yet
    f.open();
    auto *field = f.c<QLineEdit>("e_routeriplanv6");
    QCOMPARE(field->text(), QStringLiteral("ff01::1"));

    f.echo.replies[router] = answer(router, 1);
    f.m.startHostQueries();
    f.workers.runAll();
    f.w.optionsWindow->showAddresses();
    QCOMPARE(field->text(), QStringLiteral("fe80::1%eth0"));
}

void OptionsWindowTest::publicIpv6Address_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QList<QUrl>>("opened");
    QTest::newRow("known: shown and a link in brackets")
        << "2001:db8::7" << true << QList<QUrl>{QUrl("http://[2001:db8::7]")};
    QTest::newRow("unknown: the placeholder, grey")
        << QString::fromLatin1(core::kUnknownAddressV6) << false << QList<QUrl>{};
}

void OptionsWindowTest::publicIpv6Address()
{
    QFETCH(QString, address);
    QFETCH(bool, active);
    QFETCH(QList<QUrl>, opened);
    Fix f;
    StateBuilder::setPublicAddressV6(f.m, QStringLiteral("2001:db8::1"));
    f.open();
    f.pg()->setCurrentWidget(f.c<QWidget>("ts_ip"));
    auto *field = f.c<QLineEdit>("e_routerwanipv6");
    QCOMPARE(field->text(), QStringLiteral("2001:db8::1"));
    // Found while the window is open: the refresh brings it.
    StateBuilder::setPublicAddressV6(f.m, address);
    f.w.optionsWindow->showAddresses();
    QCOMPARE(field->text(), address);
    QCOMPARE(field->isEnabled(), active);
    QCOMPARE(f.c<QLabel>("l_routerwanipv6")->isEnabled(), active);
    f.click(f.c<QLabel>("l_routerwanipv6"));
    QCOMPARE(f.opened, opened);
}

void OptionsWindowTest::closingStoresPlaceListAndPage()
{
    Fix f;
    f.m.settings().expertMode = true;
    f.open();
    QPointer<OptionsWindow> o = f.w.optionsWindow;
    f.pg()->setCurrentIndex(4);
    // More targets than the store keeps.
    QStringList many;
    for (int i = 1; i <= 105; ++i)
        many << QStringLiteral("h%1.test").arg(i);
    f.target()->clear();
    f.target()->addItems(many);
    f.c<QScrollBar>("sb_aktualisierungsgeschwindigkeit_ping")->setValue(1);
    QVERIFY(f.priority.raised);
    o->move(210, 220);
    o->close();
    QCOMPARE(f.m.settings().expertOptionsPage, 4);
    QCOMPARE(f.m.settings().normalOptionsPage, 0);
    QCOMPARE(f.m.settings().optionsWindowLeft, o->pos().x());
    QVERIFY(!f.priority.raised);
    QCOMPARE(f.m.target().list()[1], QString("h1.test"));
    QCOMPARE(f.m.target().list()[100], QString("h100.test"));
    QTRY_VERIFY(!o);
    QVERIFY(!f.w.optionsWindow);
    QVERIFY(!f.m.optionsOpen());
    // The window no longer listens to the status line: there is nothing to disconnect.
    QVERIFY(!QObject::disconnect(&f.m.notifier(), &core::MonitorNotifier::statusLine, nullptr,
                                 nullptr));
}

void OptionsWindowTest::leavingSaves_data()
{
    QTest::addColumn<int>("removed");
    QTest::addColumn<bool>("pageTakenOver");
    QTest::newRow("close button") << 0 << true;
    QTest::newRow("closed by the window manager") << 1 << true;
    QTest::newRow("hidden through the menu") << 2 << false;
}

void OptionsWindowTest::leavingSaves()
{
    QFETCH(int, removed);
    QFETCH(bool, pageTakenOver);
    Fix f;
    f.m.settings().expertMode = true;
    f.open();
    QPointer<OptionsWindow> o = f.w.optionsWindow;
    QVERIFY(o && o->windowHandle());
    QList<bool> beepWhenSaved;
    QList<int> pageWhenSaved;
    f.m.setSettingsSaver([&] {
        beepWhenSaved << f.m.settings().pingBeep;
        pageWhenSaved << f.m.settings().expertOptionsPage;
    });
    f.c<QCheckBox>("cb_mitstandardton")->click();
    f.pg()->setCurrentIndex(4);
    QVERIFY(beepWhenSaved.isEmpty()); // a change alone does not save

    if (removed == 0)
        o->close();
    else if (removed == 1)
        o->windowHandle()->close();
    else
        f.w.onOptionsClicked();
    QVERIFY(!o || o->isHidden());
    // Saved once, with what the window changed and, when it closed, what it
    // hands back on closing.
    QCOMPARE(beepWhenSaved, QList<bool>{true});
    QCOMPARE(pageWhenSaved, QList<int>{pageTakenOver ? 4 : 0});
}

void OptionsWindowTest::failedSwitchesShowWhatIsTrue_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("onWhenOpened");
    QTest::addColumn<bool>("failsAlreadyWhenOpened");
    QTest::addColumn<bool>("switchKey"); // else the box is clicked
    QTest::addColumn<bool>("onAfterwards");
    QTest::addColumn<QString>("message");
    const QString reason = QStringLiteral("quovex.desktop: Permission denied");
    QTest::newRow("autostart entry not written")
        << "cb_autostart" << false << false << false << false
        << "Autostart entry not written: " + reason;
    QTest::newRow("autostart entry not written at opening")
        << "cb_autostart" << true << true << false << false
        << "Autostart entry not written: " + reason;
    QTest::newRow("autostart entry not removed") << "cb_autostart" << true << false << false << true
                                                 << "Autostart entry not removed: " + reason;
    QTest::newRow("hot key not bound") << "cb_waniphotkey" << false << false << false << false
                                       << "Hotkey: F2 initialization failed";
    QTest::newRow("hot key not bound at opening")
        << "cb_waniphotkey" << true << true << false << false << "Hotkey: F2 initialization failed";
    QTest::newRow("other hot key not bound")
        << "cb_waniphotkey" << true << false << true << false << "Hotkey: F5 initialization failed";
}

void OptionsWindowTest::failedSwitchesShowWhatIsTrue()
{
    QFETCH(QString, box);
    QFETCH(bool, onWhenOpened);
    QFETCH(bool, failsAlreadyWhenOpened);
    QFETCH(bool, switchKey);
    Fix f;
    auto &c = f.m.settings();
    const bool autostart = box == QLatin1String("cb_autostart");
    bool &value = autostart ? c.autostart : c.hotkeyEnabled;
    const auto fail = [&f, autostart](bool yes) {
        if (autostart)
            f.autostart.writeFails = f.autostart.removeFails = yes;
        else
            f.hotkeyFree = !yes;
    };
    value = onWhenOpened;
    fail(failsAlreadyWhenOpened);
    f.open();
    auto *checkBox = f.c<QCheckBox>(qPrintable(box));
    if (!failsAlreadyWhenOpened) {
        QVERIFY(f.messages.isEmpty());
        fail(true);
        if (switchKey)
            f.c<QComboBox>("co_waniphotkeyauswahl")->setCurrentIndex(3);
        else
            checkBox->click();
    }

    QTEST(checkBox->isChecked(), "onAfterwards");
    QTEST(value, "onAfterwards");
    QFETCH(QString, message);
    QCOMPARE(f.messages, QStringList{message});
    if (!autostart) {
        // A key that cannot be bound leaves the choice of another one open.
        auto *keyBox = f.c<QComboBox>("co_waniphotkeyauswahl");
        QVERIFY(keyBox->isEnabled());
        QVERIFY(!f.c<QLineEdit>("e_waniphotkeyvor")->isEnabled());
        fail(false);
        keyBox->setCurrentIndex(5);
        checkBox->click();
        QVERIFY(checkBox->isChecked() && c.hotkeyEnabled);
        QCOMPARE(c.hotkeyKey, QString("F7"));
        QCOMPARE(f.messages.size(), 1);
    }
}

void OptionsWindowTest::historyPage()
{
    Fix f;
    auto &c = f.m.settings();
    c.journalDays = 30;
    c.notifyAfterSeconds = 20;
    f.open();
    QWidget *page = f.c<QWidget>("ts_history");
    f.pg()->setCurrentWidget(page);
    QCOMPARE(f.pg()->tabText(f.pg()->currentIndex()), QString("History"));
    auto *journal = f.c<QCheckBox>("cb_journal");
    auto *days = f.c<QSpinBox>("sp_journal_days");
    auto *notify = f.c<QCheckBox>("cb_notify");
    auto *after = f.c<QSpinBox>("sp_notify_after");
    QVERIFY(journal->isChecked() && notify->isChecked());
    QCOMPARE(days->value(), 30);
    QCOMPARE(after->value(), 20);
    QCOMPARE(f.c<QLineEdit>("e_journal_file")->text(), f.w.optionsServices.journalPath);
    QVERIFY(f.journalSwitches.isEmpty()); // opening switches nothing

    // Off: the setting and the journal follow at once; what needs the journal
    // goes grey.
    journal->click();
    QVERIFY(!c.journalEnabled);
    QCOMPARE(f.journalSwitches, QList<bool>{false});
    QVERIFY(!days->isEnabled() && !notify->isEnabled() && !after->isEnabled());
    journal->click();
    QVERIFY(c.journalEnabled);
    QCOMPARE(f.journalSwitches, (QList<bool>{false, true}));
    QVERIFY(days->isEnabled() && notify->isEnabled() && after->isEnabled());

    days->setValue(7);
    QCOMPARE(c.journalDays, 7);
    QCOMPARE(f.journalDays, QList<int>{7});
    notify->click();
    QVERIFY(!c.notificationsEnabled);
    QVERIFY(!after->isEnabled());
    notify->click();
    after->setValue(90);
    QVERIFY(c.notificationsEnabled);
    QCOMPARE(c.notifyAfterSeconds, 90);

    f.click(f.c<QWidget>("btn_journal_folder"));
    QCOMPARE(f.opened, QList<QUrl>{QUrl::fromLocalFile(QDir::tempPath())});
}

void OptionsWindowTest::clearHistory_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("windowGoesFirst");
    QTest::addColumn<QString>("status");
    QTest::newRow("not confirmed") << false << QString() << false << QString();
    QTest::newRow("cleared") << true << QString() << false << "The history is cleared.";
    QTest::newRow("failed") << true << "the disk is full" << false
                            << "The history could not be cleared: the disk is full";
    QTest::newRow("answer after the window has gone") << true << QString() << true << QString();
}

void OptionsWindowTest::clearHistory()
{
    QFETCH(bool, confirmed);
    QFETCH(QString, answer);
    QFETCH(bool, windowGoesFirst);
    Fix f;
    f.confirmAnswer = confirmed;
    f.open();
    f.pg()->setCurrentWidget(f.c<QWidget>("ts_history"));
    auto *button = f.c<QPushButton>("btn_clear_history");
    auto *status = f.c<QLabel>("l_history_status");
    f.click(button);
    QCOMPARE(f.questions.size(), 1);
    QVERIFY(f.questions[0].startsWith(QStringLiteral("Delete the whole connection history?")));
    QCOMPARE(f.clears, confirmed ? 1 : 0);
    if (!confirmed) {
        QVERIFY(button->isEnabled());
        QVERIFY(status->text().isEmpty());
        return;
    }
    // One clearing at a time.
    QVERIFY(!button->isEnabled());
    QCOMPARE(status->text(), QString("clearing…"));
    if (windowGoesFirst)
        delete f.w.optionsWindow.data();
    f.clearDone(answer);
    if (windowGoesFirst)
        return;
    QTEST(status->text(), "status");
    QVERIFY(button->isEnabled());
}

void OptionsWindowTest::monitoringPageOpens()
{
    Fix f;
    auto &c = f.m.settings();
    c.metricsListen = QStringLiteral("0.0.0.0:9100");
    c.metricsTextfileDir = QStringLiteral("/var/lib/node_exporter");
    f.language.setProgramLanguage(QStringLiteral("deutsch"));
    QWidget *page = f.openMonitoringPage();
    QCOMPARE(f.pg()->tabText(f.pg()->currentIndex()), QString("Überwachung"));
    QVERIFY(f.c<QCheckBox>("cb_metrics_http")->isChecked());
    QCOMPARE(f.c<QLineEdit>("e_metrics_address")->text(), QString("0.0.0.0"));
    QCOMPARE(f.c<QSpinBox>("sp_metrics_port")->value(), 9100);
    auto *warning = f.c<QLabel>("l_metrics_warning");
    QVERIFY(warning->isVisibleTo(page));
    QCOMPARE(warning->text(),
             QString("Keine Loopback-Adresse: Jeder im Netzwerk kann die Werte lesen."));
    QVERIFY(f.c<QCheckBox>("cb_metrics_file")->isChecked());
    QCOMPARE(f.c<QLineEdit>("e_metrics_dir")->text(), QString("/var/lib/node_exporter"));
    // Opening starts, moves and saves nothing.
    QVERIFY(f.appliedListen.isEmpty());
    QCOMPARE(f.saved, 0);
    QVERIFY(f.c<QLabel>("l_metrics_status")->text().isEmpty());
}

void OptionsWindowTest::metricsEndpoint_data()
{
    QTest::addColumn<QString>("address"); // typed into the box
    QTest::addColumn<int>("port"); // 0: left as it is
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("warning");
    const QString unchanged = QStringLiteral("127.0.0.1:9469");
    QTest::newRow("defaults") << "127.0.0.1" << 0 << false << unchanged << false;
    QTest::newRow("other loopback address and port")
        << "127.0.0.2" << 9100 << false << "127.0.0.2:9100" << false;
    QTest::newRow("LAN address warns")
        << "192.168.1.20" << 9100 << false << "192.168.1.20:9100" << true;
    QTest::newRow("every IPv4 interface warns")
        << "0.0.0.0" << 0 << false << "0.0.0.0:9469" << true;
    QTest::newRow("IPv6 goes into brackets") << "::1" << 0 << false << "[::1]:9469" << false;
    QTest::newRow("IPv6 typed in brackets and long is written short")
        << " [0:0:0:0:0:0:0:1] " << 0 << false << "[::1]:9469" << false;
    QTest::newRow("every IPv6 interface warns") << "::" << 9101 << false << "[::]:9101" << true;
    QTest::newRow("IPv6 LAN address warns") << "fd00::5" << 0 << false << "[fd00::5]:9469" << true;
    QTest::newRow("localhost in any case")
        << "LocalHost" << 0 << false << "localhost:9469" << false;
    QTest::newRow("host name refused") << "metrics.example" << 0 << true << unchanged << false;
    QTest::newRow("short IPv4 form refused") << "127.1" << 0 << true << unchanged << false;
    QTest::newRow("IPv6 zone refused") << "fe80::1%eth0" << 0 << true << unchanged << false;
    QTest::newRow("address with a port refused")
        << "127.0.0.1:9100" << 0 << true << unchanged << false;
    QTest::newRow("empty address refused") << "" << 0 << true << unchanged << false;
    QTest::newRow("port moved while the address is refused")
        << "metrics.example" << 9100 << true << unchanged << false;
}

void OptionsWindowTest::metricsEndpoint()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(bool, refused);
    QFETCH(QString, stored);
    Fix f;
    QWidget *page = f.openMonitoringPage();
    auto &c = f.m.settings();
    auto *http = f.c<QCheckBox>("cb_metrics_http");
    auto *box = f.c<QLineEdit>("e_metrics_address");
    auto *portBox = f.c<QSpinBox>("sp_metrics_port");
    auto *warning = f.c<QLabel>("l_metrics_warning");
    auto *status = f.c<QLabel>("l_metrics_status");
    QVERIFY(!http->isChecked() && !box->isEnabled() && !portBox->isEnabled());

    // On with the defaults, saved, then applied.
    f.click(http);
    QCOMPARE(c.metricsListen, QString("127.0.0.1:9469"));
    QVERIFY(box->isEnabled() && portBox->isEnabled());
    QCOMPARE(status->text(), QString("Metrics at http://127.0.0.1:9469/metrics"));

    f.type(box, address);
    if (port)
        portBox->setValue(port);
    QTEST(c.metricsListen, "stored");
    QTEST(warning->isVisibleTo(page), "warning");
    if (refused) {
        QCOMPARE(status->text(), "“" + address.trimmed()
                                     + "” is neither an IP address nor localhost; nothing was "
                                       "changed.");
        QCOMPARE(f.appliedListen, QStringList{stored});
        QCOMPARE(box->text(), address); // left to be corrected
    } else {
        QCOMPARE(status->text(), "Metrics at http://" + stored + "/metrics");
        QCOMPARE(f.appliedListen.last(), stored);
    }
    QVERIFY(!f.savedBeforeApply.contains(false));

    // Off: nothing stored, nothing warned of, the address and port go grey.
    f.click(http);
    QCOMPARE(c.metricsListen, QString());
    QCOMPARE(f.appliedListen.last(), QString());
    QVERIFY(!warning->isVisibleTo(page));
    QVERIFY(!box->isEnabled() && !portBox->isEnabled());
    QVERIFY(status->text().isEmpty());
    // On again with an address still refused: the switch does not take.
    const int applied = int(f.appliedListen.size());
    f.click(http);
    QCOMPARE(http->isChecked(), !refused);
    QCOMPARE(c.metricsListen, refused ? QString() : stored);
    QCOMPARE(int(f.appliedListen.size()), applied + (refused ? 0 : 1));
}

void OptionsWindowTest::metricsFile_data()
{
    QTest::addColumn<QString>("answer"); // of the folder dialog; empty: cancelled
    QTest::newRow("folder chosen") << "/var/lib/node_exporter/textfile";
    QTest::newRow("dialog cancelled") << QString();
}

void OptionsWindowTest::metricsFile()
{
    QFETCH(QString, answer);
    Fix f;
    f.openMonitoringPage();
    auto &c = f.m.settings();
    auto *file = f.c<QCheckBox>("cb_metrics_file");
    auto *folder = f.c<QLineEdit>("e_metrics_dir");
    auto *choose = f.c<QPushButton>("btn_metrics_dir");
    auto *status = f.c<QLabel>("l_metrics_status");
    QVERIFY(!choose->isEnabled() && folder->text().isEmpty());

    // On without a folder asks for one.
    f.folderAnswer = answer;
    f.click(file);
    QCOMPARE(f.folderStarts, QStringList{QDir::homePath()});
    QCOMPARE(file->isChecked(), !answer.isEmpty());
    QCOMPARE(c.metricsTextfileDir, answer);
    QCOMPARE(choose->isEnabled(), !answer.isEmpty());
    if (answer.isEmpty()) {
        QVERIFY(f.appliedListen.isEmpty());
        QCOMPARE(f.saved, 0);
        return;
    }
    QCOMPARE(folder->text(), answer);
    QCOMPARE(f.appliedListen.size(), 1);
    QCOMPARE(status->text(), "Metrics file: " + answer + "/quovex.prom");

    // Another folder, then a cancelled choice that changes nothing.
    f.folderAnswer = QStringLiteral("/srv/prom/");
    f.click(choose);
    QCOMPARE(f.folderStarts.last(), answer);
    QCOMPARE(c.metricsTextfileDir, QString("/srv/prom"));
    QCOMPARE(status->text(), QString("Metrics file: /srv/prom/quovex.prom"));
    f.folderAnswer.clear();
    f.click(choose);
    QCOMPARE(c.metricsTextfileDir, QString("/srv/prom"));
    QCOMPARE(f.appliedListen.size(), 2);

    // Off keeps the folder on show; on again takes it without asking.
    f.click(file);
    QCOMPARE(c.metricsTextfileDir, QString());
    QVERIFY(!choose->isEnabled() && !folder->isEnabled());
    QCOMPARE(folder->text(), QString("/srv/prom"));
    const auto asked = f.folderStarts.size();
    f.click(file);
    QCOMPARE(c.metricsTextfileDir, QString("/srv/prom"));
    QCOMPARE(f.folderStarts.size(), asked);
    QCOMPARE(f.appliedListen.size(), 4);
    QVERIFY(!f.savedBeforeApply.contains(false));
}

void OptionsWindowTest::metricsStatus_data()
{
    QTest::addColumn<bool>("wired");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("status");
    QTest::newRow("both exports running")
        << true << QString()
        << "Metrics at http://[::1]:9469/metrics\nMetrics file: /srv/prom/quovex.prom";
    QTest::newRow("an export could not start")
        << true << "[::1]:9469: address in use"
        << "An export could not start: [::1]:9469: address in use";
    QTest::newRow("exports not wired") << false << QString() << QString();
}

void OptionsWindowTest::metricsStatus()
{
    QFETCH(bool, wired);
    QFETCH(QString, answer);
    Fix f;
    auto &c = f.m.settings();
    c.metricsTextfileDir = QStringLiteral("/srv/prom");
    if (!wired)
        f.w.optionsServices.applyMetrics = nullptr;
    f.applyAnswer = answer;
    f.openMonitoringPage();
    f.click(f.c<QCheckBox>("cb_metrics_http"));
    f.type(f.c<QLineEdit>("e_metrics_address"), QStringLiteral("::1"));
    // What failed to start stays switched on: the program tries again at its next start.
    QCOMPARE(c.metricsListen, QString("[::1]:9469"));
    QCOMPARE(f.saved, 2);
    QCOMPARE(f.appliedListen.size(), wired ? 2 : 0);
    QTEST(f.c<QLabel>("l_metrics_status")->text(), "status");
}

QTEST_MAIN(OptionsWindowTest)
#include "options_window_test.moc"
