#pragma once

#include <QMenu>

namespace quovex::presentation {

struct AnzeigeTexte;

/** The main window's context menu: options (default, bold), immovable, write
 *  protocol and take a break (check items), exit, and the hidden "Debug". It
 *  only shows the items; the main window handles them. */
class PopupMenu1 : public QMenu {
    Q_OBJECT
public:
    explicit PopupMenu1(QWidget *parent = nullptr);

    /** Captions from the current language. */
    void texteSetzen(const AnzeigeTexte &texte);
    /** The items the start phase locks: options, write protocol, immovable, take a break. */
    void startphaseSperre(bool gesperrt);

    QAction *MOptionen, *N1, *Mfixieren, *Mloggen, *Mpausieren, *N2, *MExit, *N3, *Debugm;
};

} // namespace quovex::presentation
