#pragma once

#include "presentation/options/options_page.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollBar;

namespace Ui {
class SystemPage;
}

namespace quovex::presentation {

/** "ts_sys": autostart, the tray icon, the language and the restart countdown. */
class SystemPage : public OptionsPage {
    Q_OBJECT
public:
    explicit SystemPage(OptionsContext &context, QWidget *parent = nullptr);
    ~SystemPage() override;

    void initialize() override;
    void load(const settings::Settings &c) override;
    /** The restart countdown switched "restart" off: the box follows. */
    void switchRestartOff();

signals:
    /** The interface language changed: every caption is to be set anew. */
    void languageChanged();

private:
    void onAutostartToggled(bool on);
    void onLanguageChanged(const QString &text);
    void onRestartDelayChanged(int position);
    void enableRestartControls(bool on);

    std::unique_ptr<Ui::SystemPage> ui_;
    QComboBox *languageBox_ = nullptr;
    QScrollBar *restartDelayBar_ = nullptr;
    QLabel *restartDelayLabel_ = nullptr;
    QCheckBox *restartBox_ = nullptr;
    QCheckBox *restartSoundBox_ = nullptr;
};

} // namespace quovex::presentation
