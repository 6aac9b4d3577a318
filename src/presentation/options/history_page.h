#pragma once

#include "presentation/options/options_page.h"

#include <memory>

namespace Ui {
class HistoryPage;
}

namespace quovex::presentation {

/** "ts_history": the connection journal on or off and the days it keeps its
 *  minutes, the outage notifications and their delay, where the file lies,
 *  and the clearing of the history. */
class HistoryPage : public OptionsPage {
    Q_OBJECT
public:
    explicit HistoryPage(OptionsContext &context, QWidget *parent = nullptr);
    ~HistoryPage() override;

    void initialize() override;
    void load(const settings::Settings &c) override;

private:
    void onJournalToggled(bool on);
    void onDaysChanged(int days);
    void onOpenFolderClicked();
    void onClearClicked();
    void onCleared(const QString &error);
    /** The controls that mean something only while the journal runs (the
     *  notifications come from it) follow the switches. */
    void enableDependentControls();
    void showStatus(const QString &text);

    std::unique_ptr<Ui::HistoryPage> ui_;
    bool clearing_ = false;
};

} // namespace quovex::presentation
