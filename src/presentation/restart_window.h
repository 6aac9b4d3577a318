#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class RestartWindow;
}

namespace quovex::core {
class RestartStep;
}

namespace quovex::presentation {

class Language;

/** The restart countdown window (form restart_window.ui): frameless, always on
 *  top, centred on the desktop, four buttons. It holds no state of its own:
 *  each button and a close by the window manager is a command of the restart
 *  step, which also sets the colour and the countdown text. */
class RestartWindow : public QWidget {
    Q_OBJECT
public:
    /** `language` gives the caption and the button texts; `screen` the desktop
     *  to centre on. */
    RestartWindow(core::RestartStep &step, const Language &language, QRect screen,
                  QWidget *parent = nullptr);
    ~RestartWindow() override;

    void setColor(uint32_t bbggrr);
    void setCountdownText(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    core::RestartStep &step_;
    std::unique_ptr<Ui::RestartWindow> ui_;
};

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
