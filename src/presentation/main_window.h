#pragma once

#include "core/monitor.h"
#include "presentation/address_hotkey.h"
#include "presentation/debug_window.h"
#include "presentation/display_texts.h"
#include "presentation/expert_display.h"
#include "presentation/normal_display.h"
#include "presentation/popup_menu_widget.h"
#include "presentation/step_fade.h"
#include "presentation/options_window.h"
#include "presentation/history_window.h"

#include <QElapsedTimer>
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
void showNonModalMessage(const QString &text, QWidget *parent = nullptr, bool warning = false);

/** A non-modal warning that may come again and again (a log folder that keeps
 *  filling up): while its box is open, a new one updates and raises that box
 *  instead of adding another. */
class RecurringWarning {
public:
    explicit RecurringWarning(QWidget *parent = nullptr) : parent_(parent) {}
    void show(const QString &text);

private:
    QWidget *parent_;
    QPointer<QMessageBox> box_;
};

/** The main window: a captionless box with a thin resizable border that shows
 *  the normal or the expert display, is dragged by any point of its surface and
 *  remembers one geometry per mode. */
class MainWindow : public QWidget {
    Q_OBJECT
public:
    /** Pacing and waits of the start and stop paths; tests shorten them. */
    struct Timings {
        int fadePauseMs = 4; ///< pause between two fade steps
        int finalWaitMs = 2000; ///< hand-backs still accepted after the save
        int workerWaitMs = 3000; ///< longest further wait for ping workers
    };

    MainWindow(core::Monitor &monitor, QSize screen, QWidget *parent = nullptr);

    DisplayTexts texts = englishTexts();
    Timings timings;
    /** Writes the ten geometry values to the settings store. */
    std::function<void()> writeGeometry;
    /** What the diagnostics window works with when it is opened. */
    DebugServices debugServices;

    // What the menu and the tray icon call outside this window; each may stay empty.
    /** A line for the diagnostics window's list, when that window exists. */
    std::function<void(const QString &)> diagnosticsLine;
    /** The log file dialog: folder, file name and title in, the chosen full
     *  path out (empty: cancelled). Empty hook: the toolkit's save dialog. */
    std::function<QString(const QString &folder, const QString &file, const QString &title)>
        chooseLogFile;
    /** A message box for the user; empty hook: a non-modal box. */
    std::function<void(const QString &)> message;

    // The context menu and its handlers.
    PopupMenuWidget &contextMenu() { return *menu_; }
    /** The menu's opening: the start-phase rule and `menuOpenedAt`. */
    void onMenuAboutToShow();
    void onPinClicked();
    void onPauseClicked();
    /** "Debug": creates the diagnostics window when it does not exist and
     *  toggles its visibility. */
    void onDebugClicked();
    /** "write protocol": off flushes the log; on asks for the file first. */
    void onLogClicked();
    /** Appends the pings not yet written to the log file. */
    void writeLog();
    /** Makes "Debug" visible until the program ends (the options window's hidden strips). */
    void showDebugItem();
    /** The check mark of "write protocol", as the settings load sets it. */
    void setLogChecked(bool on);

    // The tray icon. The window never hides itself for the icon, so it stays
    // reachable where no tray exists.
    void showTrayIcon();
    void hideTrayIcon();
    QSystemTrayIcon *trayIcon() const { return tray_; }
    void onTrayLeftClick();
    void onTrayRightClick();
    /** Restores a minimised window, shows, raises and activates it. */
    static void bringToFront(QWidget *window);

    OptionsServices optionsServices;
    /** The options window while it exists; empty otherwise. */
    QPointer<OptionsWindow> optionsWindow;
    /** The menu's "options": creates and shows the options window, or toggles it
     *  and moves it to its stored place. A new window's signals reach this one. */
    void onOptionsClicked();

    /** The journal's file and the language for the history window; its
     *  workers and clock are the monitor's unless set. */
    HistoryServices historyServices;
    /** The connection history window while it exists; empty otherwise. */
    QPointer<HistoryWindow> historyWindow;
    /** The menu's "connection history": creates and shows the window, or
     *  brings the existing one to the front. */
    void onHistoryClicked();
    /** Lays the expert labels out anew and redraws at once (language, font size). */
    void redrawExpertDisplay();

    /** Display refresh of both modes. */
    void updateDisplay();
    void updateNormalDisplay();
    void layoutNormalLabel();
    void layoutExpertLabels();
    /** Applies the current "Expertenmodus" to the window: size, position, display. */
    void applyExpertMode();
    /** Stores the window's geometry as the current mode's and writes it. */
    void storeGeometry();
    /** Opacity 250 − t on 0..255, t clamped to 0..250. */
    void setTransparency(int t);
    /** Shows the window and fades it in to the "Transparenz" level on a timer;
     *  `done` runs once the level is reached. */
    void fadeIn(std::function<void()> done = {});
    /** The menu's "Exit": timer off, geometry stored, fade out on a timer, close. */
    void onExitClicked();
    /** Sets `pinned`; an immovable window also refuses the program's own moves. */
    void setPinned(bool pinned);
    /** The end of the desktop session: timer off, geometry stored, settings saved,
     *  then the event loop is left. The close path does not run. During start-up
     *  it only ends the box start-up waits on, if any, and is kept for
     *  `finishStartUp`: nothing is saved before the settings are loaded and the
     *  window is placed. */
    void endSession();
    /** Start-up has begun: from now on a session end is not lost. */
    void beginStartUp();
    /** Start-up is done: a session end that came meanwhile runs now. */
    void finishStartUp();
    /** The diagnostics window, or null while it does not exist. */
    DebugWindow *debugWindow() const { return debugWindow_; }
    /** What the settings loader asks of the status label. */
    void hideStatusLabel();
    void clearStatusText();
    /** Gives the window the system's hot-key service (null: nothing can be bound);
     *  it must outlive the window. */
    void setHotkeyService(platform::Hotkey *service);
    /** Releases the address hot key, then binds "Hotkey-key" when "Hotkey-on" is
     *  set; true when a key is bound now. */
    bool bindHotkey();

    const NormalDisplay &normalDisplay() const { return normal_; }
    const ExpertDisplay &expertDisplay() const { return expert_; }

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
    Qt::Edges edgesAt(QPoint pos) const;
    void applySizeLimits();
    void placeWindow(const QRect &r);
    void shutdown();
    void quitEventLoop();
    void onDragFinished();
    /** One look for hand-backs during the close path's wait. */
    void drainStep();
    void closeDebugWindow();
    void notify(const QString &text);
    QString logDialog(const QString &folder, const QString &fileName, const QString &title);

    core::Monitor &m_;
    QSize screen_;
    NormalDisplay normal_;
    ExpertDisplay expert_;
    /** Fingerprint of what `expert_` was last worked out from; none forces a refresh. */
    std::optional<quint64> expertFingerprint_;
    QImage logo_;
    QPointer<DebugWindow> debugWindow_;
    PopupMenuWidget *menu_ = nullptr;
    QSystemTrayIcon *tray_ = nullptr;
    QTimer dragEndTimer_;
    bool systemDrag_ = false;
    enum class ManualDrag { None, Move, Resize } manualDrag_ = ManualDrag::None;
    Qt::Edges dragEdges_;
    QPoint dragStart_;
    QRect dragStartGeometry_;
    QPoint pinnedPosition_;
    bool closing_ = false;
    bool exiting_ = false; ///< the fade-out before the close has begun
    static constexpr int kDrainPauseMs = 5;
    StepFade *fade_ = new StepFade(this);
    QTimer *drainTimer_ = new QTimer(this);
    QElapsedTimer closeWait_;
    bool waitingForWorkers_ = false; ///< the fixed wait is over, pings may still be out
    bool startingUp_ = false;
    bool endPending_ = false;
    std::unique_ptr<AddressHotkey> addressHotkey_;
};

} // namespace quovex::presentation
