#include "presentation/options/expert_view_page.h"

#include "presentation/colors.h"
#include "presentation/form_child.h"
#include "settings/settings_store.h"
#include "ui_expert_view_page.h"

namespace quovex::presentation {

ExpertViewPage::ExpertViewPage(OptionsContext &context, QWidget *parent)
    : OptionsPage(context, parent), ui_(std::make_unique<Ui::ExpertViewPage>())
{
    ui_->setupUi(this);
    labelBoxes_ = {ui_->cb_anz_lip, ui_->cb_anz_rip, ui_->cb_anz_wip, ui_->cb_anz_pip,
                   ui_->cb_anz_cur, ui_->cb_anz_max, ui_->cb_anz_dur, ui_->cb_anz_min};
    // In the order of Settings::labelShown.
    const char *const colorButtonNames[] = {
        "btn_anz_lip_farbe", "btn_anz_rip_farbe", "btn_anz_wip_farbe", "btn_anz_pip_farbe",
        "btn_anz_cur_farbe", "btn_anz_max_farbe", "btn_anz_dur_farbe", "btn_anz_min_farbe"};
    for (size_t i = 0; i < labelColorButtons_.size(); ++i)
        labelColorButtons_[i] = formChild<ClickLabel>(this, colorButtonNames[i]);
    static_assert(std::tuple_size_v<decltype(settings::Settings::labelShown)> == 8);

    for (auto [button, color] :
         {std::pair{ui_->btn_exp_stiftfarbe, &settings::Settings::penColor},
          std::pair{ui_->btn_exp_hgfarbe, &settings::Settings::backgroundColor}})
        connect(button, &ClickLabel::clicked, this, [this, member = color] {
            context_.chooseColor(m_.settings().*member);
            paintColorButtons();
        });
    connect(ui_->sb_exp_font, &QScrollBar::valueChanged, this, [this](int v) {
        if (context_.filling)
            return;
        m_.settings().expertFontSize = v;
        if (m_.settings().expertMode)
            emit expertLayoutChanged();
    });
    connect(ui_->sb_exp_transparent, &QScrollBar::valueChanged, this, [this](int v) {
        if (context_.filling)
            return;
        m_.settings().transparency = v;
        emit transparencyChanged(v);
    });
    for (size_t i = 0; i < labelBoxes_.size(); ++i) {
        connect(labelBoxes_[i], &QCheckBox::toggled, this, [this, i](bool on) {
            m_.settings().labelShown[i] = on;
            labelColorButtons_[i]->setVisible(on);
        });
        connect(labelColorButtons_[i], &ClickLabel::clicked, this, [this, i] {
            context_.chooseColor(m_.settings().labelColor[i]);
            paintColorButtons();
            if (m_.settings().expertMode)
                emit displaySettingsChanged();
        });
    }
}

ExpertViewPage::~ExpertViewPage() = default;

void ExpertViewPage::initialize()
{
    settings::Settings &c = m_.settings();
    if (c.transparency < 0 || c.transparency > settings::kMaxTransparency)
        c.transparency = settings::kDefaultTransparency;
    ui_->sb_exp_transparent->setValue(c.transparency);
}

void ExpertViewPage::load(const settings::Settings &c)
{
    paintColorButtons();
    for (size_t i = 0; i < labelBoxes_.size(); ++i) {
        labelBoxes_[i]->setChecked(c.labelShown[i]);
        labelColorButtons_[i]->setVisible(c.labelShown[i]);
    }
    const QSignalBlocker b(ui_->sb_exp_font);
    ui_->sb_exp_font->setValue(c.expertFontSize);
}

void ExpertViewPage::paintColorButtons()
{
    const settings::Settings &c = m_.settings();
    const QColor pen = toQColor(c.penColor), background = toQColor(c.backgroundColor);
    paintColorButton(ui_->btn_exp_stiftfarbe, pen, background);
    paintColorButton(ui_->btn_exp_hgfarbe, pen, background);
    for (size_t i = 0; i < labelColorButtons_.size(); ++i)
        paintColorButton(labelColorButtons_[i], toQColor(c.labelColor[i]), background);
}

} // namespace quovex::presentation
