#pragma once

#include "platform/hotkey.h"

#include <QSet>

namespace quovex::testing {

/** A hot-key service that records what is asked of it. Keys in `belegt` are
 *  held by another program; `druecken(n)` presses F`n` as the user would. */
class FakeHotkey : public platform::Hotkey {
public:
    QSet<int> belegt;
    int gebunden = 0; ///< the bound key, 0 for none
    QList<platform::Tastenbelegung> belegung;
    QList<QList<platform::Tastendruck>> getippt;

    bool binden(int fTaste) override
    {
        gebunden = 0;
        if (belegt.contains(fTaste))
            return false;
        gebunden = fTaste;
        return true;
    }
    void loesen() override { gebunden = 0; }
    QList<platform::Tastenbelegung> tastenbelegung() override { return belegung; }
    void tippen(const QList<platform::Tastendruck> &tasten) override { getippt << tasten; }

    /** The user presses F`n`: only a bound key reaches the program. */
    void druecken(int fTaste)
    {
        if (fTaste == gebunden && gedrueckt)
            gedrueckt();
    }
    /** The characters typed, in order, over all presses. */
    QString text() const
    {
        QString t;
        for (const auto &tasten : getippt)
            for (const auto &d : tasten)
                t += d.zeichen;
        return t;
    }
};

} // namespace quovex::testing
