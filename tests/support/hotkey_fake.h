#pragma once

#include "platform/hotkey.h"

#include <QSet>

namespace quovex::testing {

/** A hot-key service that records what is asked of it. Keys in `belegt` are
 *  held by another program; `druecken(n)` presses F`n` as the user would. */
class FakeHotkey : public platform::Hotkey {
public:
    QSet<int> taken;
    int bound = 0; ///< the bound key, 0 for none
    QList<platform::KeyMapping> bindings;
    QList<QList<platform::KeyStroke>> typed;

    bool bind(int functionKey) override
    {
        bound = 0;
        if (taken.contains(functionKey))
            return false;
        bound = functionKey;
        return true;
    }
    void release() override { bound = 0; }
    QList<platform::KeyMapping> keyMappings() override { return bindings; }
    void typeKeys(const QList<platform::KeyStroke> &keys) override { typed << keys; }

    /** The user presses F`n`: only a bound key reaches the program. */
    void press(int functionKey)
    {
        if (functionKey == bound && pressed)
            pressed();
    }
    /** The characters typed, in order, over all presses. */
    QString text() const
    {
        QString t;
        for (const auto &keys : typed)
            for (const auto &d : keys)
                t += d.character;
        return t;
    }
};

} // namespace quovex::testing
