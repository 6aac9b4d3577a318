#include "presentation/restart_window.h"

#include "core/restart_step.h"
#include "presentation/colors.h"
#include "presentation/language.h"
#include "ui_restart_window.h"

#include <QCloseEvent>

namespace quovex::presentation {

RestartWindow::RestartWindow(core::RestartStep &step, const Language &language, QRect screen,
                             QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), step_(step),
      ui_(std::make_unique<Ui::RestartWindow>())
{
    ui_->setupUi(this);
    // The form names its root; this window has never had an object name, and
    // scripts find it by its caption.
    setObjectName(QString());
    setWindowTitle(language.text(QStringLiteral("neustart.caption")));
    for (QPushButton *button : {ui_->B2, ui_->B3, ui_->B4, ui_->B5})
        button->setText(language.text(button->objectName() + QStringLiteral(".text")));
    move(screen.center() - rect().center());

    connect(ui_->B2, &QPushButton::clicked, this, [this] { step_.cancelClicked(); });
    connect(ui_->B3, &QPushButton::clicked, this, [this] { step_.disableClicked(); });
    connect(ui_->B4, &QPushButton::clicked, this, [this] { step_.countdownClicked(); });
    connect(ui_->B5, &QPushButton::clicked, this, [this] { step_.restartNowClicked(); });
}

RestartWindow::~RestartWindow() = default;

void RestartWindow::setColor(uint32_t bbggrr)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, toQColor(bbggrr));
    setPalette(p);
}

void RestartWindow::setCountdownText(const QString &text)
{
    ui_->B4->setText(text);
}

void RestartWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    step_.windowClosed();
}

RestartWindowHolder::RestartWindowHolder(core::RestartStep &n, const Language &language,
                                         QRect desktop)
{
    core::RestartWindowHooks &f = n.window;
    f.exists = [this] { return window_ != nullptr; };
    f.show = [this, &n, &language, desktop] {
        if (!window_)
            window_ = std::make_unique<RestartWindow>(n, language, desktop);
        window_->show();
        window_->raise();
    };
    f.hide = [this] {
        if (window_)
            window_->hide();
    };
    // Later: the step may run from a button's own click handler.
    f.destroy = [this] {
        if (window_)
            window_.release()->deleteLater();
    };
    f.setColor = [this](uint32_t c) {
        if (window_)
            window_->setColor(c);
    };
    f.setCountdownText = [this](const QString &t) {
        if (window_)
            window_->setCountdownText(t);
    };
}

} // namespace quovex::presentation
