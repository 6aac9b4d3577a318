#include "presentation/display_texts.h"

#include "presentation/language.h"

namespace quovex::presentation {

AnzeigeTexte anzeigeTexte(const Language &l)
{
    AnzeigeTexte t;
    t.onlinetext_auswahl = l.onlinetext_auswahl;
    t.offlinetext_auswahl = l.offlinetext_auswahl;
    const char *const labels[] = {"Lanzlip", "Lanzrip", "Lanzwip", "Lanzpip",
                                  "Lanzcur", "Lanzmax", "Lanzdur", "Lanzmin"};
    for (size_t i = 0; i < t.hints.size(); ++i)
        t.hints[i] = l.text(QLatin1String(labels[i]) + QStringLiteral(".hint"));
    for (size_t i = 0; i < t.wertWorte.size(); ++i)
        t.wertWorte[i] = l.text(QLatin1String(labels[i + 4]) + QStringLiteral(".text"));
    t.exitText = l.text(QStringLiteral("MExit.text"));
    t.optionenText = l.text(QStringLiteral("MOptionen.text"));
    return t;
}

AnzeigeTexte englischeTexte() { return anzeigeTexte(Language(QStringLiteral("English"))); }

} // namespace quovex::presentation
