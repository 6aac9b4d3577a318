#pragma once

#include "platform/hotkey.h"

#include <QList>
#include <QString>

namespace quovex::core {
class Monitor;
}

namespace quovex::presentation {

/** Keeps only the characters the hot key types, in their order. */
QString typeableOnly(const QString &text);

/** "F2".."F11" → 2..11 (exact spelling); 0 for any other text. */
int functionKeyNumber(const QString &key);

/** The key presses that type `text` on the layout `belegung`: per character the
 *  first key that gives it alone, else the first that gives it with Shift,
 *  else keycode 0 (the layout has no key for it). */
QList<platform::KeyStroke> planKeyStrokes(const QString &text,
                                          const QList<platform::KeyMapping> &keyLayout);

/** The address hot key: binds "Hotkey-key" while "Hotkey-on" holds and types
 *  "Hotkey-prae" + the public address + "Hotkey-post" when it is pressed.
 *  Interface thread only. */
class AddressHotkey {
public:
    /** `dienst` may be null (no hot-key service): nothing can be bound then. */
    AddressHotkey(core::Monitor &monitor, platform::Hotkey *service);
    ~AddressHotkey();
    AddressHotkey(const AddressHotkey &) = delete;
    AddressHotkey &operator=(const AddressHotkey &) = delete;

    /** Releases the key bound before, then binds "Hotkey-key" when "Hotkey-on"
     *  is set. True only when a key is bound now; false when the hot key is
     *  off, the key is none of "F2".."F11" or the binding failed. */
    bool bind();
    /** Types prefix + `routerwanip` as it is now + suffix, typeable characters
     *  only. While no public address is known or the line is down it types
     *  nothing and beeps. */
    void typeAddress();
    /** True while a key is bound. */
    bool isBound() const { return bound_; }

private:
    core::Monitor &m_;
    platform::Hotkey *service_;
    bool bound_ = false;
};

} // namespace quovex::presentation
