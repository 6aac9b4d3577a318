#include "presentation/options/options_context.h"

#include "presentation/colors.h"
#include "presentation/language.h"
#include "presentation/main_window.h"

#include <QColorDialog>
#include <QDesktopServices>

namespace quovex::presentation {

QString OptionsContext::text(const QString &key, const QString &fallback) const
{
    return services.language ? services.language->text(key) : fallback;
}

void OptionsContext::chooseColor(settings::Color &color)
{
    std::optional<QColor> chosen;
    if (services.colorDialog) {
        chosen = services.colorDialog(lastColor_);
    } else {
        const QColor c
            = QColorDialog::getColor(lastColor_, &window_, QStringLiteral("Stift-Farbe"));
        if (c.isValid())
            chosen = c;
    }
    if (chosen) {
        lastColor_ = *chosen;
        color = toStoredColor(*chosen);
    }
}

void OptionsContext::openWebPage(const QString &address) const
{
    if (address.isEmpty())
        return;
    const QUrl url(address);
    if (services.openUrl)
        services.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

void OptionsContext::notify(const QString &text) const
{
    if (services.message)
        services.message(text);
    else
        showNonModalMessage(text, &window_, true);
}

} // namespace quovex::presentation
