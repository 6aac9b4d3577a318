#include "presentation/options/hotkey_page.h"

#include "settings/settings_store.h"
#include "ui_hotkey_page.h"

#include <QKeyEvent>

namespace quovex::presentation {

HotkeyPage::HotkeyPage(OptionsContext &context, QWidget *parent)
    : OptionsPage(context, parent), ui_(std::make_unique<Ui::HotkeyPage>())
{
    ui_->setupUi(this);
    for (QLineEdit *e : {ui_->e_waniphotkeyvor, ui_->e_waniphotkeynach})
        e->installEventFilter(this);
    connect(ui_->cb_waniphotkey, &QCheckBox::toggled, this, &HotkeyPage::onHotkeyToggled);
    connect(ui_->co_waniphotkeyauswahl, &QComboBox::currentTextChanged, this,
            &HotkeyPage::onHotkeyKeyChanged);
    connect(ui_->e_waniphotkeyvor, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_.settings().hotkeyPrefix = t; });
    connect(ui_->e_waniphotkeynach, &QLineEdit::textChanged, this,
            [this](const QString &t) { m_.settings().hotkeySuffix = t; });
}

HotkeyPage::~HotkeyPage() = default;

void HotkeyPage::initialize()
{
    {
        const QSignalBlocker b(ui_->co_waniphotkeyauswahl);
        for (int f = 2; f <= 11; ++f)
            ui_->co_waniphotkeyauswahl->addItem(QStringLiteral("F%1").arg(f));
        ui_->co_waniphotkeyauswahl->setCurrentIndex(0);
    }
    ui_->cb_waniphotkey->setChecked(m_.settings().hotkeyEnabled);
    // An unchecked box ran no handler: its dependent controls follow by hand.
    enableHotkeyControls();
}

void HotkeyPage::load(const settings::Settings &c)
{
    {
        const QSignalBlocker b1(ui_->co_waniphotkeyauswahl), b2(ui_->e_waniphotkeyvor),
            b3(ui_->e_waniphotkeynach);
        ui_->co_waniphotkeyauswahl->setEditText(c.hotkeyKey);
        ui_->e_waniphotkeyvor->setText(c.hotkeyPrefix);
        ui_->e_waniphotkeynach->setText(c.hotkeySuffix);
    }
    enableHotkeyControls();
}

void HotkeyPage::enableHotkeyControls()
{
    const bool on = ui_->cb_waniphotkey->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui_->co_waniphotkeyauswahl, ui_->l_waniphotkeyvor, ui_->e_waniphotkeyvor,
             ui_->l_waniphotkeynach, ui_->e_waniphotkeynach})
        w->setEnabled(on);
    // After a key that could not be bound another key may be chosen.
    if (hotkeyFailed_)
        ui_->co_waniphotkeyauswahl->setEnabled(true);
}

void HotkeyPage::onHotkeyToggled(bool on)
{
    if (on)
        m_.settings().hotkeyEnabled = true;
    enableHotkeyControls();
    if (!on)
        m_.settings().hotkeyEnabled = false;
    bindHotkey();
}

void HotkeyPage::onHotkeyKeyChanged()
{
    m_.settings().hotkeyKey = ui_->co_waniphotkeyauswahl->currentText();
    m_.settings().hotkeyEnabled = false;
    bindHotkey();
    m_.settings().hotkeyEnabled = ui_->cb_waniphotkey->isChecked();
    bindHotkey();
}

void HotkeyPage::bindHotkey()
{
    const auto &bind = context_.services.bindHotkey;
    if (!bind)
        return;
    // Switched off, nothing is to be bound and the result says nothing.
    if (!m_.settings().hotkeyEnabled) {
        (void)bind();
        return;
    }
    hotkeyFailed_ = !bind();
    if (!hotkeyFailed_)
        return;
    m_.settings().hotkeyEnabled = false;
    {
        const QSignalBlocker b(ui_->cb_waniphotkey);
        ui_->cb_waniphotkey->setChecked(false);
    }
    enableHotkeyControls();
    context_.notify(settings::hotkeyErrorText(m_.settings().hotkeyKey));
}

bool HotkeyPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && isEnterKey(static_cast<QKeyEvent *>(event)->key())
        && (watched == ui_->e_waniphotkeyvor || watched == ui_->e_waniphotkeynach))
        return true;
    return OptionsPage::eventFilter(watched, event);
}

} // namespace quovex::presentation
