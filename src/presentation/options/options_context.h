#pragma once

#include "core/monitor.h"
#include "presentation/options/options_services.h"

#include <QColor>
#include <QString>
#include <utility>

class QWidget;

namespace quovex::presentation {

/** What the pages of the options window share: the monitor, the services, the
 *  window's first fill and the colour last picked. */
class OptionsContext {
public:
    /** `window` is the parent of the dialogs and messages the pages open. */
    OptionsContext(core::Monitor &monitor, OptionsServices services, QWidget &window)
        : monitor(monitor), services(std::move(services)), window_(window)
    {}

    core::Monitor &monitor;
    const OptionsServices services;
    /** True while the window fills its controls on opening: the handlers that
     *  redraw the main window or switch the mode hold still meanwhile. */
    bool filling = false;

    /** The text of a catalogue key; `fallback` when there is no language. */
    QString text(const QString &key, const QString &fallback = QString()) const;
    /** Lets the user pick a colour, starting from the one picked last; a
     *  cancelled dialog leaves `color` as it is. */
    void chooseColor(settings::Color &color);
    /** Opens a web address; an empty one does nothing. */
    void openWebPage(const QString &address) const;
    /** Tells the user why a switch did not take. */
    void notify(const QString &text) const;

private:
    QWidget &window_;
    QColor lastColor_ = Qt::black;
};

} // namespace quovex::presentation
