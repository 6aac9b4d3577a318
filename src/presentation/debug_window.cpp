/*
 * Puts the trace lines, channel switches, probe buttons and memory figures into one window. Trace
 * lines go from the switches' sink into lineBuffer_, which delivers them in batches to
 * showLines(); button results go through appendLines(), which flushes the buffer first so that the
 * order holds. The monitor's notifier drives the memory labels and tells when a collection run has
 * ended. Closing detaches the trace before the window is destroyed.
 */
#include "presentation/debug_window.h"

#include "core/monitor.h"
#include "presentation/form_child.h"
#include "ui_debug_window.h"

#include <QCloseEvent>
#include <functional>
#include <utility>

namespace quovex::presentation {

// actions_ keeps a reference to the environment, so it is given the one inside the member
// services_, which is declared earlier and lives longer than actions_.
DebugWindow::DebugWindow(core::Monitor &m, const DebugServices &services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_(m), services_(services), actions_(m, services_.environment),
      switches_(m), lineBuffer_([this](const QStringList &z) { showLines(z); }, kMaxLines),
      ui_(std::make_unique<Ui::DebugWindow>())
{
    ui_->setupUi(this);
    traceList_ = formChild<QPlainTextEdit>(this, "Memo1");
    setAttribute(Qt::WA_DeleteOnClose);
    // Pixel sizes: the form's fonts know points only.
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);
    QFont listFont = traceList_->font();
    listFont.setPixelSize(13);
    traceList_->setFont(listFont);
    traceList_->setMaximumBlockCount(kMaxLines);

    switches_.setClearAfterSave = services_.environment.setClearAfterSave;
    switches_.onForcedEnded = services_.environment.onForcedEnded;
    for (int k = 0; k < int(switchBoxes_.size()); ++k) {
        QCheckBox *box = findChild<QCheckBox *>(DiagnosticsSwitches::boxName(k));
        Q_ASSERT_X(box, "DebugWindow", "debug_window.ui lacks the box of a trace channel");
        // clicked comes from the user's action and not from setChecked(), so showSwitchStates()
        // can set the boxes without running click() again.
        connect(box, &QCheckBox::clicked, this, [this, k](bool on) { switches_.click(k, on); });
        switchBoxes_[size_t(k)] = box;
    }
    connectButtons();
    // The controls have their places before the window is first shown.
    layout()->activate();

    // From here on the window exists for the rest of the program.
    switches_.open([this](const QString &line) { lineBuffer_.append(line); });
    // The boxes are read after open(), because isOn() answers false for every channel until then.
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
    // The QObject base would cut these connections only after the members are destroyed, and the
    // handlers use switches_ and ui_.
    disconnect(&m_.notifier(), nullptr, this, nullptr);
}

void DebugWindow::connectButtons()
{
    // Looked up ahead of the table because this button's handler writes its result into the
    // button's own caption.
    QPushButton *cpuButton = formChild<QPushButton>(this, "Button6");
    const std::pair<const char *, std::function<void()>> buttons[] = {
        {"Timeranaus", [this] { appendLines(actions_.toggleTimer()); }},
        {"Btn_getRouerIpLan", [this] { appendLines(actions_.gatewayAddress()); }},
        {"btn_tracert", [this] { appendLines(actions_.routeTrace(ui_->eiptest->text())); }},
        {"Button5", [this] { appendLines(actions_.optionsWindowState()); }},
        {"Button1", [this] { appendLines(actions_.pingAddresses()); }},
        {"Button9",
         [this] {
             // The answer arrives later from a worker. Capturing this is possible because actions_
             // drops the hand-back once it is destroyed along with the window.
             actions_.fetchPhpPage([this](const QStringList &z) { appendLines(z); });
         }},
        {"Clear",
         [this] {
             // Lines still in the buffer are brought in first so that they are cleared too;
             // otherwise they would turn up in the emptied list.
             flushLines();
             traceList_->clear();
         }},
        {"Btn_GetHostByName", [this] { appendLines(actions_.hostNameOfTarget()); }},
        {"Button3", [this] { actions_.saveLog(); }},
        {"Button7", [this] { appendLines(actions_.gatewayTest()); }},
        {"Button8", [this] { appendLines(actions_.ipv6Address()); }},
        {"Button10", [this] { appendLines(actions_.addressOfPublicHost()); }},
        {"Button4", [this] { actions_.showRestartWindow(); }},
        {"Button6", [this, cpuButton] { cpuButton->setText(actions_.cpuSpeed()); }},
        {"B_WanIP_Test", [this] { appendLines(actions_.publicAddressTest()); }},
    };
    for (const auto &button : buttons)
        connect(formChild<QPushButton>(this, button.first), &QPushButton::clicked, this,
                button.second);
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
    // Appending an empty text would still add a blank line to the list.
    if (!lines.isEmpty())
        traceList_->appendPlainText(traceListText(lines));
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
    // WA_DeleteOnClose defers the deletion to the event loop, so the trace is detached here
    // already. The destructor calls close() a second time, and onForcedEnded runs again with it.
    switches_.close();
    event->accept(); // WA_DeleteOnClose destroys the window
}

} // namespace quovex::presentation
