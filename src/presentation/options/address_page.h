#pragma once

#include "presentation/options/options_page.h"

#include <memory>

class QLineEdit;

namespace Ui {
class AddressPage;
}

namespace quovex::presentation {

/** "ts_ip": the local, gateway and public addresses; a label opens its address. */
class AddressPage : public OptionsPage {
    Q_OBJECT
public:
    explicit AddressPage(OptionsContext &context, QWidget *parent = nullptr);
    ~AddressPage() override;

    void load(const settings::Settings &c) override;
    /** The fields that follow the host queries and the discovery: the IPv4
     *  ones, the IPv6 router and the public IPv6 address (the expert refresh
     *  writes them). */
    void showAddresses();

private:
    void openAddress(const QLineEdit *edit);

    std::unique_ptr<Ui::AddressPage> ui_;
};

} // namespace quovex::presentation
