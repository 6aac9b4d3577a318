#pragma once

#include "core/monitor.h"
#include "presentation/options/options_context.h"
#include "presentation/options/options_services.h"
#include "presentation/options_rules.h"

#include <QSize>
#include <QWidget>
#include <array>
#include <memory>

namespace Ui {
class OptionsWindow;
}

namespace quovex::presentation {

class OptionsPage;
class GeneralPage;
class AddressPage;
class PingPage;
class SystemPage;

/** The options window: a frame of ten pages, of which the current mode shows
 *  six or nine, with the expert-mode box below them. Every control changes its
 *  setting at once; what the main window must redraw or re-lay-out it learns
 *  from the signals. It exists only while open; the main window holds the one
 *  instance. */
class OptionsWindow : public QWidget {
    Q_OBJECT
public:
    /** `screen` is the size its stored position is corrected against. */
    OptionsWindow(core::Monitor &monitor, OptionsServices services, QSize screen,
                  QWidget *parent = nullptr);
    ~OptionsWindow() override;

    /** Shows the tabs of the current mode and refills the window. */
    void showModePages();
    /** Every caption, hint and value from the current state and language. */
    void refresh();
    /** The restart countdown switched "restart" off: the box follows. */
    void onRestartSwitchedOff();
    /** The address page's fields that follow the host queries (the expert
     *  refresh writes them). */
    void showAddresses();
    /** True while the window fills its controls on opening. */
    bool filling() const { return context_.filling; }

signals:
    /** The mode is about to switch: the main window stores the old mode's geometry. */
    void geometryToStore();
    /** The mode switched: the main window takes the new mode's size, place and display. */
    void modeChanged();
    /** The end of a mode switch: the main window is pinned (or not) where the new
     *  mode put it. */
    void pinnedToRestore(bool pinned);
    /** The normal display's font size changed. */
    void normalLabelChanged();
    /** The expert labels are to be laid out anew and drawn at once (font size, language). */
    void expertLayoutChanged();
    /** A label colour changed: the display is to be refreshed. */
    void displaySettingsChanged();
    void transparencyChanged(int transparency);
    /** A hidden strip was clicked: the menu item "Debug" is to show. */
    void debugItemRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void addPages();
    void initialize();
    void storeState();
    void onPageChanged(int index);
    void switchMode();
    void applyCatalogueTexts();

    core::Monitor &m_;
    QSize screen_;
    OptionsContext context_;
    std::unique_ptr<Ui::OptionsWindow> ui_;
    std::array<OptionsPage *, kPageCount> pages_{};
    GeneralPage *generalPage_ = nullptr;
    AddressPage *addressPage_ = nullptr;
    PingPage *pingPage_ = nullptr;
    SystemPage *systemPage_ = nullptr;
};

} // namespace quovex::presentation
