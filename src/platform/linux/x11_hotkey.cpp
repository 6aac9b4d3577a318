#include "platform/linux/x11_hotkey.h"

#include "diagnostics/trace.h"

#include <QGuiApplication>
#include <QHash>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace quovex::platform {

namespace {

/** The Latin-1 character of a keysym, or a null QChar. */
QChar characterOf(KeySym ks)
{
    if ((ks >= 0x20 && ks <= 0x7e) || (ks >= 0xa0 && ks <= 0xff))
        return QChar(char16_t(ks));
    if (ks >= 0x01000020 && ks <= 0x010000ff) // Unicode keysym of a Latin-1 character
        return QChar(char16_t(ks - 0x01000000));
    return {};
}

/** The active group's keys, read fresh from the server: Xlib's own keymap cache
 *  is never refreshed on Qt's connection, whose events Qt reads. */
struct Keyboard {
    QList<KeyMapping> mappings;
    KeyCode shift = 0;
    std::vector<KeyCode> freeKeyCodes; ///< key codes without any symbol
};

Keyboard readKeyboard(Display *dpy)
{
    Keyboard t;
    XkbStateRec state{};
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) != Success)
        state.group = 0;
    XkbDescPtr xkb = XkbGetMap(dpy, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb)
        return t;
    for (int kc = xkb->min_key_code; kc <= xkb->max_key_code; ++kc) {
        const int groupCount = XkbKeyNumGroups(xkb, kc);
        if (groupCount == 0 || XkbKeyNumSyms(xkb, kc) == 0) {
            t.freeKeyCodes.push_back(KeyCode(kc));
            continue;
        }
        // A group beyond the key's own wraps round, as the server does by default.
        const int g = state.group % groupCount;
        const int width = XkbKeyGroupWidth(xkb, kc, g);
        const KeySym level1 = XkbKeySymEntry(xkb, kc, 0, g);
        const KeySym level2 = width > 1 ? XkbKeySymEntry(xkb, kc, 1, g) : level1;
        if (level1 == XK_Shift_L && t.shift == 0)
            t.shift = KeyCode(kc);
        const QChar plain = characterOf(level1), shifted = characterOf(level2);
        if (!plain.isNull() || !shifted.isNull())
            t.mappings.append({kc, plain, shifted});
    }
    XkbFreeKeyboard(xkb, 0, True);
    return t;
}

} // namespace

struct X11Hotkey::Impl {
    Display *dpy = nullptr;
    xcb_connection_t *conn = nullptr;
    xcb_window_t root = 0;
    xcb_keycode_t keycode = 0; ///< the bound key, 0 for none
    int giveBackMs = 300;
    QHash<QChar, KeyCode> borrowed; ///< borrowed key codes, by the character they give
    QTimer giveBackTimer;
    QObject context; ///< owner of queued calls, which die with it

    /** NumLock's modifier bit, from the current modifier mapping. */
    uint16_t numLockMask() const
    {
        uint16_t mask = 0;
        const KeyCode numlock = XKeysymToKeycode(dpy, XK_Num_Lock);
        if (XModifierKeymap *map = XGetModifierMapping(dpy)) {
            for (int mod = 0; mod < 8 && numlock; ++mod)
                for (int i = 0; i < map->max_keypermod; ++i)
                    if (map->modifiermap[mod * map->max_keypermod + i] == numlock)
                        mask = uint16_t(1u << mod);
            XFreeModifiermap(map);
        }
        return mask;
    }

    std::vector<uint16_t> modifierVariants() const
    {
        const uint16_t num = numLockMask();
        std::vector<uint16_t> v{0, XCB_MOD_MASK_LOCK};
        if (num) {
            v.push_back(num);
            v.push_back(uint16_t(num | XCB_MOD_MASK_LOCK));
        }
        return v;
    }

    void ungrab(xcb_keycode_t kc)
    {
        for (uint16_t mods : modifierVariants())
            xcb_ungrab_key(conn, kc, root, mods);
        xcb_flush(conn);
    }

    void giveBack()
    {
        giveBackTimer.stop();
        if (borrowed.isEmpty())
            return;
        for (KeyCode kc : std::as_const(borrowed)) {
            KeySym noSymbol = NoSymbol;
            XChangeKeyboardMapping(dpy, kc, 1, &noSymbol, 1);
        }
        borrowed.clear();
        XSync(dpy, False);
    }

    /** A key code that gives `ch` now: one borrowed before, or a free one mapped
     *  to it. 0 when no key code is free. */
    KeyCode borrow(QChar ch, std::vector<KeyCode> &freeKeyCodes)
    {
        if (const auto it = borrowed.constFind(ch); it != borrowed.constEnd())
            return *it;
        while (!freeKeyCodes.empty()) {
            const KeyCode kc = freeKeyCodes.front();
            freeKeyCodes.erase(freeKeyCodes.begin());
            bool taken = false;
            for (KeyCode g : std::as_const(borrowed))
                taken = taken || g == kc;
            if (taken)
                continue;
            KeySym syms[2] = {KeySym(ch.unicode()), KeySym(ch.unicode())};
            XChangeKeyboardMapping(dpy, kc, 2, syms, 1);
            borrowed.insert(ch, kc);
            return kc;
        }
        return 0;
    }
};

X11Hotkey::X11Hotkey(int giveBackMs) : d(std::make_unique<Impl>())
{
    d->giveBackMs = giveBackMs;
    d->giveBackTimer.setSingleShot(true);
    QObject::connect(&d->giveBackTimer, &QTimer::timeout, &d->context, [this] { d->giveBack(); });
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display() || !x11->connection())
        return;
    d->dpy = x11->display();
    d->conn = x11->connection();
    d->root = xcb_window_t(DefaultRootWindow(d->dpy));
    qGuiApp->installNativeEventFilter(this);
}

X11Hotkey::~X11Hotkey()
{
    if (d->dpy && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    cleanUp();
}

void X11Hotkey::cleanUp()
{
    if (!d->dpy)
        return;
    release();
    d->giveBack();
}

bool X11Hotkey::bind(int functionKey)
{
    release();
    if (!d->dpy || functionKey < 2 || functionKey > 11)
        return false;
    const xcb_keycode_t kc = XKeysymToKeycode(d->dpy, KeySym(XK_F1 + (functionKey - 1)));
    if (kc == 0)
        return false;
    // Checked requests: the answer (BadAccess when another client holds the
    // key) comes back here, before anything else is done.
    std::vector<xcb_void_cookie_t> cookies;
    for (uint16_t mods : d->modifierVariants())
        cookies.push_back(xcb_grab_key_checked(d->conn, 0, d->root, mods, kc, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    bool ok = true;
    for (const xcb_void_cookie_t &c : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(d->conn, c)) {
            ok = false;
            free(error);
        }
    }
    if (!ok) {
        // Only this client's own grabs go; the other program keeps its key.
        d->ungrab(kc);
        trace(QStringLiteral("Hotkey: F%1 is held by another program").arg(functionKey),
              diagnostics::Channel::AllCalls);
        return false;
    }
    d->keycode = kc;
    return true;
}

void X11Hotkey::release()
{
    if (!d->dpy || d->keycode == 0)
        return;
    d->ungrab(d->keycode);
    d->keycode = 0;
}

QList<KeyMapping> X11Hotkey::keyMappings()
{
    if (!d->dpy)
        return {};
    return readKeyboard(d->dpy).mappings;
}

void X11Hotkey::typeKeys(const QList<KeyStroke> &keys)
{
    if (!d->dpy || keys.isEmpty())
        return;
    Keyboard t = readKeyboard(d->dpy);
    const KeyCode shift = t.shift ? t.shift : XKeysymToKeycode(d->dpy, XK_Shift_L);
    for (const KeyStroke &press : keys) {
        KeyCode kc = KeyCode(press.keycode);
        bool withShift = press.shift;
        if (kc == 0) {
            kc = d->borrow(press.character, t.freeKeyCodes);
            withShift = false;
        }
        if (kc == 0)
            continue; // no key code left to borrow: the character is skipped
        if (withShift)
            XTestFakeKeyEvent(d->dpy, shift, True, CurrentTime);
        XTestFakeKeyEvent(d->dpy, kc, True, CurrentTime);
        XTestFakeKeyEvent(d->dpy, kc, False, CurrentTime);
        if (withShift)
            XTestFakeKeyEvent(d->dpy, shift, False, CurrentTime);
    }
    XSync(d->dpy, False);
    if (!d->borrowed.isEmpty())
        d->giveBackTimer.start(d->giveBackMs);
}

bool X11Hotkey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (d->keycode == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto *ev = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = ev->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    if (key->detail != d->keycode || key->event != d->root)
        return false;
    // While the key is down the grab would take the typed keys back; its release
    // ends the grab. Typing runs after this event, outside Qt's event dispatch.
    if (type == XCB_KEY_RELEASE) {
        QTimer::singleShot(0, &d->context, [this] {
            if (pressed)
                pressed();
        });
    }
    return true;
}

} // namespace quovex::platform
