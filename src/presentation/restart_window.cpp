#include "presentation/restart_window.h"

#include "core/restart_step.h"
#include "presentation/colors.h"
#include "presentation/language.h"

#include <QCloseEvent>

namespace quovex::presentation {

TQuovex_restart::TQuovex_restart(const Language &sprache, QRect bildschirm, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(sprache.text(QStringLiteral("neustart.caption")));
    setFixedSize(366, 157);
    setAutoFillBackground(true);
    setFarbe(0xFFFFFF);
    move(bildschirm.center() - rect().center());

    auto knopf = [this, &sprache](const char *name, int top, std::function<void()> *handler) {
        auto *b = new QPushButton(sprache.text(QLatin1String(name) + QStringLiteral(".text")), this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(24, top, 317, 25);
        connect(b, &QPushButton::clicked, this, [handler] {
            if (*handler)
                (*handler)();
        });
        return b;
    };
    B2 = knopf("B2", 16, &B2Click);
    B3 = knopf("B3", 48, &B3Click);
    B4 = knopf("B4", 80, &B4Click);
    B5 = knopf("B5", 112, &B5Click);
    QFont fett = B2->font();
    fett.setBold(true);
    B2->setFont(fett);
}

void TQuovex_restart::setFarbe(uint32_t bbggrr)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, farbe(bbggrr));
    setPalette(p);
}

void TQuovex_restart::setB4Text(const QString &text) { B4->setText(text); }

void TQuovex_restart::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (geschlossen)
        geschlossen();
}

} // namespace quovex::presentation

namespace quovex::presentation {

RestartFensterHalter::RestartFensterHalter(core::Neustart &n, const Language &sprache, QRect desktop)
{
    core::NeustartFenster &f = n.fenster;
    f.existiert = [this] { return fenster_ != nullptr; };
    f.zeigen = [this, &n, &sprache, desktop] {
        if (!fenster_) {
            fenster_ = std::make_unique<TQuovex_restart>(sprache, desktop);
            fenster_->B2Click = [&n] { n.B2Click(); };
            fenster_->B3Click = [&n] { n.B3Click(); };
            fenster_->B4Click = [&n] { n.B4Click(); };
            fenster_->B5Click = [&n] { n.B5Click(); };
            fenster_->geschlossen = [&n] { n.fensterGeschlossen(); };
        }
        fenster_->show();
        fenster_->raise();
    };
    f.verbergen = [this] {
        if (fenster_)
            fenster_->hide();
    };
    // Later: the step may run from a button's own click handler.
    f.zerstoeren = [this] {
        if (fenster_)
            fenster_.release()->deleteLater();
    };
    f.farbe = [this](uint32_t c) {
        if (fenster_)
            fenster_->setFarbe(c);
    };
    f.b4Text = [this](const QString &t) {
        if (fenster_)
            fenster_->setB4Text(t);
    };
}

} // namespace quovex::presentation
