#pragma once

#include "presentation/options/options_page.h"

#include <array>
#include <memory>

class QComboBox;
class QLineEdit;

namespace Ui {
class NormalViewPage;
}

namespace quovex::presentation {

class ClickLabel;

/** "ts_anz_nor": the normal display's font size, inertia, and its colours and
 *  texts when online and offline. */
class NormalViewPage : public OptionsPage {
    Q_OBJECT
public:
    explicit NormalViewPage(OptionsContext &context, QWidget *parent = nullptr);
    ~NormalViewPage() override;

    void initialize() override;
    void load(const settings::Settings &c) override;

signals:
    /** The normal display's label is to be laid out anew (its font size changed). */
    void normalLabelChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /** The controls of one state (online, offline) and the settings they change. */
    struct StateControls {
        ClickLabel *penButton, *backgroundButton;
        QComboBox *choiceBox;
        QLineEdit *customEdit;
        settings::Color settings::Settings::*penColor, settings::Settings::*backgroundColor;
        int settings::Settings::*choiceIndex;
        QString settings::Settings::*text;
    };
    void paintColorButtons();
    void onTextChoiceChanged(const StateControls &state);

    std::unique_ptr<Ui::NormalViewPage> ui_;
    std::array<StateControls, 2> states_{};
};

} // namespace quovex::presentation
