// The options window's rules that need no widgets: bar steps and their texts,
// the target list's key rules, pages per mode and the window's place.

#include "presentation/options_rules.h"

#include <QTest>

using namespace quovex::presentation;

class OptionsRulesTest : public QObject {
    Q_OBJECT
private slots:
    void pingSteps_data();
    void pingSteps();
    void restartSteps_data();
    void restartSteps();
    void targetList_data();
    void targetList();
    void pagesPerMode();
    void place_data();
    void place();
};

void OptionsRulesTest::pingSteps_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::newRow("fastest step") << 100 << 1 << "0.10 s";
    QTest::newRow("2000 is step 7") << 2000 << 7 << "2.00 s";
    QTest::newRow("2250") << 2250 << 8 << "2.25 s";
    QTest::newRow("slowest step") << 30000 << 20 << "30.00 s";
    // Not a step: the nearest one, not the fastest.
    QTest::newRow("1200 goes to 1000") << 1200 << 5 << "1.00 s";
    QTest::newRow("1250 tie goes to the slower") << 1250 << 6 << "1.50 s";
    QTest::newRow("15000 goes to 10000") << 15000 << 19 << "10.00 s";
    QTest::newRow("20000 tie goes to the slower") << 20000 << 20 << "30.00 s";
    QTest::newRow("below the range") << 50 << 1 << "0.10 s";
    QTest::newRow("above the range") << 60000 << 20 << "30.00 s";
}

void OptionsRulesTest::pingSteps()
{
    QFETCH(int, stored);
    QFETCH(int, position);
    QFETCH(QString, text);
    QCOMPARE(pingStep(stored), position);
    QCOMPARE(pingIntervalText(kPingIntervalSteps[size_t(position - 1)]), text);
}

void OptionsRulesTest::restartSteps_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::newRow("5 s") << "00:00:05" << 1 << "05 s";
    QTest::newRow("one minute") << "00:01:00" << 7 << "01:00 min";
    QTest::newRow("01:30") << "00:01:30" << 8 << "01:30 min";
    QTest::newRow("30 min") << "00:30:00" << 13 << "30:00 min";
    QTest::newRow("15 s tie goes to the longer") << "00:00:15" << 3 << "20 s";
    QTest::newRow("4 min goes to 5") << "00:04:00" << 10 << "05:00 min";
    QTest::newRow("unreadable") << "x" << 1 << "05 s";
}

void OptionsRulesTest::restartSteps()
{
    QFETCH(QString, stored);
    QFETCH(int, position);
    QFETCH(QString, text);
    QCOMPARE(restartStep(stored), position);
    QCOMPARE(restartDelayText(restartDelays()[size_t(position - 1)]), text);
}

void OptionsRulesTest::targetList_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<bool>("enter"); // else Delete
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("boxAfter");
    const QStringList abc{"A", "B", "C"};
    QTest::newRow("enter trims and appends")
        << QStringList{"A"} << "  10.0.0.1 " << true << QStringList{"A", "10.0.0.1"} << "10.0.0.1";
    QTest::newRow("enter twice appends once") << QStringList{"A", "10.0.0.1"} << "10.0.0.1" << true
                                              << QStringList{"A", "10.0.0.1"} << "10.0.0.1";
    QTest::newRow("enter ignores case")
        << QStringList{"Box.test"} << "BOX.TEST" << true << QStringList{"Box.test"} << "BOX.TEST";
    QTest::newRow("enter de-duplicates")
        << QStringList{"A", "B", "A", "C"} << "D" << true << QStringList{"B", "A", "C", "D"} << "D";
    QTest::newRow("enter on an empty list")
        << QStringList{} << "x" << true << QStringList{"x"} << "x";
    QTest::newRow("delete middle shows first")
        << abc << "B" << false << QStringList{"A", "C"} << "A";
    QTest::newRow("delete ignores case") << abc << "c" << false << QStringList{"A", "B"} << "A";
    QTest::newRow("delete default keeps it") << QStringList{"default", "A"} << "default" << false
                                             << QStringList{"default", "A"} << "default";
    QTest::newRow("delete last entry keeps it")
        << QStringList{"A"} << "A" << false << QStringList{"A"} << "A";
    QTest::newRow("delete unknown text") << abc << "Z" << false << abc << "Z";
}

void OptionsRulesTest::targetList()
{
    QFETCH(QStringList, before);
    QFETCH(QString, boxText);
    QFETCH(bool, enter);
    QFETCH(QStringList, after);
    QFETCH(QString, boxAfter);
    QStringList list = before;
    const QString box
        = enter ? targetlist::acceptInput(list, boxText) : targetlist::removeEntry(list, boxText);
    QCOMPARE(list, after);
    QCOMPARE(box, boxAfter);
}

void OptionsRulesTest::pagesPerMode()
{
    const auto normal = visiblePages(false);
    const auto expert = visiblePages(true);
    QCOMPARE(std::vector<bool>(normal.begin(), normal.end()),
             (std::vector<bool>{true, true, false, true, false, false, false, true, true, true}));
    QCOMPARE(std::vector<bool>(expert.begin(), expert.end()),
             (std::vector<bool>{true, true, true, false, true, true, true, true, true, true}));
    QCOMPARE(startPage(4, true), 4);
    QCOMPARE(startPage(3, false), 3);
    QCOMPARE(startPage(8, false), 8);
    QCOMPARE(startPage(9, false), 9);
    QCOMPARE(startPage(9, true), 9);
    // Indexes the window cannot show open the first page.
    QCOMPARE(startPage(10, true), 0);
    QCOMPARE(startPage(-1, false), 0);
    QCOMPARE(startPage(4, false), 0);
    QCOMPARE(startPage(3, true), 0);
}

void OptionsRulesTest::place_data()
{
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QPoint>("placed");
    QTest::newRow("on the screen") << QPoint(100, 50) << QPoint(100, 50);
    QTest::newRow("left -5") << QPoint(-5, 50) << QPoint(760, 50);
    QTest::newRow("beyond W-200") << QPoint(1721, 50) << QPoint(760, 50);
    QTest::newRow("W-200 stays") << QPoint(1720, 880) << QPoint(1720, 880);
    QTest::newRow("top beyond H-200") << QPoint(10, 881) << QPoint(10, 340);
}

void OptionsRulesTest::place()
{
    QFETCH(QPoint, stored);
    QFETCH(QPoint, placed);
    QCOMPARE(optionsWindowPosition(stored, QSize(1920, 1080)), placed);
}

QTEST_GUILESS_MAIN(OptionsRulesTest)
#include "options_rules_test.moc"
