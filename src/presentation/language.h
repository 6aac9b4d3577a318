#pragma once

#include "settings/settings_store.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace quovex::presentation {

/** The interface languages. English is complete and the fallback of the others. */
enum class Sprache { English, Deutsch, Francais, Espanol };

/** The language the interface uses for a "sprache" setting: "System" follows the
 *  system language name (lower-cased); anything else is taken exactly as stored.
 *  Only "deutsch", "francais" and "espanol" (case-sensitive) pick a language. */
Sprache wirksameSprache(const QString &sprache, const QString &systemsprache);

/** The system language name as the settings and the start stamp use it: the native
 *  name of the language of `localeName` (e.g. "de_DE.UTF-8" gives "Deutsch"), cut
 *  to seven characters. Unknown or C locales give "English". */
QString systemspracheAus(const QString &localeName);

/** The user's interface language name from LANGUAGE, LC_ALL, LC_MESSAGES and LANG
 *  (first set one that names a language), else from the system locale. */
QString systemspracheErmitteln();

/** The built-in text catalogue and the current interface texts.
 *
 *  Every text is looked up by key: a control name with ".text" or ".hint"
 *  ("MOptionen.text", "cb_exp_ans.hint"), or for texts without a control a name of
 *  their use ("e_status.online", "logdatei.dialogtitel"). Controls that share a text
 *  share one catalogue entry and each has its own key to it. */
class Language : public settings::SprachQuelle {
public:
    explicit Language(QString systemsprache = systemspracheErmitteln());

    QString systemSprache() const override { return systemsprache; }
    int auswahlAnzahl(bool online) const override
    {
        return int((online ? onlinetext_auswahl : offlinetext_auswahl).size());
    }
    void spracheAnwenden(const QString &sprache) override { set_program_language(sprache); }

    /** Name of the system's language as read at start-up, at most seven characters. */
    QString systemsprache;

    /** Picks the language for the "sprache" setting and rebuilds every current text
     *  and the two choice lists from scratch; safe to call any number of times. */
    void set_program_language(const QString &sprache);

    /** The current text of a key; an unknown key gives an empty text. */
    QString text(const QString &key) const;
    /** Whether the catalogue has an entry under this key. */
    bool hat(const QString &key) const;
    /** Every key of the catalogue, in catalogue order. */
    QStringList schluessel() const;

    Sprache sprache() const { return sprache_; }
    /** 1 for the English payment-service logo, 2 for the German one. */
    int spendenlogo() const { return sprache_ == Sprache::Deutsch ? 2 : 1; }

    /** The normal-mode display choices, ten entries each (English until the first
     *  set_program_language). Index 1 is the own text. */
    QStringList onlinetext_auswahl;
    QStringList offlinetext_auswahl;

    /** Status line of the options window's target field. */
    QString statusText(bool online) const;

    /** Called at the end of each set_program_language so the main window can copy
     *  the menu captions and label hints into its controls. */
    std::function<void()> angewendet;

private:
    void fuellen(Sprache sprache);

    Sprache sprache_ = Sprache::English;
    QStringList schluessel_;
    std::vector<QString> aktuell_;
    QHash<QString, int> index_;
};

} // namespace quovex::presentation
