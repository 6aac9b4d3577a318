#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace quovex::presentation {

class Language;

/** The interface texts the main window shows, copied from the language catalogue
 *  whenever a language is applied. */
struct AnzeigeTexte {
    QStringList onlinetext_auswahl;
    QStringList offlinetext_auswahl;
    /** Hints of the expert labels in the order loc, rip, wan, pip, cur, max, dur, min;
     *  the pip entry is the one shown while the default target is pinged. */
    std::array<QString, 8> hints;
    /** Words the four value labels show until the first values arrive: cur, max, avg, min. */
    std::array<QString, 4> wertWorte;
    QString exitText;
    QString optionenText;
};

/** The main window's texts in the language's current choice. */
AnzeigeTexte anzeigeTexte(const Language &sprache);

/** The English texts, for a window before any language has been applied. */
AnzeigeTexte englischeTexte();

} // namespace quovex::presentation
