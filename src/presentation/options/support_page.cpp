#include "presentation/options/support_page.h"

#include "presentation/form_child.h"
#include "presentation/language.h"
#include "presentation/normal_display.h"
#include "ui_support_page.h"

namespace quovex::presentation {

SupportPage::SupportPage(OptionsContext &context, QWidget *parent)
    : OptionsPage(context, parent), ui_(std::make_unique<Ui::SupportPage>())
{
    ui_->setupUi(this);
    logos_ = {ui_->p_logo_uni, ui_->p_logo_eng, ui_->p_logo_de};
    const QPixmap image = QPixmap::fromImage(logoImage());
    for (size_t i = 0; i < logos_.size(); ++i) {
        logos_[i]->setPixmap(image);
        connect(logos_[i], &ClickLabel::clicked, this, [this, i] {
            const OptionsServices &s = context_.services;
            context_.openWebPage(i == 2 ? s.supportPageUrlGerman : s.supportPageUrlEnglish);
        });
    }
    connect(formChild<ClickLabel>(this, "Label6"), &ClickLabel::clicked, this, [this] {
        m_.menuClosed();
        emit debugItemRequested();
    });
}

SupportPage::~SupportPage() = default;

void SupportPage::load(const settings::Settings &)
{
    const Language *l = context_.services.language;
    const int logo = l ? l->donationLogo() : 1;
    for (size_t i = 0; i < logos_.size(); ++i)
        logos_[i]->setVisible(int(i) == logo);
}

} // namespace quovex::presentation
