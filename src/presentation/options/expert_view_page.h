#pragma once

#include "presentation/options/options_page.h"

#include <array>
#include <memory>

class QCheckBox;

namespace Ui {
class ExpertViewPage;
}

namespace quovex::presentation {

class ClickLabel;

/** "ts_anz_exp": the expert display's colours, font size, transparency and
 *  which of its eight labels show in which colour. */
class ExpertViewPage : public OptionsPage {
    Q_OBJECT
public:
    explicit ExpertViewPage(OptionsContext &context, QWidget *parent = nullptr);
    ~ExpertViewPage() override;

    void initialize() override;
    void load(const settings::Settings &c) override;

signals:
    /** The expert labels are to be laid out anew (their font size changed). */
    void expertLayoutChanged();
    /** A label colour changed: the display is to be refreshed. */
    void displaySettingsChanged();
    void transparencyChanged(int transparency);

private:
    void paintColorButtons();

    std::unique_ptr<Ui::ExpertViewPage> ui_;
    /** In the order of the settings' label slots: lip, rip, wip, pip, cur, max, dur, min. */
    std::array<QCheckBox *, 8> labelBoxes_{};
    std::array<ClickLabel *, 8> labelColorButtons_{};
};

} // namespace quovex::presentation
