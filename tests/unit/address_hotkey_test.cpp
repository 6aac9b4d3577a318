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
using platform::KeyMapping;
using platform::KeyStroke;

namespace {

/** The keys the rows use, as X11 numbers them on a US and a German keyboard. */
QList<KeyMapping> layout(const QString &name)
{
    // Each row is a keycode, the character the key gives alone and the character it gives with
    // Shift. The numbers matter, since keysAndShift compares them exactly.
    if (name == QLatin1String("us"))
        return {{10, u'1', u'!'}, {17, u'8', u'*'}, {38, u'a', u'A'}, {59, u',', u'<'},
                {60, u'.', u'>'}, {61, u'/', u'?'}, {65, u' ', u' '}};
    // Any name other than "us" ends here. The two tables differ where the tests need it: '*' is
    // Shift on key 17 in the US rows but Shift on key 35 here, and '<' and '>' share key 94
    // instead of sitting on the comma and full stop keys.
    return {{10, u'1', u'!'}, {17, u'8', u'('}, {20, u'ß', u'?'},
            {35, u'+', u'*'}, {38, u'a', u'A'}, {48, u'ä', u'Ä'},
            {60, u'.', u':'}, {65, u' ', u' '}, {94, u'<', u'>'}};
}

// Joins a monitor, the fake service and the hot key under test. The order of the members counts:
// hotkey holds a pointer to service, so service must be built before it and destroyed after it,
// because the hot key still releases its binding when it goes.
struct HotkeyFixture : testing::MonitorFixture {
    testing::FakeHotkey service;
    AddressHotkey hotkey{m, &service};

    HotkeyFixture() { service.bindings = layout(QStringLiteral("us")); }
    // Stores both settings before calling bind(), which takes the switch and the key name from
    // them. The result is that of bind(), so false covers "switched off" as well as "could not be
    // bound".
    bool configure(bool on, const QString &key)
    {
        m.settings().hotkeyEnabled = on;
        m.settings().hotkeyKey = key;
        return hotkey.bind();
    }
};

} // namespace

// Lets a list of key strokes be a column of a test table and be read back with QFETCH. It has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<KeyStroke>)

class AddressHotkeyTest : public QObject {
    Q_OBJECT
private slots:
    void typedText_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("publicAddress");
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty prefix and suffix type the address alone") << ""
                                                                        << "203.0.113.7"
                                                                        << ""
                                                                        << "203.0.113.7";
        QTest::newRow("prefix and suffix around the address") << "IP <"
                                                              << "203.0.113.7"
                                                              << "> ok?"
                                                              << "IP <203.0.113.7> ok?";
        // The colon is not among the characters that get typed, so "2001:db8::1" loses all three
        // and the groups run together as "2001db81".
        QTest::newRow("an IPv6 text loses its colons") << ""
                                                       << "2001:db8::1"
                                                       << ""
                                                       << "2001db81";
        // Run with the US table, which has no keys for the umlauts or the sharp s: a character
        // without a key must still reach the service.
        QTest::newRow("umlauts, sharp s, * + - kept") << "ÄÖÜ äöü ß"
                                                      << "1.2.3.4"
                                                      << "*+-"
                                                      << "ÄÖÜ äöü ß1.2.3.4*+-";
        // The filter works on prefix, address and suffix alike: "a\tb%c" gives "abc", "1.2\n"
        // gives "1.2", and of the last text only "z" is left. In "\x01z" the escape ends before
        // the z, which is no hexadecimal digit.
        QTest::newRow("control characters, percent, accents and tabs dropped in order")
            << "a\tb%c"
            << "1.2\n"
            << "é\x01z"
            << "abc1.2z";
    }
    void typedText()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, publicAddress);
        QFETCH(QString, post);
        QFETCH(QString, typed);
        HotkeyFixture f;
        f.m.settings().hotkeyPrefix = prefix;
        f.m.settings().hotkeySuffix = post;
        testing::StateBuilder::setPublicAddress(f.m, publicAddress);
        QVERIFY(f.configure(true, QStringLiteral("F2")));
        f.service.press(2);
        // One press must hand over the whole text as one entry, not one each for prefix, address
        // and suffix.
        QCOMPARE(f.service.typed.size(), 1);
        QCOMPARE(f.service.text(), typed);
    }

    void addressAtTheTimeOfThePress()
    {
        HotkeyFixture f;
        // The key is bound before an address is set, so the texts below can only be right if the
        // address is looked up at each press. text() joins what both presses typed, with nothing
        // between them.
        QVERIFY(f.configure(true, QStringLiteral("F7")));
        testing::StateBuilder::setPublicAddress(f.m, QStringLiteral("203.0.113.7"));
        f.service.press(7);
        testing::StateBuilder::setPublicAddress(f.m, QStringLiteral("198.51.100.23"));
        f.service.press(7);
        QCOMPARE(f.service.text(), QStringLiteral("203.0.113.7198.51.100.23"));
    }

    // Without a public address nothing lands in the user's document, not even
    // the prefix; a beep says the key was heard.
    void withoutAddressOnlyABeep_data()
    {
        QTest::addColumn<QString>("publicAddress");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("typed");
        QTest::newRow("address not yet known") << "0.0.0.0" << false << "";
        // Having an address is not enough: while offline the stored one may be out of date, so the
        // press is answered as if there were none.
        QTest::newRow("offline, last address still shown") << "203.0.113.7" << true << "";
        QTest::newRow("known address while online") << "203.0.113.7" << false << "IP <203.0.113.7>";
    }
    void withoutAddressOnlyABeep()
    {
        QFETCH(QString, publicAddress);
        QFETCH(bool, offline);
        QFETCH(QString, typed);
        HotkeyFixture f;
        int beeps = 0;
        QObject::connect(&f.m.notifier(), &core::MonitorNotifier::beepRequested,
                         [&beeps] { ++beeps; });
        f.m.settings().hotkeyPrefix = QStringLiteral("IP <");
        f.m.settings().hotkeySuffix = QStringLiteral(">");
        testing::StateBuilder::setPublicAddress(f.m, publicAddress);
        // Both states are set explicitly, so that no row depends on the state a new fixture starts
        // in.
        if (offline)
            f.offline();
        else
            f.online();
        QVERIFY(f.configure(true, QStringLiteral("F2")));
        f.service.press(2);
        QCOMPARE(f.service.text(), typed);
        // text() is empty both when nothing was typed and when an empty text was; looking at the
        // list itself tells the two apart.
        QCOMPARE(f.service.typed.isEmpty(), typed.isEmpty());
        // The beep replaces the typing: exactly one when nothing is typed, none when the address
        // is.
        QCOMPARE(beeps, typed.isEmpty() ? 1 : 0);
    }

    void keysAndShift_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<KeyStroke>>("keys");
        using L = QList<KeyStroke>;
        // A stroke is a keycode, whether Shift is held, and the character wanted. Both cases of a
        // letter share keycode 38 and differ in the Shift flag alone.
        QTest::newRow("us: lower and upper case on one key")
            << "us"
            << "aA" << L{{38, false, u'a'}, {38, true, u'A'}};
        QTest::newRow("us: * > ? need Shift, < too")
            << "us"
            << "*>?<" << L{{17, true, u'*'}, {60, true, u'>'}, {61, true, u'?'}, {59, true, u'<'}};
        // A character the layout lacks is not dropped: it stays in its place with keycode 0 and no
        // Shift, and keeps its character so that the service can still tell what was meant.
        QTest::newRow("us: no key for umlauts or sharp s")
            << "us"
            << "äß" << L{{0, false, u'ä'}, {0, false, u'ß'}};
        // Key 94 appears twice, with Shift for '>' and without for '<', so the flag must be worked
        // out per character and not per key.
        QTest::newRow("de: * > ? need Shift on their own keys, < does not")
            << "de"
            << "*>?<" << L{{35, true, u'*'}, {94, true, u'>'}, {20, true, u'?'}, {94, false, u'<'}};
        QTest::newRow("de: umlauts and sharp s have keys")
            << "de"
            << "äÄß" << L{{48, false, u'ä'}, {48, true, u'Ä'}, {20, false, u'ß'}};
        QTest::newRow("de: digits and full stop unshifted, blank kept")
            << "de"
            << "1. 8"
            << L{{10, false, u'1'}, {60, false, u'.'}, {65, false, u' '}, {17, false, u'8'}};
        QTest::newRow("empty text: no key") << "de"
                                            << "" << L{};
    }
    void keysAndShift()
    {
        QFETCH(QString, layout);
        QFETCH(QString, text);
        QFETCH(QList<KeyStroke>, keys);
        // The leading :: is needed because the QString fetched above has the same name as the
        // function and hides it.
        QCOMPARE(planKeyStrokes(text, ::layout(layout)), keys);
    }

    void unshiftedBeforeShifted()
    {
        // A key that gives the character alone wins over an earlier one that needs Shift.
        const QList<KeyMapping> bindings{{17, u'8', u'*'}, {63, u'*', u'*'}};
        // Taking the first key that has the character would give {17, true, '*'}. Key 63 has '*'
        // at both levels, and the level without Shift must be the one used.
        QCOMPARE(planKeyStrokes(QStringLiteral("*"), bindings),
                 (QList<KeyStroke>{{63, false, u'*'}}));
    }

    void bind_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("key");
        // The function key the fake service refuses, as if another program held it; 0 refuses none
        // of the keys used here.
        QTest::addColumn<int>("taken");
        QTest::addColumn<bool>("result");
        // The number of the function key the service holds afterwards, 0 for none.
        QTest::addColumn<int>("bound");
        QTest::newRow("off binds nothing") << false << "F2" << 0 << false << 0;
        QTest::newRow("F2") << true << "F2" << 0 << true << 2;
        QTest::newRow("F11") << true << "F11" << 0 << true << 11;
        // F2 and F11 above are accepted and F1 and F12 are not, so these rows fix both ends of the
        // range.
        QTest::newRow("F1 is not offered") << true << "F1" << 0 << false << 0;
        QTest::newRow("F12 is not offered") << true << "F12" << 0 << false << 0;
        QTest::newRow("lower case f2 is unknown") << true << "f2" << 0 << false << 0;
        QTest::newRow("empty key") << true << "" << 0 << false << 0;
        QTest::newRow("key held by another program") << true << "F4" << 4 << false << 0;
    }
    void bind()
    {
        QFETCH(bool, on);
        QFETCH(QString, key);
        QFETCH(int, taken);
        QFETCH(bool, result);
        QFETCH(int, bound);
        HotkeyFixture f;
        // Set before the first bind, which still succeeds because no row takes F9.
        f.service.taken = {taken};
        // Whatever was bound before goes first.
        QVERIFY(f.configure(true, QStringLiteral("F9")));
        QCOMPARE(f.configure(on, key), result);
        // For the failing rows this is 0 and not 9: the earlier F9 binding must be gone even when
        // the new key is refused or the switch is off.
        QCOMPARE(f.service.bound, bound);
        QCOMPARE(f.hotkey.isBound(), result);
    }

    void switchingOffAndMovingSilenceTheOldKey()
    {
        HotkeyFixture f;
        testing::StateBuilder::setPublicAddress(f.m, QStringLiteral("1.2.3.4"));
        QVERIFY(f.configure(true, QStringLiteral("F2")));
        f.service.press(2);
        QCOMPARE(f.service.typed.size(), 1);

        // The options' check box switched off.
        QVERIFY(!f.configure(false, QStringLiteral("F2")));
        f.service.press(2);
        QCOMPARE(f.service.typed.size(), 1);

        // The key selector: first off, then on with the new key.
        QVERIFY(f.configure(true, QStringLiteral("F2")));
        // bind() returns false when switched off, so the negation here means success, not an
        // error.
        QVERIFY(!f.configure(false, QStringLiteral("F2")));
        QVERIFY(f.configure(true, QStringLiteral("F5")));
        // F2 must stay silent after the move, and F5 must type exactly once; a binding left over
        // would raise the count too early.
        f.service.press(2);
        QCOMPARE(f.service.typed.size(), 1);
        f.service.press(5);
        QCOMPARE(f.service.typed.size(), 2);
    }

    void bindingFailsWithoutService()
    {
        testing::MonitorFixture f;
        AddressHotkey hotkey(f.m, nullptr);
        f.m.settings().hotkeyEnabled = true;
        QVERIFY(!hotkey.bind());
        // Calls the typing directly, past the failed binding. There is nothing to compare: the
        // call only has to return without touching the null service.
        hotkey.typeAddress();
    }

    void bindingFailsWithoutX11()
    {
        // The offscreen platform stands for a session without X11 (Wayland, no display).
        testing::MonitorFixture f;
        platform::X11Hotkey x11;
        AddressHotkey hotkey(f.m, &x11);
        f.m.settings().hotkeyEnabled = true;
        QVERIFY(!hotkey.bind());
        // With no X server to ask there is no keyboard table, and the list comes back empty.
        QVERIFY(x11.keyMappings().isEmpty());
        hotkey.typeAddress();
    }

    void shutdownReleasesTheBinding()
    {
        // Uses the plain MonitorFixture because HotkeyFixture would keep its hot key alive as long
        // as the service, and here the hot key has to die first.
        testing::MonitorFixture f;
        testing::FakeHotkey service;
        {
            AddressHotkey hotkey(f.m, &service);
            f.m.settings().hotkeyEnabled = true;
            // The key name is not set, so this relies on the default setting naming a key that can
            // be bound.
            QVERIFY(hotkey.bind());
        }
        QCOMPARE(service.bound, 0);
        // The service outlives the hot key, so nothing that leads back to the destroyed object may
        // stay in it.
        QVERIFY(!service.pressed);
    }
};

// bindingFailsWithoutX11 holds only when the test is run on the offscreen platform.
QTEST_MAIN(AddressHotkeyTest)
#include "address_hotkey_test.moc"
