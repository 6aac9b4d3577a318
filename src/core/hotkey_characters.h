#pragma once

#include <QChar>

namespace quovex::core {

/** The characters the address hot key types: the blank, * + - . the digits,
 *  < > ?, A-Z, a-z and Ä Ö Ü ß ä ö ü. Everything else, the colon included, is
 *  dropped before typing. */
inline bool hotkeyCanType(QChar ch)
{
    const char16_t u = ch.unicode();
    if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
        return true;
    switch (u) {
    case u' ':
    case u'*':
    case u'+':
    case u'-':
    case u'.':
    case u'<':
    case u'>':
    case u'?':
    case u'Ä':
    case u'Ö':
    case u'Ü':
    case u'ß':
    case u'ä':
    case u'ö':
    case u'ü':
        return true;
    default:
        return false;
    }
}

} // namespace quovex::core
