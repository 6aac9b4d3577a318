// The X11 hot key on a virtual display the test starts itself (Xvfb, no TCP,
// nothing on any network): a bound key reaches the program with and without the
// lock keys, a rebinding or release leaves the old key to others, and a key
// another client holds cannot be bound. The test presses keys and grabs them as
// a second X client through its own connection.

#include "platform/linux/x11_hotkey.h"

#include <QApplication>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using quovex::platform::X11Hotkey;

namespace {

Display *fremd = nullptr; ///< the other client
int fehlerCode = 0;

int fehlerMerken(Display *, XErrorEvent *e)
{
    fehlerCode = e->error_code;
    return 0;
}

KeyCode fTaste(int n) { return XKeysymToKeycode(fremd, KeySym(XK_F1 + n - 1)); }

/** The other client presses and releases F`n`. */
void druecken(int n)
{
    XTestFakeKeyEvent(fremd, fTaste(n), True, CurrentTime);
    XTestFakeKeyEvent(fremd, fTaste(n), False, CurrentTime);
    XSync(fremd, False);
}

/** Whether the other client can grab F`n` with `mods`; the grab is kept. */
bool fremdGreift(int n, unsigned mods = 0)
{
    fehlerCode = 0;
    XErrorHandler alt = XSetErrorHandler(fehlerMerken);
    XGrabKey(fremd, fTaste(n), mods, DefaultRootWindow(fremd), False, GrabModeAsync, GrabModeAsync);
    XSync(fremd, False);
    XSetErrorHandler(alt);
    return fehlerCode == 0;
}

void fremdLoest(int n)
{
    XUngrabKey(fremd, fTaste(n), AnyModifier, DefaultRootWindow(fremd));
    XSync(fremd, False);
}

unsigned numLockMaske() { return XkbKeysymToModifiers(fremd, XK_Num_Lock); }

void sperren(unsigned maske, bool an)
{
    XkbLockModifiers(fremd, XkbUseCoreKbd, maske, an ? maske : 0);
    XSync(fremd, False);
}

} // namespace

class X11HotkeyITest : public QObject {
    Q_OBJECT
private slots:
    void init() { sperren(numLockMaske() | LockMask, false); }

    void gebundeneTasteMitUndOhneSperren_data()
    {
        QTest::addColumn<bool>("numLock");
        QTest::addColumn<bool>("capsLock");
        QTest::newRow("no lock") << false << false;
        QTest::newRow("NumLock on") << true << false;
        QTest::newRow("CapsLock on") << false << true;
        QTest::newRow("both on") << true << true;
    }
    void gebundeneTasteMitUndOhneSperren()
    {
        QFETCH(bool, numLock);
        QFETCH(bool, capsLock);
        X11Hotkey hotkey;
        int gedrueckt = 0;
        hotkey.gedrueckt = [&] { ++gedrueckt; };
        QVERIFY(hotkey.binden(3));
        sperren(numLockMaske(), numLock);
        sperren(LockMask, capsLock);
        druecken(3);
        QTRY_COMPARE_WITH_TIMEOUT(gedrueckt, 1, 10000);
    }

    void verlegenUndLoesenGebenAlteTasteFrei()
    {
        X11Hotkey hotkey;
        QList<int> gedrueckt;
        QVERIFY(hotkey.binden(3));
        QVERIFY(!fremdGreift(3));
        // The key selector moves the binding: F3 goes back to everyone.
        QVERIFY(hotkey.binden(4));
        hotkey.gedrueckt = [&] { gedrueckt << 4; };
        druecken(3);
        druecken(4);
        QTRY_COMPARE_WITH_TIMEOUT(gedrueckt, QList<int>{4}, 10000);
        QVERIFY(fremdGreift(3));
        fremdLoest(3);
        // Switched off: F4 is inert and free.
        hotkey.loesen();
        druecken(4);
        QTest::qWait(300);
        QCOMPARE(gedrueckt, QList<int>{4});
        QVERIFY(fremdGreift(4));
        fremdLoest(4);
    }

    void tasteEinesAnderenBleibtDessen()
    {
        QVERIFY(fremdGreift(5));
        X11Hotkey hotkey;
        int gedrueckt = 0;
        hotkey.gedrueckt = [&] { ++gedrueckt; };
        QVERIFY(!hotkey.binden(5));
        // None of the lock variants was kept after the failure.
        QVERIFY(fremdGreift(5, numLockMaske()));
        QVERIFY(fremdGreift(5, LockMask));
        druecken(5);
        QTest::qWait(300);
        QCOMPARE(gedrueckt, 0);
        fremdLoest(5);
        QVERIFY(hotkey.binden(5));
    }
};

int main(int argc, char **argv)
{
    // A display of the test's own: Xvfb writes its number to the pipe.
    int fds[2];
    if (pipe(fds) != 0)
        return 1;
    const std::string fd = std::to_string(fds[1]);
    const char *args[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                          "640x480x24", nullptr};
    pid_t xvfb = 0;
    if (posix_spawnp(&xvfb, "Xvfb", nullptr, nullptr, const_cast<char **>(args), environ) != 0) {
        std::printf("SKIP: Xvfb is not installed\n");
        return 77;
    }
    close(fds[1]);
    char nummer[16] = {};
    const ssize_t n = read(fds[0], nummer, sizeof nummer - 1);
    close(fds[0]);
    int rc = 1;
    if (n > 0) {
        setenv("DISPLAY", (":" + std::string(nummer, strcspn(nummer, "\n"))).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        fremd = XOpenDisplay(nullptr);
        if (fremd) {
            QApplication app(argc, argv);
            X11HotkeyITest tc;
            rc = QTest::qExec(&tc, argc, argv);
            XCloseDisplay(fremd);
        }
    }
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return rc;
}

#include "x11_hotkey_itest.moc"
