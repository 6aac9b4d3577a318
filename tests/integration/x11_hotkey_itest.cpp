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

Display *otherClient = nullptr; ///< the other client
int errorCode = 0;

int rememberError(Display *, XErrorEvent *e)
{
    errorCode = e->error_code;
    return 0;
}

KeyCode functionKey(int n)
{
    return XKeysymToKeycode(otherClient, KeySym(XK_F1 + n - 1));
}

/** The other client presses and releases F`n`. */
void press(int n)
{
    XTestFakeKeyEvent(otherClient, functionKey(n), True, CurrentTime);
    XTestFakeKeyEvent(otherClient, functionKey(n), False, CurrentTime);
    XSync(otherClient, False);
}

/** Whether the other client can grab F`n` with `mods`; the grab is kept. */
bool otherClientGrabs(int n, unsigned mods = 0)
{
    errorCode = 0;
    XErrorHandler previous = XSetErrorHandler(rememberError);
    XGrabKey(otherClient, functionKey(n), mods, DefaultRootWindow(otherClient), False,
             GrabModeAsync, GrabModeAsync);
    XSync(otherClient, False);
    XSetErrorHandler(previous);
    return errorCode == 0;
}

void otherClientReleases(int n)
{
    XUngrabKey(otherClient, functionKey(n), AnyModifier, DefaultRootWindow(otherClient));
    XSync(otherClient, False);
}

unsigned numLockMask()
{
    return XkbKeysymToModifiers(otherClient, XK_Num_Lock);
}

void setLock(unsigned mask, bool on)
{
    XkbLockModifiers(otherClient, XkbUseCoreKbd, mask, on ? mask : 0);
    XSync(otherClient, False);
}

} // namespace

class X11HotkeyITest : public QObject {
    Q_OBJECT
private slots:
    void init() { setLock(numLockMask() | LockMask, false); }

    void boundKeyWithAndWithoutLocks_data()
    {
        QTest::addColumn<bool>("numLock");
        QTest::addColumn<bool>("capsLock");
        QTest::newRow("no lock") << false << false;
        QTest::newRow("NumLock on") << true << false;
        QTest::newRow("CapsLock on") << false << true;
        QTest::newRow("both on") << true << true;
    }
    void boundKeyWithAndWithoutLocks()
    {
        QFETCH(bool, numLock);
        QFETCH(bool, capsLock);
        X11Hotkey hotkey;
        int pressed = 0;
        hotkey.pressed = [&] { ++pressed; };
        QVERIFY(hotkey.bind(3));
        setLock(numLockMask(), numLock);
        setLock(LockMask, capsLock);
        press(3);
        QTRY_COMPARE_WITH_TIMEOUT(pressed, 1, 10000);
    }

    void movingAndReleasingFreeTheOldKey()
    {
        X11Hotkey hotkey;
        QList<int> pressed;
        QVERIFY(hotkey.bind(3));
        QVERIFY(!otherClientGrabs(3));
        // The key selector moves the binding: F3 goes back to everyone.
        QVERIFY(hotkey.bind(4));
        hotkey.pressed = [&] { pressed << 4; };
        press(3);
        press(4);
        QTRY_COMPARE_WITH_TIMEOUT(pressed, QList<int>{4}, 10000);
        QVERIFY(otherClientGrabs(3));
        otherClientReleases(3);
        // Switched off: F4 is inert and free.
        hotkey.release();
        press(4);
        QTest::qWait(300);
        QCOMPARE(pressed, QList<int>{4});
        QVERIFY(otherClientGrabs(4));
        otherClientReleases(4);
    }

    void keyOfAnotherClientStaysTheirs()
    {
        QVERIFY(otherClientGrabs(5));
        X11Hotkey hotkey;
        int pressed = 0;
        hotkey.pressed = [&] { ++pressed; };
        QVERIFY(!hotkey.bind(5));
        // None of the lock variants was kept after the failure.
        QVERIFY(otherClientGrabs(5, numLockMask()));
        QVERIFY(otherClientGrabs(5, LockMask));
        press(5);
        QTest::qWait(300);
        QCOMPARE(pressed, 0);
        otherClientReleases(5);
        QVERIFY(hotkey.bind(5));
    }
};

int main(int argc, char **argv)
{
    // A display of the test's own: Xvfb writes its number to the pipe.
    int fds[2];
    if (pipe(fds) != 0)
        return 1;
    const std::string fd = std::to_string(fds[1]);
    const char *args[] = {"Xvfb",    "-displayfd", fd.c_str(),   "-nolisten", "tcp",
                          "-screen", "0",          "640x480x24", nullptr};
    pid_t xvfb = 0;
    if (posix_spawnp(&xvfb, "Xvfb", nullptr, nullptr, const_cast<char **>(args), environ) != 0) {
        std::printf("SKIP: Xvfb is not installed\n");
        return 77;
    }
    close(fds[1]);
    char number[16] = {};
    const ssize_t n = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    int rc = 1;
    if (n > 0) {
        setenv("DISPLAY", (":" + std::string(number, strcspn(number, "\n"))).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        otherClient = XOpenDisplay(nullptr);
        if (otherClient) {
            QApplication app(argc, argv);
            X11HotkeyITest tc;
            rc = QTest::qExec(&tc, argc, argv);
            XCloseDisplay(otherClient);
        }
    }
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return rc;
}

#include "x11_hotkey_itest.moc"
