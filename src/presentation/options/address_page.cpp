#include "presentation/options/address_page.h"

#include "probes/local_addresses.h"
#include "ui_address_page.h"

#include <QHostAddress>
#include <QUrl>

namespace quovex::presentation {

AddressPage::AddressPage(OptionsContext &context, QWidget *parent)
    : OptionsPage(context, parent), ui_(std::make_unique<Ui::AddressPage>())
{
    ui_->setupUi(this);
    const std::pair<ClickLabel *, QLineEdit *> links[] = {
        {ui_->l_ipadressev4, ui_->e_ipadressev4},     {ui_->l_ipadressev6, ui_->e_ipadressev6},
        {ui_->l_routeriplanv4, ui_->e_routeriplanv4}, {ui_->l_routeriplanv6, ui_->e_routeriplanv6},
        {ui_->l_routerwanipv4, ui_->e_routerwanipv4}, {ui_->l_routerwanipv6, ui_->e_routerwanipv6}};
    for (const auto &[label, edit] : links)
        connect(label, &ClickLabel::clicked, this, [this, target = edit] { openAddress(target); });
}

AddressPage::~AddressPage() = default;

void AddressPage::load(const settings::Settings &)
{
    showAddresses();
    const QString v6 = probes::localIpv6Address(m_.services().network, m_.hostInfo().machineName());
    if (!v6.isEmpty())
        m_.noteLocalAddressV6(v6);
    ui_->e_ipadressev6->setText(m_.hostInfo().localAddressV6());
}

void AddressPage::showAddresses()
{
    ui_->e_ipadressev4->setText(m_.hostInfo().localAddress());
    ui_->e_routeriplanv4->setText(m_.hostInfo().gatewayAddress());
    ui_->e_routeriplanv6->setText(m_.hostInfo().gatewayAddressV6());
    ui_->e_routerwanipv4->setText(m_.discovery().address());
    ui_->e_routerwanipv6->setText(m_.discovery().addressV6());
    // Grey, as the form has it, while only the placeholder is there to show.
    const bool knownV6 = m_.discovery().hasAddressV6();
    ui_->e_routerwanipv6->setEnabled(knownV6);
    ui_->l_routerwanipv6->setEnabled(knownV6);
}

void AddressPage::openAddress(const QLineEdit *edit)
{
    // The fields hold addresses found on the network; only a real address
    // becomes a link.
    const QHostAddress address(edit->text().trimmed());
    if (address.isNull())
        return;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address.toString()); // an IPv6 address goes into brackets
    context_.openWebPage(url.toString());
}

} // namespace quovex::presentation
