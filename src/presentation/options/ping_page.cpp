#include "presentation/options/ping_page.h"

#include "diagnostics/trace.h"
#include "presentation/language.h"
#include "presentation/options_rules.h"
#include "settings/settings_store.h"
#include "ui_ping_page.h"

#include <QApplication>
#include <QKeyEvent>

namespace quovex::presentation {

PingPage::PingPage(OptionsContext &context, QWidget *parent)
    : OptionsPage(context, parent), ui_(std::make_unique<Ui::PingPage>())
{
    ui_->setupUi(this);
    QScrollBar *bar = ui_->sb_aktualisierungsgeschwindigkeit_ping;
    bar->installEventFilter(this);
    connect(bar, &QScrollBar::valueChanged, this, &PingPage::onIntervalChanged);
    connect(
        ui_->l_aktualisierungsgeschwindigkeit_ping_wert, &ClickLabel::doubleClicked, this,
        [bar] { bar->setValue(bar->value() == bar->minimum() ? bar->maximum() : bar->minimum()); });
    connect(ui_->cb_mitstandardton, &QCheckBox::toggled, this, [this](bool on) {
        m_.settings().pingBeep = on;
        if (on)
            m_.requestBeep();
    });

    QComboBox *box = ui_->co_pingadr;
    // Room for a bracketed IPv6 address in full with the zone of the longest
    // interface name ("[" + 39 + "%" + 15 + "]"); host names stay shorter.
    box->lineEdit()->setMaxLength(57);
    box->installEventFilter(this);
    box->lineEdit()->installEventFilter(this);
    connect(ui_->btn_pingip_test, &ClickLabel::clicked, this, &PingPage::onTestTargetClicked);
    QPalette p = ui_->e_status->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    ui_->e_status->setPalette(p);
}

PingPage::~PingPage() = default;

void PingPage::initialize()
{
    {
        QStringList list;
        const settings::TargetList &targetSlots = m_.target().list();
        for (int slot = 1; slot <= 100; ++slot)
            if (!targetSlots[size_t(slot)].trimmed().isEmpty())
                list.append(targetSlots[size_t(slot)]);
        setTargetBoxEntries(list, m_.target().currentTarget());
    }

    if (const Language *l = context_.services.language)
        m_.setStatusTexts(l->statusText(true), l->statusText(false));
    QString status = m_.connection().onlineCount() > 6 ? m_.statusText(true) : m_.statusText(false);
    const QString pingIp = m_.target().pingAddress();
    if (pingIp != m_.target().defaultAddress())
        status += QStringLiteral(": ") + pingIp;
    ui_->e_status->setText(status);

    // A stored value that is none of the steps goes to the nearest step rather
    // than to the first (100 ms pings). The handler runs even when the bar
    // already stands there.
    const int step = pingStep(m_.settings().pingInterval);
    {
        const QSignalBlocker b(ui_->sb_aktualisierungsgeschwindigkeit_ping);
        ui_->sb_aktualisierungsgeschwindigkeit_ping->setValue(step);
    }
    onIntervalChanged(step);
    ui_->cb_mitstandardton->setChecked(m_.settings().pingBeep);
}

void PingPage::load(const settings::Settings &)
{
    if (context_.services.language && !ui_->i_aktualisierungsgeschwindigkeit->text().isEmpty())
        ui_->i_aktualisierungsgeschwindigkeit->setText(
            context_.text(QStringLiteral("i_aktualisierungsgeschwindigkeit.text")));
    if (m_.targetTest().idle())
        ui_->btn_pingip_test->setEnabled(true);
}

void PingPage::showStatus(const QString &text)
{
    ui_->e_status->setText(text);
    ui_->e_status->repaint();
}

void PingPage::releaseTestButton()
{
    ui_->btn_pingip_test->setEnabled(true);
}

const QWidget *PingPage::fastPingWarning() const
{
    return ui_->i_aktualisierungsgeschwindigkeit;
}

void PingPage::storeTargets()
{
    const QStringList list = targetBoxEntries();
    settings::TargetList targetSlots;
    targetlist::copyToSlots(list, targetSlots, 100);
    m_.setTargetList(targetSlots);
}

void PingPage::onIntervalChanged(int position)
{
    if (position < 1 || position > int(kPingIntervalSteps.size()))
        return;
    const int ms = kPingIntervalSteps[size_t(position - 1)];
    m_.settings().pingInterval = ms;
    QLabel *valueLabel = ui_->l_aktualisierungsgeschwindigkeit_ping_wert;
    QLabel *warning = ui_->i_aktualisierungsgeschwindigkeit;
    valueLabel->setText(pingIntervalText(ms));
    warning->clear();
    platform::Priority *priority = context_.services.priority;
    QPalette p = valueLabel->palette();
    if (ms < settings::kMinPingInterval) {
        p.setColor(QPalette::WindowText, QColor(255, 0, 0));
        if (context_.services.language)
            warning->setText(
                context_.text(QStringLiteral("i_aktualisierungsgeschwindigkeit.text")));
        if (priority)
            priority->raise();
    } else {
        if (priority)
            priority->restore();
        p.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    }
    valueLabel->setPalette(p);
    m_.setFastTickInterval(ms);
}

// --- The target box ---

QStringList PingPage::targetBoxEntries() const
{
    QStringList l;
    for (int i = 0; i < ui_->co_pingadr->count(); ++i)
        l.append(ui_->co_pingadr->itemText(i));
    return l;
}

void PingPage::setTargetBoxEntries(const QStringList &list, const QString &text)
{
    QComboBox *box = ui_->co_pingadr;
    const QSignalBlocker b(box);
    box->clear();
    box->addItems(list);
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

void PingPage::syncTargetSlots()
{
    settings::TargetList targetSlots = m_.target().list();
    targetlist::copyToSlots(targetBoxEntries(), targetSlots, 7);
    m_.setTargetList(targetSlots);
}

bool PingPage::onTargetBoxKey(int key)
{
    QComboBox *box = ui_->co_pingadr;
    bool consumed = false;
    if (isEnterKey(key)) {
        QStringList list = targetBoxEntries();
        const QString t = targetlist::acceptInput(list, box->currentText());
        setTargetBoxEntries(list, t);
        focusNextChild();
        consumed = true;
    } else if (key == Qt::Key_Delete) {
        QStringList list = targetBoxEntries();
        const QString t = targetlist::removeEntry(list, box->currentText());
        if (list.size() != box->count())
            setTargetBoxEntries(list, t);
        consumed = true;
    }
    syncTargetSlots();
    return consumed;
}

void PingPage::onTestTargetClicked()
{
    QComboBox *box = ui_->co_pingadr;
    m_.cancelTargetTest();
    const QString input = box->currentText();
    QString t = input.trimmed();
    box->setEditText(t);
    trace(QStringLiteral("PingTest:co_pingadr.Text/eingabe") + input + u'/' + t,
          diagnostics::Channel::TargetTestDetail);
    if (t.isEmpty())
        t = QStringLiteral("default");
    m_.testTarget(t);
    if (m_.target().isDefaultText(t)) {
        trace(QStringLiteral("PingTest:ping_ipws:_") + m_.target().target() + u'_',
              diagnostics::Channel::TargetTestDetail);
    } else {
        const QString testingText
            = context_.text(QStringLiteral("e_status.getestet"), QStringLiteral(" is tested..."));
        showStatus(QStringLiteral(" ") + testingText + t);
        ui_->btn_pingip_test->setEnabled(false);
    }
    QStringList list = targetBoxEntries();
    targetlist::removeDuplicates(list);
    if (targetlist::indexOf(list, t) < 0)
        list.append(t);
    setTargetBoxEntries(list, t);
}

bool PingPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        if (watched == ui_->sb_aktualisierungsgeschwindigkeit_ping)
            return true; // the bar follows the mouse only
        if (watched == ui_->co_pingadr || watched == ui_->co_pingadr->lineEdit())
            return onTargetBoxKey(static_cast<QKeyEvent *>(event)->key());
    }
    return OptionsPage::eventFilter(watched, event);
}

} // namespace quovex::presentation
