#include "presentation/display_texts.h"

#include "presentation/language.h"

namespace quovex::presentation {

AnzeigeTexte anzeigeTexte(const Language &l)
{
    AnzeigeTexte t;
    t.onlinetext_auswahl = l.onlinetext_auswahl;
    t.offlinetext_auswahl = l.offlinetext_auswahl;
    using settings::kLabelNamen;
    for (size_t i = 0; i < t.hints.size(); ++i)
        t.hints[i] = l.text(QLatin1String(kLabelNamen[i].steuerelement) + QStringLiteral(".hint"));
    for (size_t i = 0; i < t.wertWorte.size(); ++i)
        t.wertWorte[i] =
            l.text(QLatin1String(kLabelNamen[settings::Lanzcur + i].steuerelement) + QStringLiteral(".text"));
    t.exitText = l.text(QStringLiteral("MExit.text"));
    t.optionenText = l.text(QStringLiteral("MOptionen.text"));
    t.fixierenText = l.text(QStringLiteral("Mfixieren.text"));
    t.loggenText = l.text(QStringLiteral("Mloggen.text"));
    t.pausierenText = l.text(QStringLiteral("Mpausieren.text"));
    t.logDialogTitel = l.text(QStringLiteral("logdatei.dialogtitel"));
    t.logWeiterText = l.text(QStringLiteral("logdatei.weiter"));
    t.b4Text = l.text(QStringLiteral("B4.text"));
    return t;
}

AnzeigeTexte englischeTexte() { return anzeigeTexte(Language(QStringLiteral("English"))); }

} // namespace quovex::presentation
