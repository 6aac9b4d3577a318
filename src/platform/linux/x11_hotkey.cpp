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
QChar zeichenVon(KeySym ks)
{
    if ((ks >= 0x20 && ks <= 0x7e) || (ks >= 0xa0 && ks <= 0xff))
        return QChar(char16_t(ks));
    if (ks >= 0x01000020 && ks <= 0x010000ff) // Unicode keysym of a Latin-1 character
        return QChar(char16_t(ks - 0x01000000));
    return {};
}

/** The active group's keys, read fresh from the server: Xlib's own keymap cache
 *  is never refreshed on Qt's connection, whose events Qt reads. */
struct Tastatur {
    QList<Tastenbelegung> belegung;
    KeyCode shift = 0;
    std::vector<KeyCode> frei; ///< key codes without any symbol
};

Tastatur tastaturLesen(Display *dpy)
{
    Tastatur t;
    XkbStateRec state{};
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) != Success)
        state.group = 0;
    XkbDescPtr xkb = XkbGetMap(dpy, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb)
        return t;
    for (int kc = xkb->min_key_code; kc <= xkb->max_key_code; ++kc) {
        const int gruppen = XkbKeyNumGroups(xkb, kc);
        if (gruppen == 0 || XkbKeyNumSyms(xkb, kc) == 0) {
            t.frei.push_back(KeyCode(kc));
            continue;
        }
        // A group beyond the key's own wraps round, as the server does by default.
        const int g = state.group % gruppen;
        const int breite = XkbKeyGroupWidth(xkb, kc, g);
        const KeySym ebene1 = XkbKeySymEntry(xkb, kc, 0, g);
        const KeySym ebene2 = breite > 1 ? XkbKeySymEntry(xkb, kc, 1, g) : ebene1;
        if (ebene1 == XK_Shift_L && t.shift == 0)
            t.shift = KeyCode(kc);
        const QChar ohne = zeichenVon(ebene1), mit = zeichenVon(ebene2);
        if (!ohne.isNull() || !mit.isNull())
            t.belegung.append({kc, ohne, mit});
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
    int rueckgabeMs = 300;
    QHash<QChar, KeyCode> geliehen; ///< borrowed key codes, by the character they give
    QTimer rueckgabe;
    QObject kontext; ///< owner of queued calls, which die with it

    /** NumLock's modifier bit, from the current modifier mapping. */
    uint16_t numLockMaske() const
    {
        uint16_t maske = 0;
        const KeyCode numlock = XKeysymToKeycode(dpy, XK_Num_Lock);
        if (XModifierKeymap *map = XGetModifierMapping(dpy)) {
            for (int mod = 0; mod < 8 && numlock; ++mod)
                for (int i = 0; i < map->max_keypermod; ++i)
                    if (map->modifiermap[mod * map->max_keypermod + i] == numlock)
                        maske = uint16_t(1u << mod);
            XFreeModifiermap(map);
        }
        return maske;
    }

    std::vector<uint16_t> varianten() const
    {
        const uint16_t num = numLockMaske();
        std::vector<uint16_t> v{0, XCB_MOD_MASK_LOCK};
        if (num) {
            v.push_back(num);
            v.push_back(uint16_t(num | XCB_MOD_MASK_LOCK));
        }
        return v;
    }

    void ungrab(xcb_keycode_t kc)
    {
        for (uint16_t mods : varianten())
            xcb_ungrab_key(conn, kc, root, mods);
        xcb_flush(conn);
    }

    void zurueckgeben()
    {
        rueckgabe.stop();
        if (geliehen.isEmpty())
            return;
        for (KeyCode kc : std::as_const(geliehen)) {
            KeySym leer = NoSymbol;
            XChangeKeyboardMapping(dpy, kc, 1, &leer, 1);
        }
        geliehen.clear();
        XSync(dpy, False);
    }

    /** A key code that gives `ch` now: one borrowed before, or a free one mapped
     *  to it. 0 when no key code is free. */
    KeyCode leihen(QChar ch, std::vector<KeyCode> &frei)
    {
        if (const auto it = geliehen.constFind(ch); it != geliehen.constEnd())
            return *it;
        while (!frei.empty()) {
            const KeyCode kc = frei.front();
            frei.erase(frei.begin());
            bool vergeben = false;
            for (KeyCode g : std::as_const(geliehen))
                vergeben = vergeben || g == kc;
            if (vergeben)
                continue;
            KeySym syms[2] = {KeySym(ch.unicode()), KeySym(ch.unicode())};
            XChangeKeyboardMapping(dpy, kc, 2, syms, 1);
            geliehen.insert(ch, kc);
            return kc;
        }
        return 0;
    }
};

X11Hotkey::X11Hotkey(int rueckgabeMs) : d(std::make_unique<Impl>())
{
    d->rueckgabeMs = rueckgabeMs;
    d->rueckgabe.setSingleShot(true);
    QObject::connect(&d->rueckgabe, &QTimer::timeout, &d->kontext, [this] { d->zurueckgeben(); });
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
    aufraeumen();
}

void X11Hotkey::aufraeumen()
{
    if (!d->dpy)
        return;
    loesen();
    d->zurueckgeben();
}

bool X11Hotkey::binden(int fTaste)
{
    loesen();
    if (!d->dpy || fTaste < 2 || fTaste > 11)
        return false;
    const xcb_keycode_t kc = XKeysymToKeycode(d->dpy, KeySym(XK_F1 + (fTaste - 1)));
    if (kc == 0)
        return false;
    // Checked requests: the answer (BadAccess when another client holds the
    // key) comes back here, before anything else is done.
    std::vector<xcb_void_cookie_t> cookies;
    for (uint16_t mods : d->varianten())
        cookies.push_back(xcb_grab_key_checked(d->conn, 0, d->root, mods, kc,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool ok = true;
    for (const xcb_void_cookie_t &c : cookies) {
        if (xcb_generic_error_t *fehler = xcb_request_check(d->conn, c)) {
            ok = false;
            free(fehler);
        }
    }
    if (!ok) {
        // Only this client's own grabs go; the other program keeps its key.
        d->ungrab(kc);
        debug_ausgabe(QStringLiteral("Hotkey: F%1 is held by another program").arg(fTaste),
                      diagnostics::Kanal::alle_Proceduraufrufe);
        return false;
    }
    d->keycode = kc;
    return true;
}

void X11Hotkey::loesen()
{
    if (!d->dpy || d->keycode == 0)
        return;
    d->ungrab(d->keycode);
    d->keycode = 0;
}

QList<Tastenbelegung> X11Hotkey::tastenbelegung()
{
    if (!d->dpy)
        return {};
    return tastaturLesen(d->dpy).belegung;
}

void X11Hotkey::tippen(const QList<Tastendruck> &tasten)
{
    if (!d->dpy || tasten.isEmpty())
        return;
    Tastatur t = tastaturLesen(d->dpy);
    const KeyCode shift = t.shift ? t.shift : XKeysymToKeycode(d->dpy, XK_Shift_L);
    for (const Tastendruck &druck : tasten) {
        KeyCode kc = KeyCode(druck.keycode);
        bool mitShift = druck.shift;
        if (kc == 0) {
            kc = d->leihen(druck.zeichen, t.frei);
            mitShift = false;
        }
        if (kc == 0)
            continue; // no key code left to borrow: the character is skipped
        if (mitShift)
            XTestFakeKeyEvent(d->dpy, shift, True, CurrentTime);
        XTestFakeKeyEvent(d->dpy, kc, True, CurrentTime);
        XTestFakeKeyEvent(d->dpy, kc, False, CurrentTime);
        if (mitShift)
            XTestFakeKeyEvent(d->dpy, shift, False, CurrentTime);
    }
    XSync(d->dpy, False);
    if (!d->geliehen.isEmpty())
        d->rueckgabe.start(d->rueckgabeMs);
}

bool X11Hotkey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (d->keycode == 0 || eventType != "xcb_generic_event_t")
        return false;
    const auto *ev = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t typ = ev->response_type & 0x7f;
    if (typ != XCB_KEY_PRESS && typ != XCB_KEY_RELEASE)
        return false;
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    if (key->detail != d->keycode || key->event != d->root)
        return false;
    // While the key is down the grab would take the typed keys back; its release
    // ends the grab. Typing runs after this event, outside Qt's event dispatch.
    if (typ == XCB_KEY_RELEASE) {
        QTimer::singleShot(0, &d->kontext, [this] {
            if (gedrueckt)
                gedrueckt();
        });
    }
    return true;
}

} // namespace quovex::platform
