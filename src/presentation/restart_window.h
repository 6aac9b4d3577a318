#pragma once

#include <QPushButton>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace quovex::core {
class RestartStep;
}

namespace quovex::presentation {

class Language;

/** The restart countdown window: frameless, always on top, centred, 366 × 157,
 *  four buttons. It holds no state of its own; each button calls its handler. */
class RestartWindow : public QWidget {
    Q_OBJECT
public:
    /** `sprache` gives the caption and the button texts; `bildschirm` the
     *  desktop to centre on. */
    RestartWindow(const Language &language, QRect screen, QWidget *parent = nullptr);

    /** B2..B5 clicked: the handlers of the restart step. */
    std::function<void()> cancelClicked, disableClicked, countdownClicked, restartNowClicked;
    /** Closed by the window manager (not hidden by the program). */
    std::function<void()> onClosed;

    void setColor(uint32_t bbggrr);
    void setCountdownText(const QString &text);

    QPushButton *cancelButton, *disableButton, *countdownButton, *restartNowButton;

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace quovex::presentation

namespace quovex::presentation {

/** Gives the restart step its window: made when first shown, destroyed when the
 *  step says so. */
class RestartWindowHolder {
public:
    RestartWindowHolder(core::RestartStep &restart, const Language &language, QRect desktop);
    RestartWindow *window() const { return window_.get(); }

private:
    std::unique_ptr<RestartWindow> window_;
};

} // namespace quovex::presentation
