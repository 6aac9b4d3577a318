#include "presentation/popup_menu_widget.h"

#include "presentation/display_texts.h"

namespace quovex::presentation {

PopupMenu1::PopupMenu1(QWidget *parent) : QMenu(parent)
{
    auto eintrag = [this](const char *name, bool haken) {
        QAction *a = addAction(QString());
        a->setObjectName(QLatin1String(name));
        a->setCheckable(haken);
        return a;
    };
    MOptionen = eintrag("MOptionen", false);
    QFont fett = MOptionen->font();
    fett.setBold(true);
    MOptionen->setFont(fett);
    setDefaultAction(MOptionen);
    N1 = addSeparator();
    Mfixieren = eintrag("Mfixieren", true);
    Mloggen = eintrag("Mloggen", true);
    Mpausieren = eintrag("Mpausieren", true);
    N2 = addSeparator();
    MExit = eintrag("MExit", false);
    N3 = addSeparator();
    N3->setVisible(false);
    Debugm = eintrag("Debugm", false);
    Debugm->setText(QStringLiteral("Debug"));
    Debugm->setVisible(false);
    texteSetzen(englischeTexte());
}

void PopupMenu1::texteSetzen(const AnzeigeTexte &texte)
{
    MOptionen->setText(texte.optionenText);
    Mfixieren->setText(texte.fixierenText);
    Mloggen->setText(texte.loggenText);
    Mpausieren->setText(texte.pausierenText);
    MExit->setText(texte.exitText);
}

void PopupMenu1::startphaseSperre(bool gesperrt)
{
    for (QAction *a : {MOptionen, Mloggen, Mfixieren, Mpausieren})
        a->setEnabled(!gesperrt);
}

} // namespace quovex::presentation
