#pragma once

#include "diagnostics/diagnose_aktionen.h"
#include "diagnostics/diagnose_schalter.h"
#include "diagnostics/speicher_anzeige.h"
#include "diagnostics/zeilen_puffer.h"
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
struct DiagnoseDienste {
    diagnostics::DiagnoseUmgebung umgebung;
    platform::MemoryFacts *speicher = nullptr; ///< none: the memory labels stay empty
};

/** The diagnostics window "Quovex_debug": the trace line list, one switch per
 *  channel, the probe buttons and the memory figures. While it exists, trace
 *  lines flow into its list; closing it destroys it. */
class TQuovex_debug : public QWidget {
    Q_OBJECT
public:
    /** Most lines the list keeps; older ones leave at the top. */
    static constexpr int kZeilenHoechstzahl = 20000;
    static constexpr QSize kGroesse{990, 755};

    TQuovex_debug(core::Monitor &m, const DiagnoseDienste &dienste, QWidget *parent = nullptr);
    ~TQuovex_debug() override;

    /** Appends lines to the list after every line still on its way. Interface thread. */
    void zeilen(const QStringList &zeilen);
    /** Refresh of the memory labels (called by each monitor cycle). */
    void Memory();
    /** Delivers the trace lines that are on their way now. */
    void zeilenAbholen();

    diagnostics::DiagnoseSchalter &schalter() { return schalter_; }
    QPlainTextEdit *Memo1() const { return memo_; }
    QCheckBox *schalterBox(int kanal) const { return boxen_[size_t(kanal)]; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void knopf(const char *name, const QString &text, std::function<void()> aktion);
    void ausgeben(const QStringList &zeilen);
    void anordnen();

    core::Monitor &m_;
    DiagnoseDienste dienste_;
    diagnostics::DiagnoseAktionen aktionen_;
    diagnostics::DiagnoseSchalter schalter_;
    diagnostics::ZeilenPuffer puffer_;
    diagnostics::SpeicherTexte speicherTexte_;
    QPlainTextEdit *memo_ = nullptr;
    QWidget *panel_ = nullptr;
    std::array<QCheckBox *, diagnostics::kChannels.size()> boxen_{};
    std::vector<QPushButton *> knoepfe_;
    QLineEdit *eiptest_ = nullptr;
    std::array<QLabel *, 4> speicherLabels_{};
};

} // namespace quovex::presentation
