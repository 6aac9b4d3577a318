#pragma once

#include "settings/settings_store.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace quovex::presentation {

/** The interface languages. English is complete and the fallback of the others. */
enum class LanguageId { English, German, French, Spanish };

/** The language the interface uses for a "sprache" setting: "System" follows the
 *  system language name (lower-cased); anything else is taken exactly as stored.
 *  Only "deutsch", "francais" and "espanol" (case-sensitive) pick a language. */
LanguageId effectiveLanguage(const QString &setting, const QString &systemLanguage);

/** The system language name as the settings and the start stamp use it: the native
 *  name of the language of `localeName` (e.g. "de_DE.UTF-8" gives "Deutsch"), cut
 *  to seven characters. Unknown or C locales give "English". */
QString systemLanguageFromLocale(const QString &localeName);

/** The user's interface language name from LANGUAGE, LC_ALL, LC_MESSAGES and LANG
 *  (first set one that names a language), else from the system locale. */
QString detectSystemLanguage();

/** The built-in text catalogue and the current interface texts.
 *
 *  Every text is looked up by key: a control name with ".text" or ".hint"
 *  ("MOptionen.text", "cb_exp_ans.hint"), or for texts without a control a name of
 *  their use ("e_status.online", "logdatei.dialogtitel"). Controls that share a text
 *  share one catalogue entry and each has its own key to it. */
class Language : public settings::LanguageSource {
public:
    explicit Language(QString systemLanguage = detectSystemLanguage());

    QString systemLanguage() const override { return systemLanguageName; }
    int choiceCount(bool online) const override
    {
        return int((online ? onlineTextChoices : offlineTextChoices).size());
    }
    void applyLanguage(const QString &setting) override { setProgramLanguage(setting); }

    /** Name of the system's language as read at start-up, at most seven characters. */
    QString systemLanguageName;

    /** Picks the language for the "sprache" setting and rebuilds every current text
     *  and the two choice lists from scratch; safe to call any number of times. */
    void setProgramLanguage(const QString &setting);

    /** The current text of a key; an unknown key gives an empty text. */
    QString text(const QString &key) const;
    /** Whether the catalogue has an entry under this key. */
    bool hasKey(const QString &key) const;
    /** Every key of the catalogue, in catalogue order. */
    QStringList keys() const;

    LanguageId languageId() const { return languageId_; }
    /** 1 for the English payment-service logo, 2 for the German one. */
    int donationLogo() const { return languageId_ == LanguageId::German ? 2 : 1; }

    /** The normal-mode display choices, ten entries each (English until the first
     *  setProgramLanguage). Index 1 is the own text. */
    QStringList onlineTextChoices;
    QStringList offlineTextChoices;

    /** Status line of the options window's target field. */
    QString statusText(bool online) const;

    /** Called at the end of each setProgramLanguage so the main window can copy
     *  the menu captions and label hints into its controls. */
    std::function<void()> onApplied;

private:
    void fill(LanguageId languageId);

    LanguageId languageId_ = LanguageId::English;
    QStringList keys_;
    std::vector<QString> currentTexts_;
    QHash<QString, int> index_;
};

} // namespace quovex::presentation
