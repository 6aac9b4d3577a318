#pragma once

#include "presentation/options/options_page.h"

#include <memory>

namespace Ui {
class HotkeyPage;
}

namespace quovex::presentation {

/** "ts_tas": the hot key that types the public address, with the texts around it. */
class HotkeyPage : public OptionsPage {
    Q_OBJECT
public:
    explicit HotkeyPage(OptionsContext &context, QWidget *parent = nullptr);
    ~HotkeyPage() override;

    void initialize() override;
    void load(const settings::Settings &c) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onHotkeyToggled(bool on);
    void onHotkeyKeyChanged();
    void bindHotkey();
    void enableHotkeyControls();

    std::unique_ptr<Ui::HotkeyPage> ui_;
    /** The last key asked for could not be bound. */
    bool hotkeyFailed_ = false;
};

} // namespace quovex::presentation
