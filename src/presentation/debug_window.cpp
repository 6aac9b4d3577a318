#include "presentation/debug_window.h"

#include "core/monitor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace quovex::presentation {

namespace {
const int kAddressCollectionChannel = diagnostics::channelIndex(QStringLiteral("ipsammlung"));
constexpr int kRightPartWidth = 370; ///< width right of the list
constexpr int kSwitchRowHeight = 18; ///< of a switch on the panel
} // namespace

DebugWindow::DebugWindow(core::Monitor &m, const DebugServices &services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_(m), services_(services), actions_(m, services_.environment),
      switches_(m), lineBuffer_([this](const QStringList &z) { showLines(z); }, kMaxLines)
{
    setObjectName(QStringLiteral("Quovex_debug"));
    setWindowTitle(QStringLiteral("Quovex_debug"));
    setAttribute(Qt::WA_DeleteOnClose);
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    setFont(windowFont);
    resize(kDefaultSize);

    traceList_ = new QPlainTextEdit(this);
    traceList_->setObjectName(QStringLiteral("Memo1"));
    traceList_->setReadOnly(true);
    traceList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    traceList_->setMaximumBlockCount(kMaxLines);
    QFont listFont = traceList_->font();
    listFont.setPixelSize(13);
    traceList_->setFont(listFont);

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("debug_panel"));
    switches_.setClearAfterSave = services_.environment.setClearAfterSave;
    switches_.onForcedEnded = services_.environment.onForcedEnded;
    for (int k = 0; k < int(switchBoxes_.size()); ++k) {
        auto *box = new QCheckBox(DiagnosticsSwitches::caption(k), panel_);
        const QString name = DiagnosticsSwitches::caption(k).section(u' ', 0, 0);
        box->setObjectName(name);
        const int indent = DiagnosticsSwitches::isDetail(k) ? 24 : 6;
        box->setGeometry(indent, 2 + k * kSwitchRowHeight, 235 - indent, kSwitchRowHeight);
        connect(box, &QCheckBox::clicked, this, [this, k](bool on) { switches_.click(k, on); });
        switchBoxes_[size_t(k)] = box;
    }

    addButton("Timeranaus", QStringLiteral("Timer an/aus"),
              [this] { appendLines(actions_.toggleTimer()); });
    addButton("Btn_getRouerIpLan", QStringLiteral("GetRouerIpLan"),
              [this] { appendLines(actions_.gatewayAddress()); });
    addButton("btn_tracert", QStringLiteral("Tracert"),
              [this] { appendLines(actions_.routeTrace(testAddressEdit_->text())); });
    addButton("Button5", QStringLiteral("options = nil"),
              [this] { appendLines(actions_.optionsWindowState()); });
    addButton("Button1", QStringLiteral("ping_adr[1]"),
              [this] { appendLines(actions_.pingAddresses()); });
    addButton("Button9", QStringLiteral("php"),
              [this] { actions_.fetchPhpPage([this](const QStringList &z) { appendLines(z); }); });
    addButton("Clear", QStringLiteral("Memo Clear"), [this] {
        flushLines();
        traceList_->clear();
    });
    addButton("Btn_GetHostByName", QStringLiteral("GetHostByName()"),
              [this] { appendLines(actions_.hostNameOfTarget()); });
    addButton("Button3", QStringLiteral("log speichern"), [this] { actions_.saveLog(); });
    addButton("Button7", QStringLiteral("Gateway-Test"),
              [this] { appendLines(actions_.gatewayTest()); });
    addButton("Button8", QStringLiteral("getipv6adr"),
              [this] { appendLines(actions_.ipv6Address()); });
    addButton("Button10", QStringLiteral("GetIpAddressByName"),
              [this] { appendLines(actions_.addressOfPublicHost()); });
    addButton("Button4", QStringLiteral("show Form4"), [this] { actions_.showRestartWindow(); });
    addButton("Button6", QStringLiteral("CPU-Speed"),
              [this] { buttons_[13]->setText(actions_.cpuSpeed()); });
    addButton("B_WanIP_Test", QStringLiteral("WanIP_Test"),
              [this] { appendLines(actions_.publicAddressTest()); });

    testAddressEdit_ = new QLineEdit(QStringLiteral("8.8.8.8"), this);
    testAddressEdit_->setObjectName(QStringLiteral("eiptest"));

    const char *labelNames[]
        = {"TotalMemoryLabel", "FreeMemoryLabel", "ProcessMemoryLabel", "MemoryLeakLabel"};
    for (size_t i = 0; i < memoryLabels_.size(); ++i) {
        memoryLabels_[i] = new QLabel(this);
        memoryLabels_[i]->setObjectName(QString::fromLatin1(labelNames[i]));
    }
    arrangeChildren();

    // From here on the window exists for the rest of the program.
    switches_.open([this](const QString &line) { lineBuffer_.append(line); });
    for (int k = 0; k < int(switchBoxes_.size()); ++k)
        switchBoxes_[size_t(k)]->setChecked(switches_.isOn(k));
    core::MonitorNotifier *notifier = &m_.notifier();
    connect(notifier, &core::MonitorNotifier::memoryPanelDue, this,
            &DebugWindow::updateMemoryLabels);
    connect(notifier, &core::MonitorNotifier::addressCollectionEnded, this, [this] {
        switchBoxes_[size_t(kAddressCollectionChannel)]->setChecked(false);
        switches_.click(kAddressCollectionChannel, false);
    });
}

DebugWindow::~DebugWindow()
{
    // No sender may reach the line buffer once it is gone.
    switches_.close();
    disconnect(&m_.notifier(), nullptr, this, nullptr);
}

void DebugWindow::addButton(const char *name, const QString &text, std::function<void()> action)
{
    auto *k = new QPushButton(text, this);
    k->setObjectName(QString::fromLatin1(name));
    k->setAutoDefault(false);
    connect(k, &QPushButton::clicked, this, std::move(action));
    buttons_.push_back(k);
}

void DebugWindow::arrangeChildren()
{
    const int w = width(), h = height();
    traceList_->setGeometry(4, 4, std::max(50, w - kRightPartWidth), std::max(50, h - 40));
    const int right = w - kRightPartWidth + 10;
    panel_->setGeometry(right, 4, 241, 497);
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setGeometry(w - 106, 4 + int(i) * 25, 100, 23);
    testAddressEdit_->setGeometry(right, 508, 120, 21);
    for (size_t i = 0; i < memoryLabels_.size(); ++i)
        memoryLabels_[i]->setGeometry(right, h - 100 + int(i) * 22, kRightPartWidth - 14, 20);
}

void DebugWindow::resizeEvent(QResizeEvent *)
{
    arrangeChildren();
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
    if (lines.isEmpty())
        return;
    QString text = lines.join(u'\n');
    // A line break of any kind in a message starts a new line of the list.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    traceList_->appendPlainText(text);
}

void DebugWindow::updateMemoryLabels()
{
    if (!services_.memoryFacts)
        return;
    refreshMemoryPanel(services_.memoryFacts->read(), memoryTexts_);
    memoryLabels_[0]->setText(memoryTexts_.total);
    memoryLabels_[1]->setText(memoryTexts_.available);
    memoryLabels_[2]->setText(memoryTexts_.process);
    memoryLabels_[3]->setText(memoryTexts_.loss);
}

void DebugWindow::closeEvent(QCloseEvent *event)
{
    hide();
    switches_.close();
    event->accept(); // WA_DeleteOnClose destroys the window
}

} // namespace quovex::presentation
