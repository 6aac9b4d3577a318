#pragma once

#include "settings/settings.h"

#include <QColor>

namespace quovex::presentation {

/** A stored colour (0x00BBGGRR, red in the lowest byte) as Qt wants it. */
inline QColor toQColor(settings::Color bbggrr)
{
    return QColor(int(bbggrr & 0xFF), int((bbggrr >> 8) & 0xFF), int((bbggrr >> 16) & 0xFF));
}

/** The stored form of a Qt colour; the inverse of farbe(). */
inline settings::Color toStoredColor(const QColor &c)
{
    return settings::Color(c.red()) | (settings::Color(c.green()) << 8)
           | (settings::Color(c.blue()) << 16);
}

} // namespace quovex::presentation
