/*
 * Builds the icon from the bundled pictures in seven sizes, used when the theme has none under
 * kDesktopId.
 */
#include "presentation/app_icon.h"

namespace quovex::presentation {

QIcon programIcon()
{
    QIcon builtIn;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/quovex/icons/%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QLatin1String(kDesktopId), builtIn);
}

} // namespace quovex::presentation
