/*
 * Formats the memory figures that are present and, for the process, the change since the previous
 * call, kept in one program-wide value.
 */
#include "diagnostics/speicher_anzeige.h"

namespace quovex::diagnostics {

QString kbyteText(qint64 bytes, const QLocale &locale)
{
    // Integer division drops the remainder: 2047 bytes show as 1 KByte.
    return locale.toString(bytes / 1024) + QStringLiteral(" KByte");
}

qint64 &vorherigerArbeitssatz()
{
    static qint64 wert = 0;
    return wert;
}

void Memory(const platform::MemoryFigures &f, SpeicherTexte &texte, const QLocale &locale)
{
    if (f.totalPhysical)
        texte.gesamt = QStringLiteral("Total system memory: ") + kbyteText(*f.totalPhysical, locale);
    if (f.availablePhysical)
        texte.frei = QStringLiteral("Free physical memory: ") + kbyteText(*f.availablePhysical, locale);
    if (!f.processResident)
        return;
    const qint64 jetzt = *f.processResident;
    texte.prozess = QStringLiteral("Process-Memory: ") + kbyteText(jetzt, locale);
    // The stored value starts at 0, so the first call shows the whole process size here; later,
    // growth is positive and shrinking negative.
    texte.verlust = QStringLiteral("Memory Loss: ") + kbyteText(jetzt - vorherigerArbeitssatz(), locale);
    vorherigerArbeitssatz() = jetzt;
}

} // namespace quovex::diagnostics
