#pragma once

#include "presentation/diagnostics_actions.h"
#include "presentation/diagnostics_switches.h"
#include "presentation/memory_panel_texts.h"
#include "diagnostics/line_buffer.h"
#include "platform/memory_facts.h"

#include <QWidget>
#include <array>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quovex::core {
class Monitor;
}

namespace quovex::presentation {

/** Everything the diagnostics window works with besides the monitor. */
struct DebugServices {
    DiagnosticsEnvironment environment;
    platform::MemoryFacts *memoryFacts = nullptr; ///< none: the memory labels stay empty
};

/** The diagnostics window "Quovex_debug": the trace line list, one switch per
 *  channel, the probe buttons and the memory figures. While it exists, trace
 *  lines flow into its list; closing it destroys it. */
class DebugWindow : public QWidget {
    Q_OBJECT
public:
    /** Most lines the list keeps; older ones leave at the top. */
    static constexpr int kMaxLines = 20000;
    static constexpr QSize kDefaultSize{990, 755};

    DebugWindow(core::Monitor &m, const DebugServices &services, QWidget *parent = nullptr);
    ~DebugWindow() override;

    /** Appends lines to the list after every line still on its way. Interface thread. */
    void appendLines(const QStringList &lines);
    /** Refresh of the memory labels (called by each monitor cycle). */
    void updateMemoryLabels();
    /** Delivers the trace lines that are on their way now. */
    void flushLines();

    DiagnosticsSwitches &switches() { return switches_; }
    QPlainTextEdit *traceList() const { return traceList_; }
    QCheckBox *switchBox(int channel) const { return switchBoxes_[size_t(channel)]; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void addButton(const char *name, const QString &text, std::function<void()> action);
    void showLines(const QStringList &lines);
    void arrangeChildren();

    core::Monitor &m_;
    DebugServices services_;
    DiagnosticsActions actions_;
    DiagnosticsSwitches switches_;
    diagnostics::LineBuffer lineBuffer_;
    MemoryPanelTexts memoryTexts_;
    QPlainTextEdit *traceList_ = nullptr;
    QWidget *panel_ = nullptr;
    std::array<QCheckBox *, diagnostics::kChannels.size()> switchBoxes_{};
    std::vector<QPushButton *> buttons_;
    QLineEdit *testAddressEdit_ = nullptr;
    std::array<QLabel *, 4> memoryLabels_{};
};

} // namespace quovex::presentation
