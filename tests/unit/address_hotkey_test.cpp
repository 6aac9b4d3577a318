// The address hot key over a fake service: which characters are typed, which
// keys and Shift they take on a US and a German layout, and how the binding
// follows "Hotkey-on" and "Hotkey-key".

#include "display_fixture.h"
#include "hotkey_fake.h"
#include "platform/linux/x11_hotkey.h"
#include "presentation/address_hotkey.h"

#include <QtTest>

using namespace quovex;
using namespace quovex::presentation;
using platform::Tastenbelegung;
using platform::Tastendruck;

namespace {

/** The keys the rows use, as X11 numbers them on a US and a German keyboard. */
QList<Tastenbelegung> layout(const QString &name)
{
    if (name == QLatin1String("us"))
        return {{10, u'1', u'!'}, {17, u'8', u'*'}, {38, u'a', u'A'}, {59, u',', u'<'},
                {60, u'.', u'>'}, {61, u'/', u'?'}, {65, u' ', u' '}};
    return {{10, u'1', u'!'}, {17, u'8', u'('}, {20, u'ß', u'?'}, {35, u'+', u'*'},
            {38, u'a', u'A'}, {48, u'ä', u'Ä'}, {60, u'.', u':'}, {65, u' ', u' '},
            {94, u'<', u'>'}};
}

struct HotkeyFixture : testing::MonitorFixture {
    testing::FakeHotkey dienst;
    AddressHotkey hotkey{m, &dienst};

    HotkeyFixture() { dienst.belegung = layout(QStringLiteral("us")); }
    bool einstellen(bool an, const QString &key)
    {
        m.cfg.hotkey_on_b = an;
        m.cfg.hotkey_key_s = key;
        return hotkey.Hotkey_initialisieren();
    }
};

} // namespace

Q_DECLARE_METATYPE(QList<Tastendruck>)

class AddressHotkeyTest : public QObject {
    Q_OBJECT
private slots:
    void getippterText_data()
    {
        QTest::addColumn<QString>("prae");
        QTest::addColumn<QString>("wanip");
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("getippt");
        QTest::newRow("empty prefix and suffix type the address alone")
            << "" << "203.0.113.7" << "" << "203.0.113.7";
        QTest::newRow("prefix and suffix around the address")
            << "IP <" << "203.0.113.7" << "> ok?" << "IP <203.0.113.7> ok?";
        QTest::newRow("an IPv6 text loses its colons")
            << "" << "2001:db8::1" << "" << "2001db81";
        QTest::newRow("umlauts, sharp s, * + - kept")
            << "ÄÖÜ äöü ß" << "1.2.3.4" << "*+-" << "ÄÖÜ äöü ß1.2.3.4*+-";
        QTest::newRow("control characters, percent, accents and tabs dropped in order")
            << "a\tb%c" << "1.2\n" << "é\x01z" << "abc1.2z";
    }
    void getippterText()
    {
        QFETCH(QString, prae);
        QFETCH(QString, wanip);
        QFETCH(QString, post);
        QFETCH(QString, getippt);
        HotkeyFixture f;
        f.m.cfg.hotkey_prae_s = prae;
        f.m.cfg.hotkey_post_s = post;
        f.m.routerwanip = wanip;
        QVERIFY(f.einstellen(true, QStringLiteral("F2")));
        f.dienst.druecken(2);
        QCOMPARE(f.dienst.getippt.size(), 1);
        QCOMPARE(f.dienst.text(), getippt);
    }

    void adresseZumZeitpunktDesDrueckens()
    {
        HotkeyFixture f;
        QVERIFY(f.einstellen(true, QStringLiteral("F7")));
        f.m.routerwanip = QStringLiteral("203.0.113.7");
        f.dienst.druecken(7);
        f.m.routerwanip = QStringLiteral("198.51.100.23");
        f.dienst.druecken(7);
        QCOMPARE(f.dienst.text(), QStringLiteral("203.0.113.7198.51.100.23"));
    }

    // Without a public address nothing lands in the user's document, not even
    // the prefix; a beep says the key was heard.
    void ohneAdresseNurEinPiepen_data()
    {
        QTest::addColumn<QString>("wanip");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("getippt");
        QTest::newRow("address not yet known") << "0.0.0.0" << false << "";
        QTest::newRow("offline, last address still shown") << "203.0.113.7" << true << "";
        QTest::newRow("known address while online") << "203.0.113.7" << false << "IP <203.0.113.7>";
    }
    void ohneAdresseNurEinPiepen()
    {
        QFETCH(QString, wanip);
        QFETCH(bool, offline);
        QFETCH(QString, getippt);
        HotkeyFixture f;
        int piepser = 0;
        f.m.hooks.beep = [&piepser] { ++piepser; };
        f.m.cfg.hotkey_prae_s = QStringLiteral("IP <");
        f.m.cfg.hotkey_post_s = QStringLiteral(">");
        f.m.routerwanip = wanip;
        if (offline)
            f.offline();
        else
            f.online();
        QVERIFY(f.einstellen(true, QStringLiteral("F2")));
        f.dienst.druecken(2);
        QCOMPARE(f.dienst.text(), getippt);
        QCOMPARE(f.dienst.getippt.isEmpty(), getippt.isEmpty());
        QCOMPARE(piepser, getippt.isEmpty() ? 1 : 0);
    }

    void tastenUndShift_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Tastendruck>>("tasten");
        using L = QList<Tastendruck>;
        QTest::newRow("us: lower and upper case on one key")
            << "us" << "aA" << L{{38, false, u'a'}, {38, true, u'A'}};
        QTest::newRow("us: * > ? need Shift, < too")
            << "us" << "*>?<" << L{{17, true, u'*'}, {60, true, u'>'}, {61, true, u'?'}, {59, true, u'<'}};
        QTest::newRow("us: no key for umlauts or sharp s")
            << "us" << "äß" << L{{0, false, u'ä'}, {0, false, u'ß'}};
        QTest::newRow("de: * > ? need Shift on their own keys, < does not")
            << "de" << "*>?<" << L{{35, true, u'*'}, {94, true, u'>'}, {20, true, u'?'}, {94, false, u'<'}};
        QTest::newRow("de: umlauts and sharp s have keys")
            << "de" << "äÄß" << L{{48, false, u'ä'}, {48, true, u'Ä'}, {20, false, u'ß'}};
        QTest::newRow("de: digits and full stop unshifted, blank kept")
            << "de" << "1. 8" << L{{10, false, u'1'}, {60, false, u'.'}, {65, false, u' '}, {17, false, u'8'}};
        QTest::newRow("empty text: no key")
            << "de" << "" << L{};
    }
    void tastenUndShift()
    {
        QFETCH(QString, layout);
        QFETCH(QString, text);
        QFETCH(QList<Tastendruck>, tasten);
        QCOMPARE(tastenPlanen(text, ::layout(layout)), tasten);
    }

    void ohneShiftVorMitShift()
    {
        // A key that gives the character alone wins over an earlier one that needs Shift.
        const QList<Tastenbelegung> belegung{{17, u'8', u'*'}, {63, u'*', u'*'}};
        QCOMPARE(tastenPlanen(QStringLiteral("*"), belegung), (QList<Tastendruck>{{63, false, u'*'}}));
    }

    void binden_data()
    {
        QTest::addColumn<bool>("an");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("belegt");
        QTest::addColumn<bool>("ergebnis");
        QTest::addColumn<int>("gebunden");
        QTest::newRow("off binds nothing") << false << "F2" << 0 << false << 0;
        QTest::newRow("F2") << true << "F2" << 0 << true << 2;
        QTest::newRow("F11") << true << "F11" << 0 << true << 11;
        QTest::newRow("F1 is not offered") << true << "F1" << 0 << false << 0;
        QTest::newRow("F12 is not offered") << true << "F12" << 0 << false << 0;
        QTest::newRow("lower case f2 is unknown") << true << "f2" << 0 << false << 0;
        QTest::newRow("empty key") << true << "" << 0 << false << 0;
        QTest::newRow("key held by another program") << true << "F4" << 4 << false << 0;
    }
    void binden()
    {
        QFETCH(bool, an);
        QFETCH(QString, key);
        QFETCH(int, belegt);
        QFETCH(bool, ergebnis);
        QFETCH(int, gebunden);
        HotkeyFixture f;
        f.dienst.belegt = {belegt};
        // Whatever was bound before goes first.
        QVERIFY(f.einstellen(true, QStringLiteral("F9")));
        QCOMPARE(f.einstellen(an, key), ergebnis);
        QCOMPARE(f.dienst.gebunden, gebunden);
        QCOMPARE(f.hotkey.gebunden(), ergebnis);
    }

    void ausschaltenUndVerlegenLassenAlteTasteStumm()
    {
        HotkeyFixture f;
        f.m.routerwanip = QStringLiteral("1.2.3.4");
        QVERIFY(f.einstellen(true, QStringLiteral("F2")));
        f.dienst.druecken(2);
        QCOMPARE(f.dienst.getippt.size(), 1);

        // The options' check box switched off.
        QVERIFY(!f.einstellen(false, QStringLiteral("F2")));
        f.dienst.druecken(2);
        QCOMPARE(f.dienst.getippt.size(), 1);

        // The key selector: first off, then on with the new key.
        QVERIFY(f.einstellen(true, QStringLiteral("F2")));
        QVERIFY(!f.einstellen(false, QStringLiteral("F2")));
        QVERIFY(f.einstellen(true, QStringLiteral("F5")));
        f.dienst.druecken(2);
        QCOMPARE(f.dienst.getippt.size(), 1);
        f.dienst.druecken(5);
        QCOMPARE(f.dienst.getippt.size(), 2);
    }

    void ohneDienstSchlaegtBindenFehl()
    {
        testing::MonitorFixture f;
        AddressHotkey hotkey(f.m, nullptr);
        f.m.cfg.hotkey_on_b = true;
        QVERIFY(!hotkey.Hotkey_initialisieren());
        hotkey.ipeinfuegen();
    }

    void ohneX11SchlaegtBindenFehl()
    {
        // The offscreen platform stands for a session without X11 (Wayland, no display).
        testing::MonitorFixture f;
        platform::X11Hotkey x11;
        AddressHotkey hotkey(f.m, &x11);
        f.m.cfg.hotkey_on_b = true;
        QVERIFY(!hotkey.Hotkey_initialisieren());
        QVERIFY(x11.tastenbelegung().isEmpty());
        hotkey.ipeinfuegen();
    }

    void endeLoestDieBindung()
    {
        testing::MonitorFixture f;
        testing::FakeHotkey dienst;
        {
            AddressHotkey hotkey(f.m, &dienst);
            f.m.cfg.hotkey_on_b = true;
            QVERIFY(hotkey.Hotkey_initialisieren());
        }
        QCOMPARE(dienst.gebunden, 0);
        QVERIFY(!dienst.gedrueckt);
    }
};

QTEST_MAIN(AddressHotkeyTest)
#include "address_hotkey_test.moc"
