#include "presentation/options/general_page.h"

#include "presentation/form_child.h"
#include "presentation/normal_display.h"
#include "ui_general_page.h"

namespace quovex::presentation {

GeneralPage::GeneralPage(OptionsContext &context, QWidget *parent)
    : OptionsPage(context, parent), ui_(std::make_unique<Ui::GeneralPage>())
{
    ui_->setupUi(this);
    machineNameField_ = formChild<QLineEdit>(this, "e_computername");
    ui_->i_logo->setPixmap(QPixmap::fromImage(logoImage()));
    connect(ui_->i_logo, &ClickLabel::clicked, this,
            [this] { context_.openWebPage(context_.services.downloadPageUrl); });
    connect(ui_->L_debug, &ClickLabel::clicked, this, [this] {
        m_.menuClosed();
        emit debugItemRequested();
    });
}

GeneralPage::~GeneralPage() = default;

void GeneralPage::initialize()
{
    ui_->l_version->setToolTip(QStringLiteral("BFS Quovex\nBFS-Software\nBuilt with Qt ")
                               + QLatin1String(qVersion()));
}

void GeneralPage::load(const settings::Settings &)
{
    const core::HostInfo &host = m_.hostInfo();
    machineNameField_->setText(host.machineName());
    ui_->e_user->setText(host.userName());
    showRights();
    // The kernel's version, the distribution where it names itself, the language.
    QStringList systemInfo{QStringLiteral("Linux %1.%2")
                               .arg(host.systemVersionMajor())
                               .arg(host.systemVersionMinor())};
    if (!host.distribution().isEmpty())
        systemInfo << host.distribution();
    systemInfo << host.systemLanguage();
    ui_->e_winvers->setText(systemInfo.join(QStringLiteral(", ")));
    ui_->l_version->setText(host.programVersion());
    ui_->gb_allgemein->setTitle(QString());
}

void GeneralPage::rereadMachine()
{
    showRights();
    m_.rereadMachineName();
    machineNameField_->setText(m_.hostInfo().machineName());
}

void GeneralPage::showRights()
{
    if (context_.services.language)
        ui_->e_admin->setText(context_.text(m_.isAdmin() ? QStringLiteral("e_admin.admin")
                                                         : QStringLiteral("e_admin.keinadmin")));
}

} // namespace quovex::presentation
