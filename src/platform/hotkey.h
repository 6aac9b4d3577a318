#pragma once

#include <QChar>
#include <QList>
#include <functional>

namespace quovex::platform {

/** One key of the active keyboard layout as the typing sees it: the character
 *  it gives alone and with Shift (a null QChar where it gives none that
 *  Latin-1 can hold). */
struct KeyMapping {
    int keycode = 0;
    QChar plain;
    QChar shifted;
};

/** One character to type. keycode 0: the layout has no key for `zeichen`; the
 *  service then types it through a key it borrows for the moment. */
struct KeyStroke {
    int keycode = 0;
    bool shift = false;
    QChar character;
    bool operator==(const KeyStroke &) const = default;
};

/** A function key bound system-wide, and synthetic typing into whatever window
 *  has the keyboard focus. Interface thread only. */
class Hotkey {
public:
    virtual ~Hotkey() = default;

    /** Binds F`n` (n = 2..11) with no modifier keys, whatever the state of
     *  NumLock and CapsLock, releasing any earlier binding first. False, with
     *  nothing bound, when another program holds the key or there is no
     *  display that offers global keys. */
    virtual bool bind(int functionKey) = 0;
    /** Releases the binding; harmless when nothing is bound. */
    virtual void release() = 0;

    /** The keys of the active layout, read now. Empty without a display. */
    virtual QList<KeyMapping> keyMappings() = 0;
    /** Sends the key presses in order, each with Shift held around it when
     *  asked; nothing else (no delay, no Enter, no focus change). A borrowed
     *  key is given back shortly after, so the user's keymap ends as it was. */
    virtual void typeKeys(const QList<KeyStroke> &keys) = 0;

    /** Called once for each press of the bound key, after the key has been let
     *  go, so that typed keys reach the focused window and not the binding. */
    std::function<void()> pressed;
};

} // namespace quovex::platform
