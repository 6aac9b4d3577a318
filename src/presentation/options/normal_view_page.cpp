#include "presentation/options/normal_view_page.h"

#include "presentation/colors.h"
#include "presentation/language.h"
#include "settings/settings_store.h"
#include "ui_normal_view_page.h"

#include <QKeyEvent>

namespace quovex::presentation {

using settings::Settings;

NormalViewPage::NormalViewPage(OptionsContext &context, QWidget *parent)
    : OptionsPage(context, parent), ui_(std::make_unique<Ui::NormalViewPage>())
{
    ui_->setupUi(this);
    connect(ui_->sb_nor_tol, &QScrollBar::valueChanged, this,
            [this](int v) { m_.settings().inertia = v; });
    connect(ui_->sb_nor_fontg, &QScrollBar::valueChanged, this, [this](int v) {
        if (context_.filling)
            return;
        m_.settings().fontSize = v;
        if (!m_.settings().expertMode)
            emit normalLabelChanged();
    });

    states_ = {StateControls{ui_->btn_nor_on_stiftfarbe, ui_->btn_nor_on_hgfarbe,
                             ui_->co_onlinetext, ui_->e_onlinetext, &Settings::onlinePenColor,
                             &Settings::onlineBackgroundColor, &Settings::onlineTextChoice,
                             &Settings::onlineText},
               StateControls{ui_->btn_nor_off_stiftfarbe, ui_->btn_nor_off_hgfarbe,
                             ui_->co_offlinetext, ui_->e_offlinetext, &Settings::offlinePenColor,
                             &Settings::offlineBackgroundColor, &Settings::offlineTextChoice,
                             &Settings::offlineText}};
    for (const StateControls &s : states_) {
        s.choiceBox->installEventFilter(this);
        s.choiceBox->lineEdit()->installEventFilter(this);
        connect(s.penButton, &ClickLabel::clicked, this, [this, s] {
            context_.chooseColor(m_.settings().*s.penColor);
            paintColorButtons();
        });
        connect(s.backgroundButton, &ClickLabel::clicked, this, [this, s] {
            context_.chooseColor(m_.settings().*s.backgroundColor);
            paintColorButtons();
        });
        connect(s.choiceBox, &QComboBox::currentTextChanged, this,
                [this, s] { onTextChoiceChanged(s); });
        connect(s.customEdit, &QLineEdit::textChanged, this,
                [this, s](const QString &t) { m_.settings().*s.text = t; });
    }
}

NormalViewPage::~NormalViewPage() = default;

void NormalViewPage::initialize()
{
    settings::Settings &c = m_.settings();
    if (c.inertia < 0 || c.inertia > settings::kMaxInertia)
        c.inertia = settings::kDefaultInertia;
    ui_->sb_nor_tol->setValue(c.inertia);
}

void NormalViewPage::load(const settings::Settings &c)
{
    paintColorButtons();
    for (const StateControls &s : states_) {
        const QSignalBlocker b(s.customEdit);
        s.customEdit->setText(c.*s.text);
    }
    const Language *l = context_.services.language;
    const QStringList on = l ? l->onlineTextChoices : QStringList();
    const QStringList off = l ? l->offlineTextChoices : QStringList();
    for (size_t i = 0; i < states_.size(); ++i) {
        const StateControls &s = states_[i];
        const QStringList &entries = i == 0 ? on : off;
        const int choiceIndex = c.*s.choiceIndex;
        const QSignalBlocker b(s.choiceBox);
        s.choiceBox->clear();
        s.choiceBox->addItems(entries);
        s.choiceBox->setCurrentIndex(choiceIndex);
        s.choiceBox->setMaxVisibleItems(std::max(1, int(entries.size())));
        s.customEdit->setEnabled(choiceIndex == 1);
    }
    const QSignalBlocker b(ui_->sb_nor_fontg);
    ui_->sb_nor_fontg->setValue(c.fontSize);
}

void NormalViewPage::paintColorButtons()
{
    const settings::Settings &c = m_.settings();
    for (const StateControls &s : states_)
        for (ClickLabel *button : {s.penButton, s.backgroundButton})
            paintColorButton(button, toQColor(c.*s.penColor), toQColor(c.*s.backgroundColor));
}

void NormalViewPage::onTextChoiceChanged(const StateControls &state)
{
    QComboBox *box = state.choiceBox;
    int i = box->currentIndex();
    // Typed text is none of the entries.
    if (i < 0 || box->itemText(i) != box->currentText())
        i = -1;
    m_.settings().*state.choiceIndex = i;
    state.customEdit->setEnabled(i == 1);
}

bool NormalViewPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && isEnterKey(static_cast<QKeyEvent *>(event)->key()))
        for (const StateControls &s : states_)
            if (watched == s.choiceBox || watched == s.choiceBox->lineEdit())
                return true;
    return OptionsPage::eventFilter(watched, event);
}

} // namespace quovex::presentation
