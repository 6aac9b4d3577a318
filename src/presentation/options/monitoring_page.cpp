#include "presentation/options/monitoring_page.h"

#include "presentation/options_rules.h"
#include "ui_monitoring_page.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace quovex::presentation {

namespace {

/** The file the exports keep in the chosen folder. */
constexpr QLatin1String kTextfileName("quovex.prom");

} // namespace

MonitoringPage::MonitoringPage(OptionsContext &context, QWidget *parent)
    : OptionsPage(context, parent), ui_(std::make_unique<Ui::MonitoringPage>())
{
    ui_->setupUi(this);
    connect(ui_->cb_metrics_http, &QCheckBox::toggled, this, &MonitoringPage::onHttpToggled);
    connect(ui_->e_metrics_address, &QLineEdit::editingFinished, this,
            &MonitoringPage::onAddressEdited);
    connect(ui_->sp_metrics_port, &QSpinBox::valueChanged, this, &MonitoringPage::onAddressEdited);
    connect(ui_->cb_metrics_file, &QCheckBox::toggled, this, &MonitoringPage::onFileToggled);
    connect(ui_->btn_metrics_dir, &QPushButton::clicked, this,
            &MonitoringPage::onChooseFolderClicked);
    QPalette p = ui_->e_metrics_dir->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    ui_->e_metrics_dir->setPalette(p);
    QPalette warning = ui_->l_metrics_warning->palette();
    warning.setColor(QPalette::WindowText, QColor(255, 0, 0));
    ui_->l_metrics_warning->setPalette(warning);
}

MonitoringPage::~MonitoringPage() = default;

void MonitoringPage::initialize()
{
    const settings::Settings &c = m_.settings();
    const auto listen = metricslisten::split(c.metricsListen);
    showFolder(c.metricsTextfileDir);
    {
        // Opening the window starts nothing: the values are shown as they are.
        const QSignalBlocker http(ui_->cb_metrics_http), port(ui_->sp_metrics_port),
            file(ui_->cb_metrics_file);
        ui_->cb_metrics_http->setChecked(!c.metricsListen.isEmpty());
        ui_->e_metrics_address->setText(listen ? listen->host
                                               : QString::fromLatin1(metricslisten::kDefaultHost));
        ui_->sp_metrics_port->setValue(listen ? listen->port : metricslisten::kDefaultPort);
        ui_->cb_metrics_file->setChecked(!folder_.isEmpty());
    }
    enableDependentControls();
}

void MonitoringPage::load(const settings::Settings &)
{
    enableDependentControls();
}

void MonitoringPage::enableDependentControls()
{
    const bool http = ui_->cb_metrics_http->isChecked();
    for (QWidget *w :
         std::initializer_list<QWidget *>{ui_->l_metrics_address, ui_->e_metrics_address,
                                          ui_->l_metrics_port, ui_->sp_metrics_port})
        w->setEnabled(http);
    // The warning goes by what is stored, the address the endpoint really uses.
    const auto listen = metricslisten::split(m_.settings().metricsListen);
    ui_->l_metrics_warning->setVisible(listen && !metricslisten::isLoopback(listen->host));
    const bool file = ui_->cb_metrics_file->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{ui_->l_metrics_dir, ui_->e_metrics_dir,
                                                       ui_->btn_metrics_dir})
        w->setEnabled(file);
}

void MonitoringPage::onHttpToggled(bool on)
{
    if (!on) {
        m_.settings().metricsListen.clear();
        saveAndApply();
    } else if (storeListen()) {
        saveAndApply();
    } else {
        const QSignalBlocker b(ui_->cb_metrics_http);
        ui_->cb_metrics_http->setChecked(false);
    }
    enableDependentControls();
}

void MonitoringPage::onAddressEdited()
{
    if (!ui_->cb_metrics_http->isChecked())
        return;
    if (storeListen())
        saveAndApply();
    enableDependentControls();
}

bool MonitoringPage::storeListen()
{
    const QString typed = ui_->e_metrics_address->text().trimmed();
    const auto listen = metricslisten::compose(typed, ui_->sp_metrics_port->value());
    if (!listen) {
        showStatus(context_
                       .text(QStringLiteral("l_metrics_status.bad_address"),
                             QStringLiteral("“%1” is neither an IP address nor localhost; "
                                            "nothing was changed."))
                       .arg(typed));
        return false;
    }
    m_.settings().metricsListen = *listen;
    // The address as stored: "::0001" shows as "::1", "[::1]" without brackets.
    ui_->e_metrics_address->setText(metricslisten::split(*listen)->host);
    return true;
}

void MonitoringPage::onFileToggled(bool on)
{
    if (on && folder_.isEmpty()) {
        const QString chosen = askFolder();
        if (chosen.isEmpty()) {
            const QSignalBlocker b(ui_->cb_metrics_file);
            ui_->cb_metrics_file->setChecked(false);
            enableDependentControls();
            return;
        }
        showFolder(chosen);
    }
    m_.settings().metricsTextfileDir = on ? folder_ : QString();
    saveAndApply();
    enableDependentControls();
}

void MonitoringPage::onChooseFolderClicked()
{
    const QString chosen = askFolder();
    if (chosen.isEmpty())
        return;
    showFolder(chosen);
    m_.settings().metricsTextfileDir = folder_;
    saveAndApply();
}

QString MonitoringPage::askFolder()
{
    const QString start = folder_.isEmpty() ? QDir::homePath() : folder_;
    const QString chosen
        = context_.services.chooseFolder
              ? context_.services.chooseFolder(start)
              : QFileDialog::getExistingDirectory(
                  this,
                  context_.text(QStringLiteral("btn_metrics_dir.dialogtitle"),
                                QStringLiteral("Folder of node_exporter's textfile collector")),
                  start);
    // The setting holds an absolute folder.
    return chosen.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
}

void MonitoringPage::showFolder(const QString &folder)
{
    folder_ = folder;
    const QString shown = QDir::toNativeSeparators(folder);
    ui_->e_metrics_dir->setText(shown);
    ui_->e_metrics_dir->setCursorPosition(0);
    ui_->e_metrics_dir->setToolTip(shown);
}

void MonitoringPage::saveAndApply()
{
    m_.saveSettings();
    if (!context_.services.applyMetrics) {
        showStatus(QString());
        return;
    }
    const QString error = context_.services.applyMetrics();
    if (!error.isEmpty()) {
        showStatus(context_
                       .text(QStringLiteral("l_metrics_status.failed"),
                             QStringLiteral("An export could not start: %1"))
                       .arg(error));
        return;
    }
    const settings::Settings &c = m_.settings();
    QStringList running;
    if (!c.metricsListen.isEmpty())
        running << context_
                       .text(QStringLiteral("l_metrics_status.http"),
                             QStringLiteral("Metrics at %1"))
                       .arg(metricslisten::metricsUrl(c.metricsListen));
    if (!c.metricsTextfileDir.isEmpty())
        running << context_
                       .text(QStringLiteral("l_metrics_status.file"),
                             QStringLiteral("Metrics file: %1"))
                       .arg(QDir::toNativeSeparators(
                           QDir(c.metricsTextfileDir).filePath(kTextfileName)));
    showStatus(running.join(QLatin1Char('\n')));
}

void MonitoringPage::showStatus(const QString &text)
{
    ui_->l_metrics_status->setText(text);
    // A long folder does not fit the line.
    ui_->l_metrics_status->setToolTip(text);
}

} // namespace quovex::presentation
