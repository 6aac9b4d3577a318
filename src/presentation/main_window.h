#pragma once

#include "core/monitor.h"
#include "presentation/address_hotkey.h"
#include "presentation/debug_window.h"
#include "presentation/display_texts.h"
#include "presentation/expert_display.h"
#include "presentation/normal_display.h"
#include "presentation/popup_menu_widget.h"
#include "presentation/options_window.h"

#include <QImage>
#include <QPoint>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QSystemTrayIcon;

namespace quovex::presentation {

/** Shows a message box that does not block the caller and frees itself when closed. */
void nichtModaleMeldung(const QString &text, QWidget *eltern = nullptr, bool warnung = false);

/** A non-modal warning that may come again and again (a log folder that keeps
 *  filling up): while its box is open, a new one updates and raises that box
 *  instead of adding another. */
class WiederkehrendeMeldung {
public:
    explicit WiederkehrendeMeldung(QWidget *eltern = nullptr) : eltern_(eltern) {}
    void zeigen(const QString &text);

private:
    QWidget *eltern_;
    QPointer<QMessageBox> box_;
};

/** The main window: a captionless box with a thin resizable border that shows
 *  the normal or the expert display, is dragged by any point of its surface and
 *  remembers one geometry per mode. */
/** Effects of options controls that belong to features living elsewhere (tray
 *  icon, hot key, diagnostics menu item). An empty hook skips its effect. */
struct OptionenHooks {
    std::function<void()> TaskBarAddIcon;
    std::function<void()> TaskBarRemoveIcon;
    std::function<bool()> Hotkey_initialisieren; ///< true when the key is registered
    std::function<void()> debugmZeigen;          ///< makes the menu item "Debug" visible
};

class TQuovex_main : public QWidget {
    Q_OBJECT
public:
    /** Pacing and waits of the start and stop paths; tests shorten them. */
    struct Zeiten {
        int fadePauseMs = 4;        ///< pause between two fade steps
        int abschlussWarteMs = 2000; ///< hand-backs still accepted after the save
        int threadWarteMs = 3000;   ///< longest further wait for ping workers
    };

    TQuovex_main(core::Monitor &monitor, QSize screen, QWidget *parent = nullptr);

    AnzeigeTexte texte = englischeTexte();
    Zeiten zeiten;
    /** Writes the ten geometry values to the settings store. */
    std::function<void()> fensterlageSchreiben;
    /** What the diagnostics window works with when it is opened. */
    DiagnoseDienste diagnose;

    // What the menu and the tray icon call outside this window; each may stay empty.
    /** A line for the diagnostics window's list, when that window exists. */
    std::function<void(const QString &)> diagnoseZeile;
    /** The log file dialog: folder, file name and title in, the chosen full
     *  path out (empty: cancelled). Empty hook: the toolkit's save dialog. */
    std::function<QString(const QString &ordner, const QString &datei, const QString &titel)>
        logDateiWaehlen;
    /** A message box for the user; empty hook: a non-modal box. */
    std::function<void(const QString &)> meldung;

    // The context menu and its handlers.
    PopupMenu1 &PopupMenu() { return *menu_; }
    /** The menu's opening: the start-phase rule and `menu_auf`. */
    void PopupMenu1Popup();
    void MfixierenClick();
    void MpausierenClick();
    /** "Debug": creates the diagnostics window when it does not exist and
     *  toggles its visibility. */
    void DebugmClick();
    /** "write protocol": off flushes the log; on asks for the file first. */
    void MloggenClick();
    /** Appends the pings not yet written to the log file. */
    void Logdatei_speichern();
    /** Makes "Debug" visible until the program ends (the options window's hidden strips). */
    void debugmZeigen();
    /** The check mark of "write protocol", as the settings load sets it. */
    void mloggenHaken(bool an);

    // The tray icon. The window never hides itself for the icon, so it stays
    // reachable where no tray exists.
    void TaskBarAddIcon();
    void TaskBarRemoveIcon();
    QSystemTrayIcon *trayIcon() const { return tray_; }
    void klick_auf_icon_lmt();
    void klick_auf_icon_rmt();
    /** Restores a minimised window, shows, raises and activates it. */
    static void Fenster_nach_vorne(QWidget *fenster);

    OptionenHooks optionenHooks;
    OptionenDienste optionenDienste;
    /** The options window while it exists; empty otherwise. */
    QPointer<TQuovex_options> optionen;
    /** The menu's "options": creates and shows the options window, or toggles it
     *  and moves it to its stored place. */
    void MOptionenClick();
    /** Lays the expert labels out anew and redraws at once (language, font size). */
    void expertNeuZeichnen();

    /** Display refresh of both modes. */
    void Anzeige_aktualisieren();
    void Normalmodus_Anzeige();
    void AnzNeuNor();
    void AnzNeuExp();
    /** Applies the current "Expertenmodus" to the window: size, position, display. */
    void Expertmodus();
    /** Stores the window's geometry as the current mode's and writes it. */
    void Fensterlage_sp();
    /** Opacity 250 − t on 0..255, t clamped to 0..250. */
    void Transparent(int t);
    /** Shows the window, fading it in to the "Transparenz" level. */
    void einblenden();
    /** The menu's "Exit": timer off, geometry stored, fade out, close. */
    void MExitClick();
    /** Sets `fixiert_b`; an immovable window also refuses the program's own moves. */
    void setFixiert(bool fix);
    /** The end of the desktop session: timer off, geometry stored, settings saved,
     *  then the event loop is left. The close path does not run. During start-up
     *  it only ends the box start-up waits on, if any, and is kept for
     *  `startBeendet`: nothing is saved before the settings are loaded and the
     *  window is placed. */
    void sitzungsEnde();
    /** Start-up has begun: from now on a session end is not lost. */
    void startBeginnt();
    /** Start-up is done: a session end that came meanwhile runs now. */
    void startBeendet();
    /** The diagnostics window, or null while it does not exist. */
    TQuovex_debug *Quovex_debug() const { return debug_; }
    /** What the settings loader asks of the status label. */
    void lonoffVerbergen();
    void lonoffTextLeeren();
    /** Gives the window the system's hot-key service (null: nothing can be bound);
     *  it must outlive the window. */
    void hotkeyDienstSetzen(platform::Hotkey *dienst);
    /** Releases the address hot key, then binds "Hotkey-key" when "Hotkey-on" is
     *  set; true when a key is bound now. */
    bool Hotkey_initialisieren();

    const NormalAnsicht &normalAnsicht() const { return normal_; }
    const ExpertAnsicht &expertAnsicht() const { return expert_; }
    QSize screenGroesse() const { return screen_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    Qt::Edges randKanten(QPoint pos) const;
    void groesseBegrenzen();
    void fensterSetzen(const QRect &r);
    void FormClose();
    void verlassen();
    void ziehenBeendet();
    void warten(int ms);
    void diagnoseSchliessen();
    void melden(const QString &text);
    QString logDialog(const QString &ordner, const QString &datei, const QString &titel);

    core::Monitor &m_;
    QSize screen_;
    NormalAnsicht normal_;
    ExpertAnsicht expert_;
    /** Fingerprint of what `expert_` was last worked out from; none forces a refresh. */
    std::optional<quint64> expertGezeichnet_;
    QImage logo_;
    QPointer<TQuovex_debug> debug_;
    PopupMenu1 *menu_ = nullptr;
    QSystemTrayIcon *tray_ = nullptr;
    QTimer ziehEnde_;
    bool systemZiehen_ = false;
    enum class Handziehen { Nein, Bewegen, Groesse } handziehen_ = Handziehen::Nein;
    Qt::Edges handKanten_;
    QPoint handStart_;
    QRect handGeometrie_;
    QPoint fixLage_;
    bool schliesst_ = false;
    bool startLaeuft_ = false;
    bool endeVorgemerkt_ = false;
    std::unique_ptr<AddressHotkey> adressHotkey_;
};

} // namespace quovex::presentation
