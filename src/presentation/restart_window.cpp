#include "presentation/restart_window.h"

#include "core/restart_step.h"
#include "presentation/colors.h"
#include "presentation/language.h"

#include <QCloseEvent>

namespace quovex::presentation {

RestartWindow::RestartWindow(const Language &language, QRect screen, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(language.text(QStringLiteral("neustart.caption")));
    setFixedSize(366, 157);
    setAutoFillBackground(true);
    setColor(0xFFFFFF);
    move(screen.center() - rect().center());

    auto makeButton = [this, &language](const char *name, int top, std::function<void()> *handler) {
        auto *b
            = new QPushButton(language.text(QLatin1String(name) + QStringLiteral(".text")), this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(24, top, 317, 25);
        connect(b, &QPushButton::clicked, this, [handler] {
            if (*handler)
                (*handler)();
        });
        return b;
    };
    cancelButton = makeButton("B2", 16, &cancelClicked);
    disableButton = makeButton("B3", 48, &disableClicked);
    countdownButton = makeButton("B4", 80, &countdownClicked);
    restartNowButton = makeButton("B5", 112, &restartNowClicked);
    QFont boldFont = cancelButton->font();
    boldFont.setBold(true);
    cancelButton->setFont(boldFont);
}

void RestartWindow::setColor(uint32_t bbggrr)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, toQColor(bbggrr));
    setPalette(p);
}

void RestartWindow::setCountdownText(const QString &text)
{
    countdownButton->setText(text);
}

void RestartWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (onClosed)
        onClosed();
}

} // namespace quovex::presentation

namespace quovex::presentation {

RestartWindowHolder::RestartWindowHolder(core::RestartStep &n, const Language &language,
                                         QRect desktop)
{
    core::RestartWindowHooks &f = n.window;
    f.exists = [this] { return window_ != nullptr; };
    f.show = [this, &n, &language, desktop] {
        if (!window_) {
            window_ = std::make_unique<RestartWindow>(language, desktop);
            window_->cancelClicked = [&n] { n.cancelClicked(); };
            window_->disableClicked = [&n] { n.disableClicked(); };
            window_->countdownClicked = [&n] { n.countdownClicked(); };
            window_->restartNowClicked = [&n] { n.restartNowClicked(); };
            window_->onClosed = [&n] { n.windowClosed(); };
        }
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
