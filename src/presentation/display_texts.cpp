/*
 * Copies the main window's texts out of a language catalogue into a plain struct. Keys are a
 * control name plus ".text" or ".hint", with a few fixed keys for menus and dialogs.
 */
#include "presentation/display_texts.h"

#include "presentation/language.h"

namespace quovex::presentation {

DisplayTexts displayTexts(const Language &l)
{
    DisplayTexts t;
    t.onlineTextChoices = l.onlineTextChoices;
    t.offlineTextChoices = l.offlineTextChoices;
    using settings::kLabelNames;
    // hints and kLabelNames share one order, so i addresses the same label in both.
    for (size_t i = 0; i < t.hints.size(); ++i)
        t.hints[i] = l.text(QLatin1String(kLabelNames[i].controlName) + QStringLiteral(".hint"));
    // Placeholder i belongs to entry CurrentLabel + i, so the four value labels must stand side by
    // side in kLabelNames.
    for (size_t i = 0; i < t.valuePlaceholders.size(); ++i)
        t.valuePlaceholders[i]
            = l.text(QLatin1String(kLabelNames[settings::CurrentLabel + i].controlName)
                     + QStringLiteral(".text"));
    t.exitText = l.text(QStringLiteral("MExit.text"));
    t.optionsText = l.text(QStringLiteral("MOptionen.text"));
    t.historyText = l.text(QStringLiteral("MHistory.text"));
    t.pinText = l.text(QStringLiteral("Mfixieren.text"));
    t.logText = l.text(QStringLiteral("Mloggen.text"));
    t.pauseText = l.text(QStringLiteral("Mpausieren.text"));
    t.logDialogTitle = l.text(QStringLiteral("logdatei.dialogtitel"));
    t.logContinuedText = l.text(QStringLiteral("logdatei.weiter"));
    t.countdownText = l.text(QStringLiteral("B4.text"));
    return t;
}

DisplayTexts englishTexts()
{
    // The Language object is temporary; the returned struct holds its own strings and outlives it.
    return displayTexts(Language(QStringLiteral("English")));
}

} // namespace quovex::presentation
