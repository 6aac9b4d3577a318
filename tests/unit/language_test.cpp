/*
 * Checks how the interface language is chosen and which texts then come out. Table rows feed a
 * stored setting and a system language name through effectiveLanguage() and through a Language
 * object, whose setProgramLanguage() switches what text(), statusText() and the two choice lists
 * give. Other cases walk over keys() to hold rules for the whole table, such as unique keys with
 * English text. The last case sets environment variables and reads detectSystemLanguage(), which
 * gives the same names that the choice rule receives. No Language object outlives its test, so the
 * cases share only the process environment.
 */
#include "presentation/language.h"

#include <QtTest>

using quovex::presentation::Language;
using quovex::presentation::LanguageId;

// Needed so that LanguageId can be a QTest column and be read back with QFETCH, both of which go
// through the Qt meta-type system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(quovex::presentation::LanguageId)

class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before choiceRule() and then runs that test once for each row. Values go
    // into the columns by position, the stored setting first and the system's name second. Both
    // are strings, so a swapped pair would still compile.
    void choiceRule_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("systemLanguage");
        QTest::addColumn<LanguageId>("expected");
        // "System" is the one setting in this table that looks at the second column. In the other
        // rows the system's name has no effect on the result.
        QTest::newRow("System on a German system gives German") << "System"
                                                                << "Deutsch" << LanguageId::German;
        // The comparison is exact: the system gives "françai", the setting that means French is
        // "francais", so following a French system ends in English. The Spanish row ends the same
        // way because of its ñ.
        QTest::newRow("System on a French system: cut name is not francais")
            << "System"
            << "françai" << LanguageId::English;
        QTest::newRow("System on a Spanish system: espa\u00f1ol is not espanol")
            << "System"
            << "español" << LanguageId::English;
        QTest::newRow("System on an English system") << "System"
                                                     << "English" << LanguageId::English;
        // "Deutsch" means German only as a system name. As a setting the word is "deutsch", so the
        // capital D matches nothing and English applies, even on a German system.
        QTest::newRow("Deutsch with capital D is not lowered") << "Deutsch"
                                                               << "Deutsch" << LanguageId::English;
        QTest::newRow("deutsch stored explicitly") << "deutsch"
                                                   << "English" << LanguageId::German;
        QTest::newRow("francais honoured from the store") << "francais"
                                                          << "Deutsch" << LanguageId::French;
        QTest::newRow("espanol honoured from the store") << "espanol"
                                                         << "Deutsch" << LanguageId::Spanish;
        // The keyword is case sensitive too. If "system" were accepted, the German system name in
        // this row would give German.
        QTest::newRow("system in lower case is no keyword") << "system"
                                                            << "Deutsch" << LanguageId::English;
        // An empty setting means English; it does not follow the system, which is German here.
        QTest::newRow("empty setting") << ""
                                       << "Deutsch" << LanguageId::English;
    }
    // Takes each row through the free function and through a Language object, so the two cannot
    // come to differ in how they choose.
    void choiceRule()
    {
        QFETCH(QString, language);
        QFETCH(QString, systemLanguage);
        QFETCH(LanguageId, expected);
        QCOMPARE(quovex::presentation::effectiveLanguage(language, systemLanguage), expected);
        // The constructor takes the system's language name, not the setting. The setting comes in
        // through setProgramLanguage(), and only then is the choice rule applied.
        Language l(systemLanguage);
        l.setProgramLanguage(language);
        QCOMPARE(l.languageId(), expected);
        // The logo follows the language in effect, not the stored word: "System" on a "Deutsch"
        // system gives 2, while "Deutsch" as the setting gives 1.
        QCOMPARE(l.donationLogo(), expected == LanguageId::German ? 2 : 1);
    }

    // A key is a name, one dot and a use such as text or hint. The whole string is compared, so
    // blanks at the ends, punctuation and line breaks in the expected text all count.
    void texts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("French options item") << "francais"
                                             << "MOptionen.text"
                                             << "parametres";
        QTest::newRow("French fix item") << "francais"
                                         << "Mfixieren.text"
                                         << "fixer";
        QTest::newRow("French log item") << "francais"
                                         << "Mloggen.text"
                                         << "prendre note de";
        QTest::newRow("French pause item") << "francais"
                                           << "Mpausieren.text"
                                           << "prendre une pause";
        QTest::newRow("French exit item") << "francais"
                                          << "MExit.text"
                                          << "terminer";
        QTest::newRow("French expert switch") << "francais"
                                              << "cb_exp_ans.text"
                                              << "mode experts";
        // The blanks at both ends belong to the text; trimming it would fail this row.
        QTest::newRow("French expert hint") << "francais"
                                            << "cb_exp_ans.hint"
                                            << " Vous devez savoir exactement ce que vous faites! ";
        // French need not cover every key. Where it has no text of its own the English one is
        // used, here with its trailing blank.
        QTest::newRow("French falls back to English elsewhere") << "francais"
                                                                << "ts_all.text"
                                                                << "basics ";
        QTest::newRow("French choice list is English") << "francais"
                                                       << "onlinetext_auswahl.1"
                                                       << "own text";
        QTest::newRow("Spanish options item") << "espanol"
                                              << "MOptionen.text"
                                              << "Optionen";
        QTest::newRow("Spanish exit item is English") << "espanol"
                                                      << "MExit.text"
                                                      << "exit";
        QTest::newRow("Spanish expert hint is English")
            << "espanol"
            << "cb_exp_ans.hint"
            << " You should know exactly what you are doing!!! ";
        QTest::newRow("German exit item") << "deutsch"
                                          << "MExit.text"
                                          << "Beenden";
        QTest::newRow("German keeps max") << "deutsch"
                                          << "Lanzmax.text"
                                          << "max";
        // German falls back in the same way, so a key without a translation shows an English
        // sentence and not an empty hint.
        QTest::newRow("German has no language-box hint") << "deutsch"
                                                         << "co_sprache.hint"
                                                         << "Please choose your language.";
        // The literal is read as UTF-8 when it is streamed into a QString column, so this source
        // has to stay saved as UTF-8 for ö and ß to match.
        QTest::newRow("German umlauts survive") << "deutsch"
                                                << "l_nor_fontg.text"
                                                << "Schriftgröße: ";
        // The break is the pair CR and LF with a blank before it. A lone LF in the text would fail
        // here.
        QTest::newRow("line breaks are CR LF")
            << "english"
            << "l_nor_tol.hint"
            << "Here you can select between a fast and \r\na reliable indicator of delayed Offline";
        QTest::newRow("second control of a shared entry") << "deutsch"
                                                          << "e_computername.hint"
                                                          << "Anzeige des Computernamens";
        QTest::newRow("restart window caption shares the check box hint")
            << "english"
            << "neustart.caption"
            << "Restart after loss of internet connection. \r\nOnly in expert mode effectively!";
        // This key exists and its text is empty on purpose; everyKeyHasEnglish() lists it among
        // the permitted exceptions.
        QTest::newRow("empty entry stays empty") << "deutsch"
                                                 << "gb_hotkey.text"
                                                 << "";
        QTest::newRow("status while testing starts with a blank") << "english"
                                                                  << "e_status.getestet"
                                                                  << " is tested...";
        // A key that does not exist gives the same empty string, so a caller cannot tell a
        // misspelt key from an empty entry by the result of text().
        QTest::newRow("unknown key gives empty text") << "english"
                                                      << "gibtsnicht.text"
                                                      << "";
        // Texts about the system name this one, not another.
        QTest::newRow("restart button restarts the computer")
            << "english"
            << "B4.text"
            << "Hide windows and restart the computer in: ";
        QTest::newRow("German restart button restarts the computer")
            << "deutsch"
            << "B4.text"
            << "Fenster ausblenden und Computer neu starten in: ";
        QTest::newRow("system version") << "english"
                                        << "l_winvers.text"
                                        << "System version: ";
        QTest::newRow("German system version") << "deutsch"
                                               << "l_winvers.text"
                                               << "Systemversion: ";
        QTest::newRow("beep is the desktop's sound") << "english"
                                                     << "cb_mitstandardton.text"
                                                     << "with the desktop's standard sound";
        QTest::newRow("German beep is the desktop's sound") << "deutsch"
                                                            << "cb_mitstandardton.text"
                                                            << "mit dem Standardton des Desktops";
        QTest::newRow("autostart after login") << "english"
                                               << "cb_autostart.hint"
                                               << "Quovex start automatically after login.";
        QTest::newRow("German autostart after login")
            << "deutsch"
            << "cb_autostart.hint"
            << "Quovex automatisch nach dem Login starten.";
        QTest::newRow("history menu item") << "english"
                                           << "MHistory.text"
                                           << "connection history";
        QTest::newRow("German history menu item") << "deutsch"
                                                  << "MHistory.text"
                                                  << "Verbindungsverlauf";
        QTest::newRow("French history menu item is English") << "francais"
                                                             << "MHistory.text"
                                                             << "connection history";
        QTest::newRow("German history range") << "deutsch"
                                              << "co_range.month"
                                              << "letzte 30 Tage";
        // text() returns %1 and %2 unfilled. The values are put in afterwards, so a translation
        // has to keep both marks.
        QTest::newRow("German history summary keeps its place holder")
            << "deutsch"
            << "l_summary.downtime"
            << "Ausfallzeit: %1 (längste %2)";
    }
    void texts()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // The system language is fixed to English, so a German, French or Spanish result can come
        // only from the setting in the row.
        Language l(QStringLiteral("English"));
        l.setProgramLanguage(language);
        QCOMPARE(l.text(key), expected);
    }

    // Goes through every key in all four stored languages, which also covers texts that have no
    // row above. The search is case sensitive: "Hide windows and restart" passes because of its
    // small w.
    void noTextNamesWindows()
    {
        for (const char *language : {"english", "deutsch", "francais", "espanol"}) {
            Language l(QStringLiteral("English"));
            l.setProgramLanguage(QString::fromLatin1(language));
            for (const QString &k : l.keys())
                QVERIFY2(!l.text(k).contains(QLatin1String("Windows")),
                         qPrintable(k + u' ' + l.text(k)));
        }
    }

    // Holds the rules for the key table in English. No setProgramLanguage() call is needed,
    // because a new Language object starts with the English texts.
    void everyKeyHasEnglish()
    {
        Language l(QStringLiteral("English"));
        const QStringList keys = l.keys();
        // The keys the main window looks up are there, and every key names a
        // control's text or hint, or a use ("e_status.online").
        for (const char *k :
             {"Lanzlip.hint", "Lanzrip.hint", "Lanzwip.hint", "Lanzpip.hint", "Lanzcur.hint",
              "Lanzmax.hint", "Lanzdur.hint", "Lanzmin.hint", "Lanzcur.text", "Lanzmax.text",
              "Lanzdur.text", "Lanzmin.text", "MExit.text"})
            QVERIFY2(keys.contains(QLatin1String(k)), k);
        // "MExit.text" passes; "MExit", ".text", "MExit." and "a.b.c" would all fail. The message
        // names the key at fault.
        for (const QString &k : keys)
            QVERIFY2(k.count(u'.') == 1 && !k.startsWith(u'.') && !k.endsWith(u'.'), qPrintable(k));
        // A set keeps one copy of each key, so a key listed twice makes the set smaller than the
        // list.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
        // A new key whose English text is meant to be empty has to be added here, or the loop
        // below fails on it.
        const QStringList mayBeEmpty = {"gb_allgemein.text", "gb_hotkey.text"};
        for (const QString &k : keys)
            QVERIFY2(!l.text(k).isEmpty() || mayBeEmpty.contains(k), qPrintable(k));
    }

    // Applying a language again, or going through others and back, must give exactly the same
    // texts as before, with nothing left over from the language in between.
    void repeatedAndSwitching()
    {
        Language l(QStringLiteral("Deutsch"));
        // Collects every text in key order and then both choice lists. The object is captured by
        // reference, so each call sees the language in force at that moment.
        auto all = [&l] {
            QStringList t;
            for (const QString &k : l.keys())
                t << l.text(k);
            return t + l.onlineTextChoices + l.offlineTextChoices;
        };
        // Taken before any setting is applied. The last comparison expects the same content after
        // "english", so the object must start in English although the system is German.
        const QStringList english = all();
        int applied = 0;
        // Set after construction, so the counter sees just the four setProgramLanguage() calls
        // below.
        l.onApplied = [&applied] { ++applied; };
        l.setProgramLanguage(QStringLiteral("System"));
        const QStringList german = all();
        l.setProgramLanguage(QStringLiteral("System"));
        QCOMPARE(all(), german);
        // Without this check the test would also pass if switching did nothing at all.
        QVERIFY(german != english);
        // French replaces only some texts, so the switch to English after it shows that those are
        // put back too.
        l.setProgramLanguage(QStringLiteral("francais"));
        l.setProgramLanguage(QStringLiteral("english"));
        QCOMPARE(all(), english);
        // Four calls give four notifications. The second "System" changes no text and is still
        // reported, so onApplied does not mean that something changed.
        QCOMPARE(applied, 4);
    }

    // The column names carry the list index they are checked against: online1 is entry 1 of the
    // online list, offline9 the last entry of the offline list.
    void choiceLists_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("online1");
        QTest::addColumn<QString>("offline9");
        QTest::newRow("English") << "english"
                                 << "own text"
                                 << "Gateway LAN-IP";
        QTest::newRow("German") << "deutsch"
                                << "eigener Text"
                                << "Gateway LAN-IP";
        QTest::newRow("Spanish uses English lists") << "espanol"
                                                    << "own text"
                                                    << "Gateway LAN-IP";
    }
    void choiceLists()
    {
        QFETCH(QString, language);
        QFETCH(QString, online1);
        QFETCH(QString, offline9);
        Language l(QStringLiteral("English"));
        // The lists start with wrong sizes, 25 entries and none. Both must have 10 afterwards, so
        // applying a language has to replace the content and not add to it or fill only what is
        // there.
        l.onlineTextChoices = QStringList(25, QStringLiteral("x"));
        l.offlineTextChoices.clear();
        l.setProgramLanguage(language);
        QCOMPARE(l.onlineTextChoices.size(), 10);
        QCOMPARE(l.offlineTextChoices.size(), 10);
        // The quotation marks are part of entry 0, in both lists and in each language tested.
        QCOMPARE(l.onlineTextChoices[0], QStringLiteral("\"online\""));
        QCOMPARE(l.offlineTextChoices[0], QStringLiteral("\"offline\""));
        QCOMPARE(l.onlineTextChoices[1], online1);
        QCOMPARE(l.offlineTextChoices[9], offline9);
    }

    // The first pair is read before any setting is applied and is English despite the German
    // system name; the same object turns German once "System" is applied.
    void statusTexts()
    {
        Language l(QStringLiteral("Deutsch"));
        QCOMPARE(l.statusText(true), QStringLiteral("currently online"));
        QCOMPARE(l.statusText(false), QStringLiteral("currently offline"));
        l.setProgramLanguage(QStringLiteral("System"));
        QCOMPARE(l.statusText(true), QStringLiteral("aktuell online"));
        QCOMPARE(l.statusText(false), QStringLiteral("aktuell offline"));
    }

    // The columns stand in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG. An empty string means
    // that the variable has no say and the next one is looked at.
    void systemLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lcMessages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("German desktop") << ""
                                        << ""
                                        << ""
                                        << "de_DE.UTF-8"
                                        << "Deutsch";
        QTest::newRow("Austrian German is still Deutsch") << ""
                                                          << ""
                                                          << ""
                                                          << "de_AT.UTF-8"
                                                          << "Deutsch";
        // LANGUAGE may hold several codes separated by colons. From "de:en" the first is taken,
        // and it also wins over LANG.
        QTest::newRow("LANGUAGE list: first entry wins") << "de:en"
                                                         << ""
                                                         << ""
                                                         << "en_US.UTF-8"
                                                         << "Deutsch";
        QTest::newRow("LC_ALL before LANG") << ""
                                            << "fr_FR.UTF-8"
                                            << ""
                                            << "de_DE.UTF-8"
                                            << "françai";
        // Only the language code counts: "es_ES@euro" gives the Spanish name whatever follows
        // "es".
        QTest::newRow("LC_MESSAGES before LANG") << ""
                                                 << ""
                                                 << "es_ES@euro"
                                                 << "de_DE"
                                                 << "español";
        // "C.UTF-8" names no language, so the search goes on to LANG although LC_ALL is set.
        QTest::newRow("C locale is skipped") << ""
                                             << "C.UTF-8"
                                             << ""
                                             << "de_DE.UTF-8"
                                             << "Deutsch";
        QTest::newRow("US English is English, not American") << ""
                                                             << ""
                                                             << ""
                                                             << "en_US.UTF-8"
                                                             << "English";
        QTest::newRow("nothing set gives English") << ""
                                                   << "C"
                                                   << ""
                                                   << ""
                                                   << "English";
    }
    void systemLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, lcAll);
        QFETCH(QString, lcMessages);
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        // names, values and alt belong together by index; a variable added to one has to be added
        // to all three and to both loop limits.
        const char *names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
        const QString values[] = {language, lcAll, lcMessages, lang};
        QByteArray alt[4];
        for (int i = 0; i < 4; ++i) {
            alt[i] = qgetenv(names[i]);
            qputenv(names[i], values[i].toUtf8());
        }
        const QString name = quovex::presentation::detectSystemLanguage();
        // The old values are written back before the comparison, because a failing QCOMPARE leaves
        // the function at once and the row's values would stay in the environment for later tests.
        for (int i = 0; i < 4; ++i)
            qputenv(names[i], alt[i]);
        QCOMPARE(name, expected);
        // Names have at most seven characters. "Deutsch", "English" and "español" just fit, while
        // "français" has eight and loses its last letter.
        QVERIFY(name.size() <= 7);
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include has to follow because a
// class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(LanguageTest)
#include "language_test.moc"
