#pragma once

#include "presentation/options/options_page.h"

#include <memory>

class QLineEdit;

namespace Ui {
class GeneralPage;
}

namespace quovex::presentation {

/** "ts_all": the computer, the user, the system and the program version. */
class GeneralPage : public OptionsPage {
    Q_OBJECT
public:
    explicit GeneralPage(OptionsContext &context, QWidget *parent = nullptr);
    ~GeneralPage() override;

    void initialize() override;
    void load(const settings::Settings &c) override;
    /** The user's rights and the computer's name, read anew (the page was opened). */
    void rereadMachine();

signals:
    /** The hidden strip was clicked: the menu item "Debug" is to show. */
    void debugItemRequested();

private:
    void showRights();

    std::unique_ptr<Ui::GeneralPage> ui_;
    QLineEdit *machineNameField_ = nullptr;
};

} // namespace quovex::presentation
