#pragma once

#include "presentation/options/options_page.h"

#include <array>
#include <memory>

namespace Ui {
class SupportPage;
}

namespace quovex::presentation {

class ClickLabel;

/** "ts_unt": the donation text and the logo of the payment service in the
 *  interface language. */
class SupportPage : public OptionsPage {
    Q_OBJECT
public:
    explicit SupportPage(OptionsContext &context, QWidget *parent = nullptr);
    ~SupportPage() override;

    void load(const settings::Settings &c) override;

signals:
    /** The hidden strip was clicked: the menu item "Debug" is to show. */
    void debugItemRequested();

private:
    std::unique_ptr<Ui::SupportPage> ui_;
    /** Universal, English, German; the language's shows. */
    std::array<ClickLabel *, 3> logos_{};
};

} // namespace quovex::presentation
