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
#include <QToolTip>
#include <QWindow>

namespace quovex::presentation {
namespace {

/** Width of the frame strip that resizes the window instead of moving it. */
constexpr int kFrameWidth = 4;

Qt::CursorShape edgeCursor(Qt::Edges e)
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

MainWindow::MainWindow(core::Monitor &monitor, QSize screen, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_(monitor), screen_(screen),
      logo_(logoImage())
{
    setWindowTitle(QStringLiteral("BFS Quovex"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    menu_ = new PopupMenuWidget(this);
    connect(menu_->exitAction, &QAction::triggered, this, [this] {
        // Leave the menu's own event loop before the long exit path starts.
        QTimer::singleShot(0, this, &MainWindow::onExitClicked);
    });
    connect(menu_->optionsAction, &QAction::triggered, this, &MainWindow::onOptionsClicked);
    connect(menu_->historyAction, &QAction::triggered, this, &MainWindow::onHistoryClicked);
    connect(menu_->pinAction, &QAction::triggered, this, &MainWindow::onPinClicked);
    connect(menu_->pauseAction, &QAction::triggered, this, &MainWindow::onPauseClicked);
    connect(menu_->debugAction, &QAction::triggered, this, &MainWindow::onDebugClicked);
    // The dialog is opened from the event loop, not from inside the menu's.
    connect(menu_->logAction, &QAction::triggered, this,
            [this] { QTimer::singleShot(0, this, &MainWindow::onLogClicked); });
    connect(menu_, &QMenu::aboutToShow, this, &MainWindow::onMenuAboutToShow);
    dragEndTimer_.setSingleShot(true);
    dragEndTimer_.setInterval(400);
    connect(&dragEndTimer_, &QTimer::timeout, this, &MainWindow::onDragFinished);
    connect(drainTimer_, &QTimer::timeout, this, &MainWindow::drainStep);
}

void MainWindow::updateDisplay()
{
    traceProcedure("Anzeige_aktualisieren(Sender: TObject)");
    if (!m_.settings().expertMode) {
        updateNormalDisplay();
        return;
    }
    // The graph changes with a new ping, not with every cycle: draw only when
    // something it is drawn from has changed, and then only what differs. A new
    // ping moves the picture one column to the left; the window system copies
    // that, and only the newest bar and the labels are painted.
    const quint64 fingerprint = expertFingerprint(m_, texts, size());
    if (fingerprint != expertFingerprint_ || expert_.clientSize != size()) {
        const ExpertDisplay before = expert_;
        updateExpertDisplay(expert_, m_, texts, size());
        expertFingerprint_ = fingerprint;
        const ExpertTransition u = expertTransition(before, expert_);
        if (u.shift != 0)
            scroll(-u.shift, 0);
        update(u.dirty);
    }
    if (optionsWindow)
        optionsWindow->showAddresses();
}

void MainWindow::redrawExpertDisplay()
{
    expertFingerprint_.reset();
    if (!m_.settings().expertMode) {
        updateDisplay();
        return;
    }
    // The labels move before the refresh compares old and new, so the window
    // is painted whole.
    presentation::layoutExpertLabels(expert_, m_, texts, size());
    updateDisplay();
    update();
}

void MainWindow::onOptionsClicked()
{
    traceProcedure("MOptionenClick(Sender: TObject)");
    m_.menuClosed();
    try {
        if (optionsWindow) {
            optionsWindow->setVisible(!optionsWindow->isVisible());
            settings::Settings &c = m_.settings();
            const QPoint position
                = optionsWindowPosition(QPoint(c.optionsWindowLeft, c.optionsWindowTop), screen_);
            c.optionsWindowLeft = position.x();
            c.optionsWindowTop = position.y();
            optionsWindow->move(position);
            return;
        }
        OptionsWindow *o = new OptionsWindow(m_, optionsServices, screen_);
        optionsWindow = o;
        connect(o, &OptionsWindow::geometryToStore, this, &MainWindow::storeGeometry);
        connect(o, &OptionsWindow::modeChanged, this, &MainWindow::applyExpertMode);
        connect(o, &OptionsWindow::pinnedToRestore, this, &MainWindow::setPinned);
        connect(o, &OptionsWindow::normalLabelChanged, this, &MainWindow::layoutNormalLabel);
        connect(o, &OptionsWindow::expertLayoutChanged, this, &MainWindow::redrawExpertDisplay);
        connect(o, &OptionsWindow::displaySettingsChanged, this, &MainWindow::updateDisplay);
        connect(o, &OptionsWindow::transparencyChanged, this, &MainWindow::setTransparency);
        connect(o, &OptionsWindow::debugItemRequested, this, &MainWindow::showDebugItem);
        o->show();
    } catch (...) {
        delete optionsWindow.data();
        optionsWindow = nullptr;
    }
}

void MainWindow::updateNormalDisplay()
{
    if (m_.settings().expertMode)
        return;
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    const NormalDisplay before = normal_;
    const bool beep = computeNormalDisplay(normal_, m_, m_.services().clock.now(), texts, size(),
                                           logo_.size(), buttonFace);
    if (beep)
        m_.requestBeep();
    // Most cycles show what is already on the screen.
    if (!(normal_ == before))
        update();
}

void MainWindow::layoutNormalLabel()
{
    normal_.label = normalLabelRect(size(), normal_.text, displayFont(m_.settings().fontSize));
    normal_.labelClient = size();
    normal_.labelPointSize = m_.settings().fontSize;
    if (!m_.inStartUp())
        normal_.labelVisible = true;
    update();
}

void MainWindow::layoutExpertLabels()
{
    presentation::layoutExpertLabels(expert_, m_, texts, size());
    expertFingerprint_.reset();
    update();
}

void MainWindow::applyExpertMode()
{
    systemDrag_ = false;
    setUpdatesEnabled(false);
    settings::Settings &c = m_.settings();
    const bool expert = c.expertMode;
    int &left = expert ? c.expertWindowLeft : c.normalWindowLeft;
    int &top = expert ? c.expertWindowTop : c.normalWindowTop;
    const QSize requestedSize = expert ? QSize(c.expertWindowWidth, c.expertWindowHeight)
                                       : QSize(c.normalWindowWidth, c.normalWindowHeight);
    const QSize windowSize = requestedSize.expandedTo(minimumWindowSize(expert))
                                 .boundedTo(maximumWindowSize(expert, screen_.width()));
    const QPoint position = correctedPosition(expert, QPoint(left, top), windowSize, screen_);
    left = position.x();
    top = position.y();
    if (expert)
        beginExpertDisplay(expert_, m_, texts);
    expertFingerprint_.reset();
    placeWindow(QRect(position, windowSize));
    applySizeLimits();
    if (expert)
        updateDisplay();
    else
        layoutNormalLabel();
    setUpdatesEnabled(true);
    update();
}

void MainWindow::placeWindow(const QRect &r)
{
    if (m_.pinned())
        return;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(r);
    // Where the program puts the window is where a pin holds it, also when the
    // pin comes before the window manager has placed it (start-up).
    pinnedPosition_ = r.topLeft();
}

void MainWindow::applySizeLimits()
{
    if (m_.pinned()) {
        setFixedSize(size());
        return;
    }
    const bool expert = m_.settings().expertMode;
    setMinimumSize(minimumWindowSize(expert));
    setMaximumSize(maximumWindowSize(expert, screen_.width()));
}

void MainWindow::setPinned(bool pinned)
{
    m_.setPinned(pinned);
    pinnedPosition_ = pos();
    applySizeLimits();
    if (pinned)
        unsetCursor();
}

void MainWindow::storeGeometry()
{
    settings::Settings &c = m_.settings();
    const QRect g = geometry();
    if (c.expertMode) {
        c.expertWindowWidth = g.width();
        c.expertWindowHeight = g.height();
        c.expertWindowLeft = g.x();
        c.expertWindowTop = g.y();
    } else {
        c.normalWindowWidth = g.width();
        c.normalWindowHeight = g.height();
        c.normalWindowLeft = g.x();
        c.normalWindowTop = g.y();
    }
    if (writeGeometry)
        writeGeometry();
}

void MainWindow::setTransparency(int t)
{
    const int opacity = 250 - std::clamp(t, 0, 250);
    setWindowOpacity(opacity / 255.0);
}

void MainWindow::fadeIn(std::function<void()> done)
{
    setTransparency(250);
    show();
    // A nudge of the height makes the window lay out and paint once; it ends at
    // the size it started with, even when the minimum refused the shrink.
    const QSize start = size();
    resize(start.width(), start.height() - 1);
    resize(start);
    repaint();
    const int targetLevel = m_.settings().transparency;
    fade_->run(
        fadeInLevels(targetLevel), timings.fadePauseMs, [this](int level) { setTransparency(level); },
        [this, targetLevel, done = std::move(done)] {
            setTransparency(targetLevel);
            if (done)
                done();
        });
}

void MainWindow::onExitClicked()
{
    if (exiting_ || closing_)
        return;
    exiting_ = true;
    m_.setTimerInterval(0);
    storeGeometry();
    fade_->run(
        fadeOutLevels(m_.settings().transparency), timings.fadePauseMs,
        [this](int level) { setTransparency(level); }, [this] { close(); });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (closing_)
        return;
    closing_ = true;
    shutdown();
}

void MainWindow::shutdown()
{
    m_.setTimerInterval(0);
    fade_->run({}, 0, {}, {}); // a fade still running ends here
    hide();
    hideTrayIcon();
    m_.saveSettings();
    // Workers and echoes still out may hand their results back meanwhile; those
    // kept for the cycle are fetched here, as the cycle no longer runs. First a
    // fixed time, then as long as pings are out, at most a further limit.
    waitingForWorkers_ = false;
    closeWait_.start();
    drainTimer_->start(kDrainPauseMs);
    drainStep();
}

void MainWindow::drainStep()
{
    m_.collectResults();
    if (!waitingForWorkers_) {
        if (closeWait_.elapsed() <= timings.finalWaitMs)
            return;
        waitingForWorkers_ = true;
        closeWait_.restart();
    }
    if (m_.probesInFlight() > 0 && closeWait_.elapsed() < timings.workerWaitMs)
        return;
    drainTimer_->stop();
    closeDebugWindow();
    delete optionsWindow.data();
    delete historyWindow.data();
    m_.stop();
    quitEventLoop();
}

void MainWindow::onHistoryClicked()
{
    m_.menuClosed();
    if (!historyWindow) {
        HistoryServices services = historyServices;
        const core::Services &monitorServices = m_.services();
        if (!services.workers)
            services.workers = &monitorServices.workers;
        if (!services.nowMs)
            services.nowMs
                = [&clock = monitorServices.clock] { return clock.now().toMSecsSinceEpoch(); };
        historyWindow = new HistoryWindow(std::move(services));
    }
    bringToFront(historyWindow);
}

void MainWindow::onDebugClicked()
{
    m_.menuClosed();
    if (!debugWindow_)
        debugWindow_ = new DebugWindow(m_, debugServices, this);
    debugWindow_->setVisible(!debugWindow_->isVisible());
}

void MainWindow::closeDebugWindow()
{
    delete debugWindow_.data();
}

void MainWindow::quitEventLoop()
{
    // Queued, so that it also ends a loop that is only about to start (a signal
    // during the fade-in).
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void MainWindow::endSession()
{
    if (closing_)
        return;
    if (startingUp_) {
        endPending_ = true;
        // A box start-up waits on (the hot key's) would hold the end up until
        // the session manager kills the program.
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            box->reject();
        return;
    }
    closing_ = true;
    m_.setTimerInterval(0);
    storeGeometry();
    m_.saveSettings();
    closeDebugWindow();
    m_.stop();
    quitEventLoop();
}

void MainWindow::beginStartUp()
{
    startingUp_ = true;
}

void MainWindow::finishStartUp()
{
    startingUp_ = false;
    if (endPending_)
        endSession();
}

void MainWindow::onMenuAboutToShow()
{
    menu_->setTexts(texts);
    menu_->pinAction->setChecked(m_.pinned());
    menu_->logAction->setChecked(m_.settings().logging);
    menu_->pauseAction->setChecked(m_.paused());
    menu_->lockForStartUp(m_.inStartUp());
    if (!m_.inStartUp())
        m_.menuOpened();
}

void MainWindow::onPinClicked()
{
    setPinned(menu_->pinAction->isChecked());
    storeGeometry();
}

void MainWindow::onPauseClicked()
{
    m_.pause(menu_->pauseAction->isChecked());
    storeGeometry();
}

void MainWindow::showDebugItem()
{
    m_.menuClosed();
    menu_->debugAction->setVisible(true);
}

void MainWindow::writeLog()
{
    m_.saveLog();
}

void MainWindow::setLogChecked(bool on)
{
    menu_->logAction->setChecked(on);
}

void MainWindow::onLogClicked()
{
    settings::Settings &c = m_.settings();
    if (c.logging) {
        c.logging = false;
        writeLog();
    } else {
        const QString chosen = chooseLogFile
                                   ? chooseLogFile(c.logDir, c.logFile, texts.logDialogTitle)
                                   : logDialog(c.logDir, c.logFile, texts.logDialogTitle);
        if (!chosen.isEmpty()) {
            const QFileInfo info(chosen);
            c.logDir = info.absolutePath() + QLatin1Char('/');
            c.logFile = info.fileName();
            if (diagnosticsLine) {
                diagnosticsLine(QStringLiteral("SaveDialog1.FileName") + info.absoluteFilePath());
                diagnosticsLine(QStringLiteral("LogDir:") + c.logDir);
                diagnosticsLine(QStringLiteral("Logfile:") + c.logFile);
            }
            if (info.exists())
                notify(c.logFile + texts.logContinuedText);
            c.logging = true;
        }
    }
    menu_->logAction->setChecked(c.logging);
}

QString MainWindow::logDialog(const QString &folder, const QString &fileName, const QString &title)
{
    QFileDialog d(this, title, folder);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(QStringLiteral("log"));
    // "*": on this system many files have no dot in their name.
    d.setNameFilters({QStringLiteral("Log-File (*.log)"), QStringLiteral("all (*)")});
    // Choosing an existing file is the normal way to go on with it.
    d.setOption(QFileDialog::DontConfirmOverwrite);
    d.selectFile(fileName);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().front();
}

void MainWindow::notify(const QString &text)
{
    if (message) {
        message(text);
        return;
    }
    showNonModalMessage(text, this);
}

void showNonModalMessage(const QString &text, QWidget *parent, bool warning)
{
    auto *box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information,
                                QStringLiteral("BFS Quovex"), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void RecurringWarning::show(const QString &text)
{
    // A box the user has just closed may not be deleted yet: that one is done.
    if (box_ && box_->isVisible()) {
        box_->setText(text);
        box_->raise();
        return;
    }
    box_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("BFS Quovex"), text,
                           QMessageBox::Ok, parent_);
    box_->setAttribute(Qt::WA_DeleteOnClose);
    box_->show();
}

void MainWindow::showTrayIcon()
{
    if (!tray_) {
        tray_ = new QSystemTrayIcon(programIcon(), this);
        tray_->setToolTip(QStringLiteral("Quovex"));
        connect(tray_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason r) {
                    if (r == QSystemTrayIcon::Trigger)
                        onTrayLeftClick();
                    else if (r == QSystemTrayIcon::Context)
                        onTrayRightClick();
                });
    }
    tray_->show();
}

void MainWindow::hideTrayIcon()
{
    if (tray_)
        tray_->hide();
    // The window is never hidden for the icon; nothing to show again.
}

void MainWindow::onTrayLeftClick()
{
    bringToFront(this);
    // An options window the user has hidden stays hidden; one that is open
    // (minimised or behind others) comes to the front above the main window.
    if (optionsWindow && optionsWindow->isVisible())
        bringToFront(optionsWindow);
}

void MainWindow::onTrayRightClick()
{
    onTrayLeftClick();
    menu_->popup(QCursor::pos());
}

void MainWindow::bringToFront(QWidget *window)
{
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::hideStatusLabel()
{
    normal_.labelVisible = false;
    update();
}

void MainWindow::clearStatusText()
{
    normal_.text.clear();
}

void MainWindow::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    if (m_.settings().expertMode && expert_.clientSize.isValid()) {
        paintExpertDisplay(p, e->region(), expert_);
        return;
    }
    QImage image(size(), QImage::Format_RGB32);
    drawNormalDisplay(image, normal_, logo_, displayFont(m_.settings().fontSize));
    p.drawImage(0, 0, image);
}

void MainWindow::resizeEvent(QResizeEvent *)
{
    updateDisplay();
}

void MainWindow::moveEvent(QMoveEvent *)
{
    if (m_.pinned() && pos() != pinnedPosition_) {
        // Moved from outside (the window manager's keyboard move, say): go back.
        QTimer::singleShot(0, this, [this] {
            if (m_.pinned())
                move(pinnedPosition_);
        });
        return;
    }
    if (systemDrag_)
        dragEndTimer_.start();
}

Qt::Edges MainWindow::edgesAt(QPoint pos) const
{
    Qt::Edges e;
    if (pos.x() < kFrameWidth)
        e |= Qt::LeftEdge;
    if (pos.x() >= width() - kFrameWidth)
        e |= Qt::RightEdge;
    if (pos.y() < kFrameWidth)
        e |= Qt::TopEdge;
    if (pos.y() >= height() - kFrameWidth)
        e |= Qt::BottomEdge;
    return e;
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    m_.menuClosed();
    systemDrag_ = false;
    if (event->button() != Qt::LeftButton || m_.pinned())
        return;
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    QWindow *w = windowHandle();
    if (edges) {
        if (w && w->startSystemResize(edges))
            return;
        manualDrag_ = ManualDrag::Resize;
        dragEdges_ = edges;
    } else {
        if (w && w->startSystemMove()) {
            // The window manager runs the move; it ends when the window stops moving.
            systemDrag_ = true;
            dragEndTimer_.start();
            return;
        }
        manualDrag_ = ManualDrag::Move;
    }
    dragStart_ = event->globalPosition().toPoint();
    dragStartGeometry_ = geometry();
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (manualDrag_ == ManualDrag::None) {
        if (!m_.pinned())
            setCursor(edgeCursor(edgesAt(event->position().toPoint())));
        return;
    }
    if (m_.pinned())
        return;
    const QPoint d = event->globalPosition().toPoint() - dragStart_;
    if (manualDrag_ == ManualDrag::Move) {
        move(dragStartGeometry_.topLeft() + d);
        return;
    }
    QRect r = dragStartGeometry_;
    if (dragEdges_ & Qt::LeftEdge)
        r.setLeft(r.left() + d.x());
    if (dragEdges_ & Qt::RightEdge)
        r.setRight(r.right() + d.x());
    if (dragEdges_ & Qt::TopEdge)
        r.setTop(r.top() + d.y());
    if (dragEdges_ & Qt::BottomEdge)
        r.setBottom(r.bottom() + d.y());
    const QSize g = r.size().expandedTo(minimumSize()).boundedTo(maximumSize());
    if (dragEdges_ & Qt::LeftEdge)
        r.setLeft(r.right() - g.width() + 1);
    if (dragEdges_ & Qt::TopEdge)
        r.setTop(r.bottom() - g.height() + 1);
    r.setSize(g);
    setGeometry(r);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const bool moved = manualDrag_ == ManualDrag::Move || systemDrag_;
    manualDrag_ = ManualDrag::None;
    systemDrag_ = false;
    if (moved)
        onDragFinished();
}

void MainWindow::onDragFinished()
{
    // The window manager's move loop may pause and go on; later moves restart
    // the timer until the next press, so the final place is the one stored.
    dragEndTimer_.stop();
    storeGeometry();
}

void MainWindow::contextMenuEvent(QContextMenuEvent *event)
{
    menu_->popup(event->globalPos());
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_.settings().expertMode) {
        auto *helpEvent = static_cast<QHelpEvent *>(event);
        for (int i = 0; i < kExpertLabelCount; ++i) {
            const ExpertLabel &l = expert_.labels[size_t(i)];
            // The gateway label has a hint text but does not show it.
            if (i != GatewayLabel && l.visible && l.rect.contains(helpEvent->pos())
                && !l.hint.isEmpty()) {
                QToolTip::showText(helpEvent->globalPos(), l.hint, this, l.rect, 5000);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void MainWindow::setHotkeyService(platform::Hotkey *service)
{
    addressHotkey_ = std::make_unique<AddressHotkey>(m_, service);
}

bool MainWindow::bindHotkey()
{
    if (!addressHotkey_)
        addressHotkey_ = std::make_unique<AddressHotkey>(m_, nullptr);
    return addressHotkey_->bind();
}

} // namespace quovex::presentation
