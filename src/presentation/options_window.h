#pragma once

#include "core/monitor.h"
#include "platform/autostart.h"

#include <QColor>
#include <QLabel>
#include <QUrl>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QScrollBar;
class QStatusBar;
class QTabWidget;

namespace quovex::presentation {

class Language;
class TQuovex_main;

/** A label that reports clicks: the colour buttons, the address labels, the
 *  logos and the hidden strips. */
class KlickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void geklickt();
    void doppelGeklickt();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

/** What the options window needs besides the monitor and the main window. Every
 *  member may stay empty; the effect is then skipped. */
struct OptionenDienste {
    Language *sprache = nullptr;
    platform::Autostart *autostart = nullptr;
    platform::Prioritaet *prioritaet = nullptr;
    /** Opens an address in the default browser. */
    std::function<void(const QUrl &)> oeffnen;
    /** A colour chosen by the user starting from `start`; nothing when cancelled.
     *  Empty: the platform colour dialog. */
    std::function<std::optional<QColor>(const QColor &start)> farbWahl;
    /** Tells the user why a switch did not take (autostart entry, hot key).
     *  Empty: a box that does not block. */
    std::function<void(const QString &)> meldung;
    /** The maker's pages; an empty address makes its control do nothing. */
    QString downloadSeite;
    QString unterstuetzungDe;
    QString unterstuetzungEn;
};

/** The options window: eight pages, of which the current mode shows four or
 *  seven. Every control changes its setting at once. It exists only while open;
 *  the main window holds the one instance. */
class TQuovex_options : public QWidget {
    Q_OBJECT
public:
    TQuovex_options(core::Monitor &monitor, TQuovex_main &hauptfenster, OptionenDienste dienste,
                    QWidget *parent = nullptr);
    ~TQuovex_options() override;

    /** Shows the tabs of the current mode and refills the window. */
    void Pages_aktivieren();
    /** Every caption, hint and value from the current state and language. */
    void Optionen_aktualisieren();
    /** The restart countdown switched "restart" off: the box follows. */
    void neustartAbgeschaltet();
    /** The three IPv4 fields of the address page (the expert refresh writes them). */
    void adressenSchreiben();

    bool optionen_init_b = false;
    QTabWidget *PG = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void PGChange(int index);
    void seitenBauen();
    QWidget *seiteAll();
    QWidget *seiteIp();
    QWidget *seitePin();
    QWidget *seiteAnzNor();
    QWidget *seiteAnzExp();
    QWidget *seiteSys();
    QWidget *seiteTas();
    QWidget *seiteUnt();

    // Handlers.
    void pingIntervallGeaendert(int position);
    void neustartGeaendert(int position);
    void modusWechseln();
    void hotkeyUmschalten(bool an);
    void hotkeyTasteGeaendert();
    void farbeWaehlen(settings::Farbe &wert);
    void farbenMalen();
    void spracheGeaendert(const QString &text);
    void textwahlGeaendert(QComboBox *box, int &liste, QLineEdit *eigen);
    void btn_pingip_testClick();
    bool co_pingadrKeyDown(int key);
    void zielSlotsNachfuehren();
    void adresseOeffnen(QLineEdit *feld);
    void seiteOeffnen(const QString &adresse);
    void debugStreifenGeklickt();
    void autostartUmschalten(bool an);
    void hotkeyInitialisieren();
    void hotkeyUmschaltenSteuerelemente();
    void melden(const QString &text);
    QStringList zielListe() const;
    void zielListeSetzen(const QStringList &liste, const QString &text);

    core::Monitor &m_;
    TQuovex_main &main_;
    OptionenDienste d_;
    QColor letzteFarbe_ = Qt::black;
    /** The last key asked for could not be bound. */
    bool hotkeyGescheitert_ = false;

    QStatusBar *statusBar_ = nullptr;
    QCheckBox *cb_exp_ans = nullptr;
    // ts_all
    QLineEdit *e_computername = nullptr, *e_user = nullptr, *e_admin = nullptr, *e_winvers = nullptr;
    QLabel *l_version = nullptr;
    QGroupBox *gb_i_logo = nullptr;
    KlickLabel *i_logo = nullptr, *L_debug = nullptr;
    // ts_ip
    QLineEdit *e_ipadressev4 = nullptr, *e_routeriplanv4 = nullptr, *e_routerwanipv4 = nullptr;
    QLineEdit *e_ipadressev6 = nullptr, *e_routeriplanv6 = nullptr, *e_routerwanipv6 = nullptr;
    // ts_pin
    KlickLabel *l_aktualisierungsgeschwindigkeit_ping_wert = nullptr;
    QLabel *i_aktualisierungsgeschwindigkeit = nullptr;
    QScrollBar *sb_aktualisierungsgeschwindigkeit_ping = nullptr;
    QCheckBox *cb_mitstandardton = nullptr;
    QComboBox *co_pingadr = nullptr;
    KlickLabel *btn_pingip_test = nullptr;
    QLineEdit *e_status = nullptr;
    // ts_anz_nor
    QScrollBar *sb_nor_fontg = nullptr, *sb_nor_tol = nullptr;
    KlickLabel *btn_nor_on_stiftfarbe = nullptr, *btn_nor_on_hgfarbe = nullptr;
    KlickLabel *btn_nor_off_stiftfarbe = nullptr, *btn_nor_off_hgfarbe = nullptr;
    QComboBox *co_onlinetext = nullptr, *co_offlinetext = nullptr;
    QLineEdit *e_onlinetext = nullptr, *e_offlinetext = nullptr;
    // ts_anz_exp
    KlickLabel *btn_exp_stiftfarbe = nullptr, *btn_exp_hgfarbe = nullptr;
    QScrollBar *sb_exp_font = nullptr, *sb_exp_transparent = nullptr;
    std::array<QCheckBox *, 8> cb_anz{};        ///< loc, rip, wan, pip, cur, max, dur, min
    std::array<KlickLabel *, 8> btn_anz_farbe{};
    // ts_sys
    QCheckBox *cb_autostart = nullptr, *cb_systrayicon = nullptr;
    QCheckBox *cb_neustart_niv = nullptr, *cb_neustart_sound = nullptr;
    QLabel *l_neustart_wert = nullptr;
    QScrollBar *sb_neustart_niv = nullptr;
    QComboBox *co_sprache = nullptr;
    // ts_tas
    QCheckBox *cb_waniphotkey = nullptr;
    QComboBox *co_waniphotkeyauswahl = nullptr;
    QLineEdit *e_waniphotkeyvor = nullptr, *e_waniphotkeynach = nullptr;
    QLabel *l_waniphotkeyvor = nullptr, *l_waniphotkeynach = nullptr;
    // ts_unt
    QLabel *l_paypal = nullptr;
    QGroupBox *gb_logo = nullptr, *gb_unt = nullptr;
    std::array<KlickLabel *, 3> p_logo{}; ///< uni, eng, de
    KlickLabel *Label6 = nullptr;
};

} // namespace quovex::presentation
