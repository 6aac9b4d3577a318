#include "presentation/options/system_page.h"

#include "presentation/form_child.h"
#include "presentation/language.h"
#include "presentation/options_rules.h"
#include "ui_system_page.h"

namespace quovex::presentation {

SystemPage::SystemPage(OptionsContext &context, QWidget *parent)
    : OptionsPage(context, parent), ui_(std::make_unique<Ui::SystemPage>())
{
    ui_->setupUi(this);
    languageBox_ = formChild<QComboBox>(this, "co_sprache");
    restartDelayBar_ = formChild<QScrollBar>(this, "sb_neustart_niv");
    restartDelayLabel_ = formChild<QLabel>(this, "l_neustart_wert");
    restartBox_ = formChild<QCheckBox>(this, "cb_neustart_niv");
    restartSoundBox_ = formChild<QCheckBox>(this, "cb_neustart_sound");
    connect(ui_->cb_autostart, &QCheckBox::toggled, this, &SystemPage::onAutostartToggled);
    connect(ui_->cb_systrayicon, &QCheckBox::toggled, this, [this](bool on) {
        m_.settings().hideTrayIcon = on;
        if (context_.services.showTrayIcon)
            context_.services.showTrayIcon(!on);
    });
    connect(languageBox_, &QComboBox::currentTextChanged, this, &SystemPage::onLanguageChanged);
    connect(restartDelayBar_, &QScrollBar::valueChanged, this,
            &SystemPage::onRestartDelayChanged);
    connect(restartBox_, &QCheckBox::toggled, this, [this](bool on) {
        m_.settings().restartEnabled = on;
        enableRestartControls(on);
    });
    connect(restartSoundBox_, &QCheckBox::toggled, this,
            [this](bool on) { m_.settings().restartSound = on; });
}

SystemPage::~SystemPage() = default;

void SystemPage::initialize()
{
    const settings::Settings &c = m_.settings();
    {
        const QSignalBlocker b(languageBox_);
        languageBox_->addItems(
            {QStringLiteral("System"), QStringLiteral("deutsch"), QStringLiteral("english")});
        languageBox_->setCurrentIndex(0);
    }
    // A stored delay that is none of the steps goes to the nearest step (a 5 s
    // countdown). The handler runs even when the bar already stands there.
    const int step = restartStep(c.restartDelay);
    {
        const QSignalBlocker b(restartDelayBar_);
        restartDelayBar_->setValue(step);
    }
    onRestartDelayChanged(step);
    ui_->cb_systrayicon->setChecked(c.hideTrayIcon);
    ui_->cb_autostart->setChecked(c.autostart);
    restartBox_->setChecked(c.restartEnabled);
    restartSoundBox_->setChecked(c.restartSound);
    // An unchecked box ran no handler: its dependent controls follow by hand.
    enableRestartControls(c.restartEnabled);
}

void SystemPage::load(const settings::Settings &c)
{
    ui_->cb_autostart->setChecked(c.autostart);
    {
        const QSignalBlocker b(languageBox_);
        languageBox_->setEditText(c.language);
    }
    enableRestartControls(c.restartEnabled);
}

void SystemPage::switchRestartOff()
{
    restartBox_->setChecked(false);
}

void SystemPage::enableRestartControls(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{restartDelayLabel_, restartDelayBar_,
                                                       restartSoundBox_})
        w->setEnabled(on);
}

void SystemPage::onAutostartToggled(bool on)
{
    m_.settings().autostart = on;
    platform::Autostart *autostart = context_.services.autostart;
    if (!autostart)
        return;
    if (on ? autostart->install() : autostart->remove())
        return;
    // The box shows what is there: no entry after a failed write, the entry
    // still there after a failed removal.
    m_.settings().autostart = !on;
    {
        const QSignalBlocker b(ui_->cb_autostart);
        ui_->cb_autostart->setChecked(!on);
    }
    context_.notify((on ? QStringLiteral("Autostart entry not written: ")
                        : QStringLiteral("Autostart entry not removed: "))
                    + autostart->error());
}

void SystemPage::onLanguageChanged(const QString &text)
{
    m_.settings().language = text;
    Language *language = context_.services.language;
    if (!language)
        return;
    language->setProgramLanguage(text);
    m_.setStatusTexts(language->statusText(true), language->statusText(false));
    emit languageChanged();
}

void SystemPage::onRestartDelayChanged(int position)
{
    if (position < 1 || position > int(restartDelays().size()))
        return;
    m_.settings().restartDelay = restartDelays()[size_t(position - 1)];
    restartDelayLabel_->setText(restartDelayText(m_.settings().restartDelay));
}

} // namespace quovex::presentation
