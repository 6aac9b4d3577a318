#pragma once

#include <QPushButton>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace quovex::core {
class Neustart;
}

namespace quovex::presentation {

class Language;

/** The restart countdown window: frameless, always on top, centred, 366 × 157,
 *  four buttons. It holds no state of its own; each button calls its handler. */
class TQuovex_restart : public QWidget {
    Q_OBJECT
public:
    /** `sprache` gives the caption and the button texts; `bildschirm` the
     *  desktop to centre on. */
    TQuovex_restart(const Language &sprache, QRect bildschirm, QWidget *parent = nullptr);

    /** B2..B5 clicked: the handlers of the restart step. */
    std::function<void()> B2Click, B3Click, B4Click, B5Click;
    /** Closed by the window manager (not hidden by the program). */
    std::function<void()> geschlossen;

    void setFarbe(uint32_t bbggrr);
    void setB4Text(const QString &text);

    QPushButton *B2, *B3, *B4, *B5;

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace quovex::presentation

namespace quovex::presentation {

/** Gives the restart step its window: made when first shown, destroyed when the
 *  step says so. */
class RestartFensterHalter {
public:
    RestartFensterHalter(core::Neustart &neustart, const Language &sprache, QRect desktop);
    TQuovex_restart *fenster() const { return fenster_.get(); }

private:
    std::unique_ptr<TQuovex_restart> fenster_;
};

} // namespace quovex::presentation
