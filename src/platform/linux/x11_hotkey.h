#pragma once

#include "platform/hotkey.h"

#include <QAbstractNativeEventFilter>
#include <memory>

namespace quovex::platform {

/** The hot key and the typing on an X11 display, over the connection Qt already
 *  has. The key is grabbed on the root window four times (alone, with NumLock,
 *  with CapsLock, with both); a grab another client holds makes binden() fail
 *  at once. Keys are sent with the XTEST extension. A character the active
 *  layout lacks is typed through a key code that has no symbols: it is given
 *  the character for the moment and emptied again `giveBackMs` after the last
 *  key sent, time for the receiving program to read the changed keymap.
 *  Without an X11 display (Wayland, no display) nothing can be bound. */
class X11Hotkey : public Hotkey, public QAbstractNativeEventFilter {
public:
    explicit X11Hotkey(int giveBackMs = 300);
    ~X11Hotkey() override;
    X11Hotkey(const X11Hotkey &) = delete;
    X11Hotkey &operator=(const X11Hotkey &) = delete;

    bool bind(int functionKey) override;
    void release() override;
    QList<KeyMapping> keyMappings() override;
    void typeKeys(const QList<KeyStroke> &keys) override;
    /** Releases the key and gives back any borrowed key code now; for a program
     *  about to end without running destructors. */
    void cleanUp();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace quovex::platform
