#include "presentation/debug_window.h"

#include "core/monitor.h"
#include "ui_debug_window.h"

#include <QCloseEvent>

namespace quovex::presentation {

DebugWindow::DebugWindow(core::Monitor &m, const DebugServices &services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_(m), services_(services), actions_(m, services_.environment),
      switches_(m), lineBuffer_([this](const QStringList &z) { showLines(z); }, kMaxLines),
      ui_(std::make_unique<Ui::DebugWindow>())
{
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Pixel sizes: the form's fonts know points only.
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);
    QFont listFont = ui_->Memo1->font();
    listFont.setPixelSize(13);
    ui_->Memo1->setFont(listFont);
    ui_->Memo1->setMaximumBlockCount(kMaxLines);

    switches_.setClearAfterSave = services_.environment.setClearAfterSave;
    switches_.onForcedEnded = services_.environment.onForcedEnded;
    for (int k = 0; k < int(switchBoxes_.size()); ++k) {
        QCheckBox *box = findChild<QCheckBox *>(DiagnosticsSwitches::boxName(k));
        Q_ASSERT_X(box, "DebugWindow", "debug_window.ui lacks the box of a trace channel");
        connect(box, &QCheckBox::clicked, this, [this, k](bool on) { switches_.click(k, on); });
        switchBoxes_[size_t(k)] = box;
    }
    connectButtons();
    // The controls have their places before the window is first shown.
    layout()->activate();

    // From here on the window exists for the rest of the program.
    switches_.open([this](const QString &line) { lineBuffer_.append(line); });
    showSwitchStates();
    core::MonitorNotifier *notifier = &m_.notifier();
    connect(notifier, &core::MonitorNotifier::memoryPanelDue, this,
            &DebugWindow::updateMemoryLabels);
    connect(notifier, &core::MonitorNotifier::addressCollectionEnded, this, [this] {
        switches_.addressCollectionEnded();
        showSwitchStates();
    });
}

DebugWindow::~DebugWindow()
{
    // No sender may reach the line buffer once it is gone.
    switches_.close();
    disconnect(&m_.notifier(), nullptr, this, nullptr);
}

void DebugWindow::connectButtons()
{
    const auto on = [this](QPushButton *button, auto handler) {
        connect(button, &QPushButton::clicked, this, std::move(handler));
    };
    Ui::DebugWindow &ui = *ui_;
    on(ui.Timeranaus, [this] { appendLines(actions_.toggleTimer()); });
    on(ui.Btn_getRouerIpLan, [this] { appendLines(actions_.gatewayAddress()); });
    on(ui.btn_tracert, [this] { appendLines(actions_.routeTrace(ui_->eiptest->text())); });
    on(ui.Button5, [this] { appendLines(actions_.optionsWindowState()); });
    on(ui.Button1, [this] { appendLines(actions_.pingAddresses()); });
    on(ui.Button9,
       [this] { actions_.fetchPhpPage([this](const QStringList &z) { appendLines(z); }); });
    on(ui.Clear, [this] {
        flushLines();
        ui_->Memo1->clear();
    });
    on(ui.Btn_GetHostByName, [this] { appendLines(actions_.hostNameOfTarget()); });
    on(ui.Button3, [this] { actions_.saveLog(); });
    on(ui.Button7, [this] { appendLines(actions_.gatewayTest()); });
    on(ui.Button8, [this] { appendLines(actions_.ipv6Address()); });
    on(ui.Button10, [this] { appendLines(actions_.addressOfPublicHost()); });
    on(ui.Button4, [this] { actions_.showRestartWindow(); });
    on(ui.Button6, [this] { ui_->Button6->setText(actions_.cpuSpeed()); });
    on(ui.B_WanIP_Test, [this] { appendLines(actions_.publicAddressTest()); });
}

QPlainTextEdit *DebugWindow::traceList() const
{
    return ui_->Memo1;
}

void DebugWindow::showSwitchStates()
{
    for (int k = 0; k < int(switchBoxes_.size()); ++k)
        switchBoxes_[size_t(k)]->setChecked(switches_.isOn(k));
}

void DebugWindow::flushLines()
{
    lineBuffer_.flush();
}

void DebugWindow::appendLines(const QStringList &lines)
{
    flushLines();
    showLines(lines);
}

void DebugWindow::showLines(const QStringList &lines)
{
    if (!lines.isEmpty())
        ui_->Memo1->appendPlainText(traceListText(lines));
}

void DebugWindow::updateMemoryLabels()
{
    if (!services_.memoryFacts)
        return;
    refreshMemoryPanel(services_.memoryFacts->read(), memoryTexts_);
    ui_->TotalMemoryLabel->setText(memoryTexts_.total);
    ui_->FreeMemoryLabel->setText(memoryTexts_.available);
    ui_->ProcessMemoryLabel->setText(memoryTexts_.process);
    ui_->MemoryLeakLabel->setText(memoryTexts_.loss);
}

void DebugWindow::closeEvent(QCloseEvent *event)
{
    hide();
    switches_.close();
    event->accept(); // WA_DeleteOnClose destroys the window
}

} // namespace quovex::presentation
