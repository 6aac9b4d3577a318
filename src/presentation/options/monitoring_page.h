#pragma once

#include "presentation/options/options_page.h"

#include <memory>

namespace Ui {
class MonitoringPage;
}

namespace quovex::presentation {

/** "ts_monitoring": the metrics exports for Prometheus, the HTTP endpoint
 *  with its address and port and the file for node_exporter's textfile
 *  collector with its folder. Each change is saved and applied at once. */
class MonitoringPage : public OptionsPage {
    Q_OBJECT
public:
    explicit MonitoringPage(OptionsContext &context, QWidget *parent = nullptr);
    ~MonitoringPage() override;

    void initialize() override;
    void load(const settings::Settings &c) override;

private:
    void onHttpToggled(bool on);
    /** Address or port confirmed (Enter, or the box left). */
    void onAddressEdited();
    void onFileToggled(bool on);
    void onChooseFolderClicked();
    /** Stores the address and port as typed while the endpoint is on; false,
     *  with the reason on the page, when the address is refused. */
    bool storeListen();
    /** A folder from the user; empty when cancelled. */
    QString askFolder();
    void showFolder(const QString &folder);
    /** Saves the settings and has the exports follow them; the page tells
     *  what runs now, or why an export could not start. */
    void saveAndApply();
    void enableDependentControls();
    void showStatus(const QString &text);

    std::unique_ptr<Ui::MonitoringPage> ui_;
    /** The folder shown; kept while the file is off, so that switching it on
     *  again needs no new choice. */
    QString folder_;
};

} // namespace quovex::presentation
