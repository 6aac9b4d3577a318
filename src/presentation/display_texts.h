#pragma once

#include "settings/settings.h"

#include <QString>
#include <QStringList>
#include <array>

namespace quovex::presentation {

class Language;

/** The interface texts the main window shows, copied from the language catalogue
 *  whenever a language is applied. */
struct DisplayTexts {
    QStringList onlineTextChoices;
    QStringList offlineTextChoices;
    /** Hints of the expert labels in the order of settings::Lanz; the ping target's
     *  entry is the one shown while the default target is pinged. */
    std::array<QString, settings::kExpertLabelCount> hints;
    /** Words the four value labels show until the first values arrive: cur, max, avg, min. */
    std::array<QString, 4> valuePlaceholders;
    QString exitText;
    QString optionsText, historyText, pinText, logText, pauseText; ///< menu captions
    QString logDialogTitle; ///< title of the log file dialog
    QString logContinuedText; ///< " will continue to be used."
    QString countdownText; ///< restart window's B4, before the countdown
};

/** The main window's texts in the language's current choice. */
DisplayTexts displayTexts(const Language &language);

/** The English texts, for a window before any language has been applied. */
DisplayTexts englishTexts();

} // namespace quovex::presentation
