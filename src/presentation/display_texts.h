#pragma once

#include "settings/settings.h"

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
    /** Hints of the expert labels in the order of settings::Lanz; the ping target's
     *  entry is the one shown while the default target is pinged. */
    std::array<QString, settings::kLanzAnzahl> hints;
    /** Words the four value labels show until the first values arrive: cur, max, avg, min. */
    std::array<QString, 4> wertWorte;
    QString exitText;
    QString optionenText, fixierenText, loggenText, pausierenText; ///< menu captions
    QString logDialogTitel;   ///< title of the log file dialog
    QString logWeiterText;    ///< " will continue to be used."
    QString b4Text;           ///< restart window's B4, before the countdown
};

/** The main window's texts in the language's current choice. */
AnzeigeTexte anzeigeTexte(const Language &sprache);

/** The English texts, for a window before any language has been applied. */
AnzeigeTexte englischeTexte();

} // namespace quovex::presentation
