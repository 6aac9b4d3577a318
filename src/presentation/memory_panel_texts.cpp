#include "presentation/memory_panel_texts.h"

namespace quovex::presentation {

QString kbyteText(qint64 bytes, const QLocale &locale)
{
    return locale.toString(bytes / 1024) + QStringLiteral(" KByte");
}

qint64 &previousWorkingSet()
{
    static qint64 value = 0;
    return value;
}

void refreshMemoryPanel(const platform::MemoryFigures &f, MemoryPanelTexts &texts,
                        const QLocale &locale)
{
    if (f.totalPhysical)
        texts.total = QStringLiteral("Total system memory: ") + kbyteText(*f.totalPhysical, locale);
    if (f.availablePhysical)
        texts.available
            = QStringLiteral("Free physical memory: ") + kbyteText(*f.availablePhysical, locale);
    if (!f.processResident)
        return;
    const qint64 current = *f.processResident;
    texts.process = QStringLiteral("Process-Memory: ") + kbyteText(current, locale);
    texts.loss
        = QStringLiteral("Memory Loss: ") + kbyteText(current - previousWorkingSet(), locale);
    previousWorkingSet() = current;
}

} // namespace quovex::presentation
