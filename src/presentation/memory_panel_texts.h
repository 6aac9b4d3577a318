#pragma once

#include "platform/memory_facts.h"

#include <QLocale>
#include <QString>

namespace quovex::presentation {

/** The four label texts of the diagnostics window's memory panel. */
struct MemoryPanelTexts {
    QString total; ///< TotalMemoryLabel
    QString available; ///< FreeMemoryLabel
    QString process; ///< ProcessMemoryLabel
    QString loss; ///< MemoryLeakLabel
};

/** Bytes as whole KByte (bytes / 1024) with the locale's thousands separators,
 *  followed by " KByte". */
QString kbyteText(qint64 bytes, const QLocale &locale);

/** One refresh of the memory panel (procedure `Memory`). A figure that cannot be
 *  read leaves its label's text as it was. "Memory Loss" is the working set
 *  minus the one of the previous refresh, kept for the whole process (the
 *  first refresh counts from 0). Interface thread. */
void refreshMemoryPanel(const platform::MemoryFigures &figures, MemoryPanelTexts &texts,
                        const QLocale &locale = QLocale());

/** The working set of the previous refresh; tests set it back. */
qint64 &previousWorkingSet();

} // namespace quovex::presentation
