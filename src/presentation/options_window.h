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
class MainWindow;

/** A label that reports clicks: the colour buttons, the address labels, the
 *  logos and the hidden strips. */
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

/** What the options window needs besides the monitor and the main window. Every
 *  member may stay empty; the effect is then skipped. */
struct OptionsServices {
    Language *language = nullptr;
    platform::Autostart *autostart = nullptr;
    platform::Priority *priority = nullptr;
    /** Opens an address in the default browser. */
    std::function<void(const QUrl &)> openUrl;
    /** A colour chosen by the user starting from `start`; nothing when cancelled.
     *  Empty: the platform colour dialog. */
    std::function<std::optional<QColor>(const QColor &start)> colorDialog;
    /** Tells the user why a switch did not take (autostart entry, hot key).
     *  Empty: a box that does not block. */
    std::function<void(const QString &)> message;
    /** The maker's pages; an empty address makes its control do nothing. */
    QString downloadPageUrl;
    QString supportPageUrlGerman;
    QString supportPageUrlEnglish;
};

/** The options window: eight pages, of which the current mode shows four or
 *  seven. Every control changes its setting at once. It exists only while open;
 *  the main window holds the one instance. */
class OptionsWindow : public QWidget {
    Q_OBJECT
public:
    OptionsWindow(core::Monitor &monitor, MainWindow &mainWindow, OptionsServices services,
                  QWidget *parent = nullptr);
    ~OptionsWindow() override;

    /** Shows the tabs of the current mode and refills the window. */
    void showModePages();
    /** Every caption, hint and value from the current state and language. */
    void refresh();
    /** The restart countdown switched "restart" off: the box follows. */
    void onRestartSwitchedOff();
    /** The three IPv4 fields of the address page (the expert refresh writes them). */
    void showAddresses();

    bool filling = false;
    QTabWidget *tabs = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initialize();
    void storeState();
    void onPageChanged(int index);
    void buildPages();
    QWidget *buildGeneralPage();
    QWidget *buildAddressPage();
    QWidget *buildPingPage();
    QWidget *buildNormalViewPage();
    QWidget *buildExpertViewPage();
    QWidget *buildSystemPage();
    QWidget *buildHotkeyPage();
    QWidget *buildSupportPage();

    // Handlers.
    void onPingIntervalChanged(int position);
    void onRestartDelayChanged(int position);
    void switchMode();
    void onHotkeyToggled(bool on);
    void onHotkeyKeyChanged();
    void chooseColor(settings::Color &color);
    void paintColorButtons();
    void onLanguageChanged(const QString &text);
    void onTextChoiceChanged(QComboBox *box, int &choiceIndex, QLineEdit *customEdit);
    void onTestTargetClicked();
    bool onTargetBoxKey(int key);
    void syncTargetSlots();
    void openAddress(QLineEdit *edit);
    void openWebPage(const QString &address);
    void onDebugStripClicked();
    void onAutostartToggled(bool on);
    void bindHotkey();
    void enableHotkeyControls();
    void notify(const QString &text);
    QStringList targetBoxEntries() const;
    void setTargetBoxEntries(const QStringList &list, const QString &text);

    core::Monitor &m_;
    MainWindow &mainWindow_;
    OptionsServices services_;
    QColor lastColor_ = Qt::black;
    /** The last key asked for could not be bound. */
    bool hotkeyFailed_ = false;

    QStatusBar *statusBar_ = nullptr;
    QCheckBox *expertModeBox_ = nullptr;
    // ts_all
    QLineEdit *computerNameEdit_ = nullptr, *userEdit_ = nullptr, *rightsEdit_ = nullptr,
              *systemVersionEdit_ = nullptr;
    QLabel *versionLabel_ = nullptr;
    QGroupBox *logoGroup_ = nullptr;
    ClickLabel *logoLabel_ = nullptr, *generalDebugStrip_ = nullptr;
    // ts_ip
    QLineEdit *localAddressEdit_ = nullptr, *gatewayAddressEdit_ = nullptr,
              *publicAddressEdit_ = nullptr;
    QLineEdit *localAddressV6Edit_ = nullptr, *gatewayAddressV6Edit_ = nullptr,
              *publicAddressV6Edit_ = nullptr;
    // ts_pin
    ClickLabel *pingIntervalLabel_ = nullptr;
    QLabel *fastPingWarning_ = nullptr;
    QScrollBar *pingIntervalBar_ = nullptr;
    QCheckBox *pingBeepBox_ = nullptr;
    QComboBox *targetBox_ = nullptr;
    ClickLabel *testTargetButton_ = nullptr;
    QLineEdit *statusEdit_ = nullptr;
    // ts_anz_nor
    QScrollBar *normalFontBar_ = nullptr, *inertiaBar_ = nullptr;
    ClickLabel *onlinePenButton_ = nullptr, *onlineBackgroundButton_ = nullptr;
    ClickLabel *offlinePenButton_ = nullptr, *offlineBackgroundButton_ = nullptr;
    QComboBox *onlineTextBox_ = nullptr, *offlineTextBox_ = nullptr;
    QLineEdit *onlineTextEdit_ = nullptr, *offlineTextEdit_ = nullptr;
    // ts_anz_exp
    ClickLabel *expertPenButton_ = nullptr, *expertBackgroundButton_ = nullptr;
    QScrollBar *expertFontBar_ = nullptr, *transparencyBar_ = nullptr;
    std::array<QCheckBox *, 8> labelBoxes_{}; ///< loc, rip, wan, pip, cur, max, dur, min
    std::array<ClickLabel *, 8> labelColorButtons_{};
    // ts_sys
    QCheckBox *autostartBox_ = nullptr, *hideIconBox_ = nullptr;
    QCheckBox *restartBox_ = nullptr, *restartSoundBox_ = nullptr;
    QLabel *restartDelayLabel_ = nullptr;
    QScrollBar *restartDelayBar_ = nullptr;
    QComboBox *languageBox_ = nullptr;
    // ts_tas
    QCheckBox *hotkeyBox_ = nullptr;
    QComboBox *hotkeyKeyBox_ = nullptr;
    QLineEdit *hotkeyPrefixEdit_ = nullptr, *hotkeySuffixEdit_ = nullptr;
    QLabel *hotkeyPrefixLabel_ = nullptr, *hotkeySuffixLabel_ = nullptr;
    // ts_unt
    QLabel *donationLabel_ = nullptr;
    QGroupBox *donationLogoGroup_ = nullptr, *supportGroup_ = nullptr;
    std::array<ClickLabel *, 3> donationLogos_{}; ///< uni, eng, de
    ClickLabel *supportDebugStrip_ = nullptr;
};

} // namespace quovex::presentation
