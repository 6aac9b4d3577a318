#include "presentation/main_window.h"

#include "diagnostics/trace.h"
#include "presentation/app_icon.h"
#include "presentation/colors.h"
#include "presentation/options_rules.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QThread>
#include <QToolTip>
#include <QWindow>

namespace quovex::presentation {
namespace {

/** Width of the frame strip that resizes the window instead of moving it. */
constexpr int kRand = 4;

Qt::CursorShape kantenCursor(Qt::Edges e)
{
    if (e == (Qt::TopEdge | Qt::LeftEdge) || e == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (e == (Qt::TopEdge | Qt::RightEdge) || e == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (e & (Qt::LeftEdge | Qt::RightEdge))
        return Qt::SizeHorCursor;
    if (e & (Qt::TopEdge | Qt::BottomEdge))
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

} // namespace

TQuovex_main::TQuovex_main(core::Monitor &monitor, QSize screen, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_(monitor), screen_(screen),
      logo_(logoBild())
{
    setWindowTitle(QStringLiteral("BFS Quovex"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    menu_ = new PopupMenu1(this);
    connect(menu_->MExit, &QAction::triggered, this, [this] {
        // Leave the menu's own event loop before the long exit path starts.
        QTimer::singleShot(0, this, &TQuovex_main::MExitClick);
    });
    connect(menu_->MOptionen, &QAction::triggered, this, &TQuovex_main::MOptionenClick);
    connect(menu_->Mfixieren, &QAction::triggered, this, &TQuovex_main::MfixierenClick);
    connect(menu_->Mpausieren, &QAction::triggered, this, &TQuovex_main::MpausierenClick);
    connect(menu_->Debugm, &QAction::triggered, this, &TQuovex_main::DebugmClick);
    // The dialog is opened from the event loop, not from inside the menu's.
    connect(menu_->Mloggen, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, &TQuovex_main::MloggenClick); });
    connect(menu_, &QMenu::aboutToShow, this, &TQuovex_main::PopupMenu1Popup);
    ziehEnde_.setSingleShot(true);
    ziehEnde_.setInterval(400);
    connect(&ziehEnde_, &QTimer::timeout, this, &TQuovex_main::ziehenBeendet);
}

void TQuovex_main::Anzeige_aktualisieren()
{
    debug_prozedur("Anzeige_aktualisieren(Sender: TObject)");
    if (!m_.cfg.expertenmodus_b) {
        Normalmodus_Anzeige();
        return;
    }
    // The graph changes with a new ping, not with every cycle: draw only when
    // something it is drawn from has changed, and then only what differs. A new
    // ping moves the picture one column to the left; the window system copies
    // that, and only the newest bar and the labels are painted.
    const quint64 stand = expertStand(m_, texte, size());
    if (stand != expertGezeichnet_ || expert_.groesse != size()) {
        const ExpertAnsicht vorher = expert_;
        expertAktualisieren(expert_, m_, texte, size());
        expertGezeichnet_ = stand;
        const ExpertUebergang u = expertUebergang(vorher, expert_);
        if (u.schieben != 0)
            scroll(-u.schieben, 0);
        update(u.neu);
    }
    if (optionen)
        optionen->adressenSchreiben();
}

void TQuovex_main::expertNeuZeichnen()
{
    expertGezeichnet_.reset();
    if (!m_.cfg.expertenmodus_b) {
        Anzeige_aktualisieren();
        return;
    }
    // The labels move before the refresh compares old and new, so the window
    // is painted whole.
    presentation::AnzNeuExp(expert_, m_, texte, size());
    Anzeige_aktualisieren();
    update();
}

void TQuovex_main::MOptionenClick()
{
    debug_prozedur("MOptionenClick(Sender: TObject)");
    m_.menu_auf = 0;
    try {
        if (optionen) {
            optionen->setVisible(!optionen->isVisible());
            settings::Settings &c = m_.cfg;
            const QPoint lage = optionenLage(QPoint(c.window_opt_left, c.window_opt_top), screen_);
            c.window_opt_left = lage.x();
            c.window_opt_top = lage.y();
            optionen->move(lage);
            return;
        }
        optionen = new TQuovex_options(m_, *this, optionenDienste);
        optionen->show();
    } catch (...) {
        delete optionen.data();
        optionen = nullptr;
    }
}

void TQuovex_main::Normalmodus_Anzeige()
{
    if (m_.cfg.expertenmodus_b)
        return;
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    const NormalAnsicht vorher = normal_;
    const bool beep = normalmodusBerechnen(normal_, m_, m_.svc.clock.now(), texte, size(),
                                           logo_.size(), buttonFace);
    if (beep && m_.hooks.beep)
        m_.hooks.beep();
    // Most cycles show what is already on the screen.
    if (!(normal_ == vorher))
        update();
}

void TQuovex_main::AnzNeuNor()
{
    normal_.label = anzNeuNor(size(), normal_.text, anzeigeFont(m_.cfg.font_size));
    normal_.labelClient = size();
    normal_.labelPunkte = m_.cfg.font_size;
    if (!m_.startphase_b)
        normal_.labelSichtbar = true;
    update();
}

void TQuovex_main::AnzNeuExp()
{
    presentation::AnzNeuExp(expert_, m_, texte, size());
    expertGezeichnet_.reset();
    update();
}

void TQuovex_main::Expertmodus()
{
    systemZiehen_ = false;
    setUpdatesEnabled(false);
    settings::Settings &c = m_.cfg;
    const bool expert = c.expertenmodus_b;
    int &left = expert ? c.window_exp_left : c.window_nor_left;
    int &top = expert ? c.window_exp_top : c.window_nor_top;
    const QSize gewuenscht = expert ? QSize(c.window_exp_width, c.window_exp_height)
                                    : QSize(c.window_nor_width, c.window_nor_height);
    const QSize groesse = gewuenscht.expandedTo(kleinsteGroesse(expert))
                              .boundedTo(groessteGroesse(expert, screen_.width()));
    const QPoint lage = positionKorrigieren(expert, QPoint(left, top), groesse, screen_);
    left = lage.x();
    top = lage.y();
    if (expert)
        expertBeginnen(expert_, m_, texte);
    expertGezeichnet_.reset();
    fensterSetzen(QRect(lage, groesse));
    groesseBegrenzen();
    if (expert)
        Anzeige_aktualisieren();
    else
        AnzNeuNor();
    setUpdatesEnabled(true);
    update();
}

void TQuovex_main::fensterSetzen(const QRect &r)
{
    if (m_.fixiert_b)
        return;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(r);
    // Where the program puts the window is where a pin holds it, also when the
    // pin comes before the window manager has placed it (start-up).
    fixLage_ = r.topLeft();
}

void TQuovex_main::groesseBegrenzen()
{
    if (m_.fixiert_b) {
        setFixedSize(size());
        return;
    }
    const bool expert = m_.cfg.expertenmodus_b;
    setMinimumSize(kleinsteGroesse(expert));
    setMaximumSize(groessteGroesse(expert, screen_.width()));
}

void TQuovex_main::setFixiert(bool fix)
{
    m_.fixiert_b = fix;
    fixLage_ = pos();
    groesseBegrenzen();
    if (fix)
        unsetCursor();
}

void TQuovex_main::Fensterlage_sp()
{
    settings::Settings &c = m_.cfg;
    const QRect g = geometry();
    if (c.expertenmodus_b) {
        c.window_exp_width = g.width();
        c.window_exp_height = g.height();
        c.window_exp_left = g.x();
        c.window_exp_top = g.y();
    } else {
        c.window_nor_width = g.width();
        c.window_nor_height = g.height();
        c.window_nor_left = g.x();
        c.window_nor_top = g.y();
    }
    if (fensterlageSchreiben)
        fensterlageSchreiben();
}

void TQuovex_main::Transparent(int t)
{
    const int deckung = 250 - std::clamp(t, 0, 250);
    setWindowOpacity(deckung / 255.0);
}

void TQuovex_main::warten(int ms)
{
    QCoreApplication::processEvents();
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

void TQuovex_main::einblenden()
{
    Transparent(250);
    show();
    // A nudge of the height makes the window lay out and paint once; it ends at
    // the size it started with, even when the minimum refused the shrink.
    const QSize start = size();
    resize(start.width(), start.height() - 1);
    resize(start);
    repaint();
    const int ziel = m_.cfg.transparenz_i;
    if (ziel <= 250) {
        const int schritt = ziel / 14;
        for (int stufe = 250; stufe >= ziel; stufe -= schritt) {
            warten(zeiten.fadePauseMs);
            Transparent(stufe);
            if (schritt <= 0)
                break;
        }
    }
    Transparent(ziel);
}

void TQuovex_main::MExitClick()
{
    if (m_.hooks.setTimerInterval)
        m_.hooks.setTimerInterval(0);
    Fensterlage_sp();
    QCoreApplication::processEvents();
    const int start = m_.cfg.transparenz_i;
    if (start < 250) {
        const int schritt = start / 10;
        for (int stufe = start; stufe < 250; stufe += schritt) {
            warten(zeiten.fadePauseMs);
            Transparent(stufe);
            if (schritt <= 0)
                break;
        }
    }
    close();
}

void TQuovex_main::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (schliesst_)
        return;
    schliesst_ = true;
    FormClose();
}

void TQuovex_main::FormClose()
{
    if (m_.hooks.setTimerInterval)
        m_.hooks.setTimerInterval(0);
    hide();
    TaskBarRemoveIcon();
    if (m_.hooks.inispeichern)
        m_.hooks.inispeichern();
    // Workers and echoes still out may hand their results back meanwhile; those
    // kept for the cycle are fetched here, as the cycle no longer runs.
    const auto abwarten = [this] {
        m_.ergebnisseAbholen();
        warten(5);
    };
    QElapsedTimer uhr;
    uhr.start();
    while (uhr.elapsed() <= zeiten.abschlussWarteMs)
        abwarten();
    uhr.restart();
    while (m_.offene_threads_i > 0 && uhr.elapsed() < zeiten.threadWarteMs)
        abwarten();
    diagnoseSchliessen();
    delete optionen.data();
    m_.stop();
    verlassen();
}

void TQuovex_main::DebugmClick()
{
    m_.menu_auf = 0;
    if (!debug_)
        debug_ = new TQuovex_debug(m_, diagnose, this);
    debug_->setVisible(!debug_->isVisible());
}

void TQuovex_main::diagnoseSchliessen()
{
    delete debug_.data();
}

void TQuovex_main::verlassen()
{
    // Queued, so that it also ends a loop that is only about to start (a signal
    // during the fade-in).
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TQuovex_main::sitzungsEnde()
{
    if (schliesst_)
        return;
    if (startLaeuft_) {
        endeVorgemerkt_ = true;
        // A box start-up waits on (the hot key's) would hold the end up until
        // the session manager kills the program.
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            box->reject();
        return;
    }
    schliesst_ = true;
    if (m_.hooks.setTimerInterval)
        m_.hooks.setTimerInterval(0);
    Fensterlage_sp();
    if (m_.hooks.inispeichern)
        m_.hooks.inispeichern();
    diagnoseSchliessen();
    m_.stop();
    verlassen();
}

void TQuovex_main::startBeginnt()
{
    startLaeuft_ = true;
}

void TQuovex_main::startBeendet()
{
    startLaeuft_ = false;
    if (endeVorgemerkt_)
        sitzungsEnde();
}

void TQuovex_main::PopupMenu1Popup()
{
    menu_->texteSetzen(texte);
    menu_->Mfixieren->setChecked(m_.fixiert_b);
    menu_->Mloggen->setChecked(m_.cfg.loggen_b);
    menu_->Mpausieren->setChecked(m_.pausiert_b);
    menu_->startphaseSperre(m_.startphase_b);
    if (!m_.startphase_b)
        m_.menu_auf = m_.svc.clock.zeitMs();
}

void TQuovex_main::MfixierenClick()
{
    setFixiert(menu_->Mfixieren->isChecked());
    Fensterlage_sp();
}

void TQuovex_main::MpausierenClick()
{
    m_.pausiert_b = menu_->Mpausieren->isChecked();
    Fensterlage_sp();
}

void TQuovex_main::debugmZeigen()
{
    m_.menu_auf = 0;
    menu_->Debugm->setVisible(true);
}

void TQuovex_main::Logdatei_speichern()
{
    if (m_.hooks.logdateiSpeichern)
        m_.hooks.logdateiSpeichern();
}

void TQuovex_main::mloggenHaken(bool an) { menu_->Mloggen->setChecked(an); }

void TQuovex_main::MloggenClick()
{
    settings::Settings &c = m_.cfg;
    if (c.loggen_b) {
        c.loggen_b = false;
        Logdatei_speichern();
    } else {
        const QString gewaehlt = logDateiWaehlen
            ? logDateiWaehlen(c.logdir_s, c.logfile_s, texte.logDialogTitel)
            : logDialog(c.logdir_s, c.logfile_s, texte.logDialogTitel);
        if (!gewaehlt.isEmpty()) {
            const QFileInfo info(gewaehlt);
            c.logdir_s = info.absolutePath() + QLatin1Char('/');
            c.logfile_s = info.fileName();
            if (diagnoseZeile) {
                diagnoseZeile(QStringLiteral("SaveDialog1.FileName") + info.absoluteFilePath());
                diagnoseZeile(QStringLiteral("LogDir:") + c.logdir_s);
                diagnoseZeile(QStringLiteral("Logfile:") + c.logfile_s);
            }
            if (info.exists())
                melden(c.logfile_s + texte.logWeiterText);
            c.loggen_b = true;
        }
    }
    menu_->Mloggen->setChecked(c.loggen_b);
}

QString TQuovex_main::logDialog(const QString &ordner, const QString &datei, const QString &titel)
{
    QFileDialog d(this, titel, ordner);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(QStringLiteral("log"));
    // "*": on this system many files have no dot in their name.
    d.setNameFilters({QStringLiteral("Log-File (*.log)"), QStringLiteral("all (*)")});
    // Choosing an existing file is the normal way to go on with it.
    d.setOption(QFileDialog::DontConfirmOverwrite);
    d.selectFile(datei);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().front();
}

void TQuovex_main::melden(const QString &text)
{
    if (meldung) {
        meldung(text);
        return;
    }
    nichtModaleMeldung(text, this);
}

void nichtModaleMeldung(const QString &text, QWidget *eltern, bool warnung)
{
    auto *box = new QMessageBox(warnung ? QMessageBox::Warning : QMessageBox::Information,
                                QStringLiteral("BFS Quovex"), text, QMessageBox::Ok, eltern);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void WiederkehrendeMeldung::zeigen(const QString &text)
{
    // A box the user has just closed may not be deleted yet: that one is done.
    if (box_ && box_->isVisible()) {
        box_->setText(text);
        box_->raise();
        return;
    }
    box_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("BFS Quovex"), text, QMessageBox::Ok, eltern_);
    box_->setAttribute(Qt::WA_DeleteOnClose);
    box_->show();
}

void TQuovex_main::TaskBarAddIcon()
{
    if (!tray_) {
        tray_ = new QSystemTrayIcon(programmSymbol(), this);
        tray_->setToolTip(QStringLiteral("Quovex"));
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger)
                klick_auf_icon_lmt();
            else if (r == QSystemTrayIcon::Context)
                klick_auf_icon_rmt();
        });
    }
    tray_->show();
}

void TQuovex_main::TaskBarRemoveIcon()
{
    if (tray_)
        tray_->hide();
    // The window is never hidden for the icon; nothing to show again.
}

void TQuovex_main::klick_auf_icon_lmt()
{
    Fenster_nach_vorne(this);
    // An options window the user has hidden stays hidden; one that is open
    // (minimised or behind others) comes to the front above the main window.
    if (optionen && optionen->isVisible())
        Fenster_nach_vorne(optionen);
}

void TQuovex_main::klick_auf_icon_rmt()
{
    klick_auf_icon_lmt();
    menu_->popup(QCursor::pos());
}

void TQuovex_main::Fenster_nach_vorne(QWidget *fenster)
{
    if (fenster->isMinimized())
        fenster->showNormal();
    fenster->show();
    fenster->raise();
    fenster->activateWindow();
}

void TQuovex_main::lonoffVerbergen()
{
    normal_.labelSichtbar = false;
    update();
}

void TQuovex_main::lonoffTextLeeren() { normal_.text.clear(); }

void TQuovex_main::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    if (m_.cfg.expertenmodus_b && expert_.groesse.isValid()) {
        expertMalen(p, e->region(), expert_);
        return;
    }
    QImage bild(size(), QImage::Format_RGB32);
    normalZeichnen(bild, normal_, logo_, anzeigeFont(m_.cfg.font_size));
    p.drawImage(0, 0, bild);
}

void TQuovex_main::resizeEvent(QResizeEvent *)
{
    Anzeige_aktualisieren();
}

void TQuovex_main::moveEvent(QMoveEvent *)
{
    if (m_.fixiert_b && pos() != fixLage_) {
        // Moved from outside (the window manager's keyboard move, say): go back.
        QTimer::singleShot(0, this, [this] {
            if (m_.fixiert_b)
                move(fixLage_);
        });
        return;
    }
    if (systemZiehen_)
        ziehEnde_.start();
}

Qt::Edges TQuovex_main::randKanten(QPoint pos) const
{
    Qt::Edges e;
    if (pos.x() < kRand)
        e |= Qt::LeftEdge;
    if (pos.x() >= width() - kRand)
        e |= Qt::RightEdge;
    if (pos.y() < kRand)
        e |= Qt::TopEdge;
    if (pos.y() >= height() - kRand)
        e |= Qt::BottomEdge;
    return e;
}

void TQuovex_main::mousePressEvent(QMouseEvent *event)
{
    m_.menu_auf = 0;
    systemZiehen_ = false;
    if (event->button() != Qt::LeftButton || m_.fixiert_b)
        return;
    const Qt::Edges kanten = randKanten(event->position().toPoint());
    QWindow *w = windowHandle();
    if (kanten) {
        if (w && w->startSystemResize(kanten))
            return;
        handziehen_ = Handziehen::Groesse;
        handKanten_ = kanten;
    } else {
        if (w && w->startSystemMove()) {
            // The window manager runs the move; it ends when the window stops moving.
            systemZiehen_ = true;
            ziehEnde_.start();
            return;
        }
        handziehen_ = Handziehen::Bewegen;
    }
    handStart_ = event->globalPosition().toPoint();
    handGeometrie_ = geometry();
}

void TQuovex_main::mouseMoveEvent(QMouseEvent *event)
{
    if (handziehen_ == Handziehen::Nein) {
        if (!m_.fixiert_b)
            setCursor(kantenCursor(randKanten(event->position().toPoint())));
        return;
    }
    if (m_.fixiert_b)
        return;
    const QPoint d = event->globalPosition().toPoint() - handStart_;
    if (handziehen_ == Handziehen::Bewegen) {
        move(handGeometrie_.topLeft() + d);
        return;
    }
    QRect r = handGeometrie_;
    if (handKanten_ & Qt::LeftEdge)
        r.setLeft(r.left() + d.x());
    if (handKanten_ & Qt::RightEdge)
        r.setRight(r.right() + d.x());
    if (handKanten_ & Qt::TopEdge)
        r.setTop(r.top() + d.y());
    if (handKanten_ & Qt::BottomEdge)
        r.setBottom(r.bottom() + d.y());
    const QSize g = r.size().expandedTo(minimumSize()).boundedTo(maximumSize());
    if (handKanten_ & Qt::LeftEdge)
        r.setLeft(r.right() - g.width() + 1);
    if (handKanten_ & Qt::TopEdge)
        r.setTop(r.bottom() - g.height() + 1);
    r.setSize(g);
    setGeometry(r);
}

void TQuovex_main::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const bool bewegt = handziehen_ == Handziehen::Bewegen || systemZiehen_;
    handziehen_ = Handziehen::Nein;
    systemZiehen_ = false;
    if (bewegt)
        ziehenBeendet();
}

void TQuovex_main::ziehenBeendet()
{
    // The window manager's move loop may pause and go on; later moves restart
    // the timer until the next press, so the final place is the one stored.
    ziehEnde_.stop();
    Fensterlage_sp();
}

void TQuovex_main::contextMenuEvent(QContextMenuEvent *event)
{
    menu_->popup(event->globalPos());
}

bool TQuovex_main::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_.cfg.expertenmodus_b) {
        auto *hilfe = static_cast<QHelpEvent *>(event);
        for (int i = 0; i < kLanzAnzahl; ++i) {
            const ExpertLabel &l = expert_.labels[size_t(i)];
            // The gateway label has a hint text but does not show it.
            if (i != Lanzrip && l.sichtbar && l.rect.contains(hilfe->pos()) && !l.hint.isEmpty()) {
                QToolTip::showText(hilfe->globalPos(), l.hint, this, l.rect, 5000);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void TQuovex_main::hotkeyDienstSetzen(platform::Hotkey *dienst)
{
    adressHotkey_ = std::make_unique<AddressHotkey>(m_, dienst);
}

bool TQuovex_main::Hotkey_initialisieren()
{
    if (!adressHotkey_)
        adressHotkey_ = std::make_unique<AddressHotkey>(m_, nullptr);
    return adressHotkey_->Hotkey_initialisieren();
}

} // namespace quovex::presentation
