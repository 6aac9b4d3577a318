#include "presentation/options/history_page.h"

#include "ui_history_page.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

namespace quovex::presentation {

HistoryPage::HistoryPage(OptionsContext &context, QWidget *parent)
    : OptionsPage(context, parent), ui_(std::make_unique<Ui::HistoryPage>())
{
    ui_->setupUi(this);
    connect(ui_->cb_journal, &QCheckBox::toggled, this, &HistoryPage::onJournalToggled);
    connect(ui_->sp_journal_days, &QSpinBox::valueChanged, this, &HistoryPage::onDaysChanged);
    connect(ui_->cb_notify, &QCheckBox::toggled, this, [this](bool on) {
        m_.settings().notificationsEnabled = on;
        enableDependentControls();
    });
    // The notifier asks for the delay at each outage: the setting is enough.
    connect(ui_->sp_notify_after, &QSpinBox::valueChanged, this,
            [this](int seconds) { m_.settings().notifyAfterSeconds = seconds; });
    connect(ui_->btn_journal_folder, &QPushButton::clicked, this,
            &HistoryPage::onOpenFolderClicked);
    connect(ui_->btn_clear_history, &QPushButton::clicked, this, &HistoryPage::onClearClicked);
    QPalette p = ui_->e_journal_file->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    ui_->e_journal_file->setPalette(p);
}

HistoryPage::~HistoryPage() = default;

void HistoryPage::initialize()
{
    const settings::Settings &c = m_.settings();
    {
        // Opening the window switches nothing: the values are shown as they are.
        const QSignalBlocker journal(ui_->cb_journal), days(ui_->sp_journal_days),
            notify(ui_->cb_notify), delay(ui_->sp_notify_after);
        ui_->cb_journal->setChecked(c.journalEnabled);
        ui_->sp_journal_days->setValue(c.journalDays);
        ui_->cb_notify->setChecked(c.notificationsEnabled);
        ui_->sp_notify_after->setValue(c.notifyAfterSeconds);
    }
    const QString path = QDir::toNativeSeparators(context_.services.journalPath);
    ui_->e_journal_file->setText(path);
    ui_->e_journal_file->setCursorPosition(0);
    ui_->e_journal_file->setToolTip(path);
    enableDependentControls();
}

void HistoryPage::load(const settings::Settings &)
{
    enableDependentControls();
}

void HistoryPage::enableDependentControls()
{
    const bool journal = ui_->cb_journal->isChecked();
    ui_->l_journal_days->setEnabled(journal);
    ui_->sp_journal_days->setEnabled(journal);
    ui_->cb_notify->setEnabled(journal);
    ui_->l_notify_after->setEnabled(journal && ui_->cb_notify->isChecked());
    ui_->sp_notify_after->setEnabled(journal && ui_->cb_notify->isChecked());
    const QString path = context_.services.journalPath;
    // A folder that is not there yet (the journal never ran) has nothing to show.
    ui_->btn_journal_folder->setEnabled(!path.isEmpty() && QFileInfo(path).absoluteDir().exists());
    ui_->btn_clear_history->setEnabled(!clearing_ && context_.services.clearHistory);
}

void HistoryPage::onJournalToggled(bool on)
{
    m_.settings().journalEnabled = on;
    if (context_.services.switchJournal)
        context_.services.switchJournal(on);
    enableDependentControls();
}

void HistoryPage::onDaysChanged(int days)
{
    m_.settings().journalDays = days;
    if (context_.services.setJournalDays)
        context_.services.setJournalDays(days);
}

void HistoryPage::onOpenFolderClicked()
{
    const QString folder = QFileInfo(context_.services.journalPath).absolutePath();
    context_.openWebPage(QUrl::fromLocalFile(folder).toString());
}

void HistoryPage::onClearClicked()
{
    const QString question = context_.text(
        QStringLiteral("btn_clear_history.question"),
        QStringLiteral("Delete the whole connection history? An outage still going on is kept."));
    bool confirmed = false;
    if (context_.services.confirm) {
        confirmed = context_.services.confirm(question);
    } else {
        QMessageBox box(QMessageBox::Question, QStringLiteral("BFS Quovex"), question,
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        confirmed = box.exec() == QMessageBox::Yes;
    }
    if (!confirmed || !context_.services.clearHistory)
        return;
    clearing_ = true;
    enableDependentControls();
    showStatus(
        context_.text(QStringLiteral("l_history_status.clearing"), QStringLiteral("clearing…")));
    // The answer may come after the window is gone.
    QPointer<HistoryPage> self(this);
    context_.services.clearHistory([self](const QString &error) {
        if (self)
            self->onCleared(error);
    });
}

void HistoryPage::onCleared(const QString &error)
{
    clearing_ = false;
    enableDependentControls();
    if (error.isEmpty())
        showStatus(context_.text(QStringLiteral("l_history_status.cleared"),
                                 QStringLiteral("The history is cleared.")));
    else
        showStatus(context_
                       .text(QStringLiteral("l_history_status.failed"),
                             QStringLiteral("The history could not be cleared: %1"))
                       .arg(error));
}

void HistoryPage::showStatus(const QString &text)
{
    ui_->l_history_status->setText(text);
}

} // namespace quovex::presentation
