#pragma once

#include "presentation/diagnostics_actions.h"
#include "presentation/diagnostics_switches.h"
#include "presentation/memory_panel_texts.h"
#include "diagnostics/line_buffer.h"
#include "platform/memory_facts.h"

#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QPlainTextEdit;

namespace Ui {
class DebugWindow;
}

namespace quovex::core {
class Monitor;
}

namespace quovex::presentation {

/** Everything the diagnostics window works with besides the monitor. */
struct DebugServices {
    DiagnosticsEnvironment environment;
    platform::MemoryFacts *memoryFacts = nullptr; ///< none: the memory labels stay empty
};

/** The diagnostics window "Quovex_debug" (form debug_window.ui): the trace line
 *  list, one switch per channel, the probe buttons and the memory figures. While
 *  it exists, trace lines flow into its list; closing it destroys it. The probes
 *  are DiagnosticsActions, the switches DiagnosticsSwitches. */
class DebugWindow : public QWidget {
    Q_OBJECT
public:
    /** Most lines the list keeps; older ones leave at the top. */
    static constexpr int kMaxLines = 20000;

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

private:
    void connectButtons();
    void showLines(const QStringList &lines);
    /** Ticks each box as its switch stands. */
    void showSwitchStates();

    core::Monitor &m_;
    DebugServices services_;
    DiagnosticsActions actions_;
    DiagnosticsSwitches switches_;
    diagnostics::LineBuffer lineBuffer_;
    MemoryPanelTexts memoryTexts_;
    std::unique_ptr<Ui::DebugWindow> ui_;
    QPlainTextEdit *traceList_ = nullptr;
    std::array<QCheckBox *, diagnostics::kChannels.size()> switchBoxes_{};
};

} // namespace quovex::presentation
