#pragma once

#include "presentation/options/options_context.h"

#include <QWidget>

namespace quovex::presentation {

/** One page of the options window: a form and the handlers of its controls.
 *  Every control changes its setting at once. */
class OptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit OptionsPage(OptionsContext &context, QWidget *parent = nullptr)
        : QWidget(parent), context_(context), m_(context.monitor)
    {}

    /** The first fill when the window opens; controls whose handlers take
     *  effect (the ping interval, the autostart entry, ...) are set here. */
    virtual void initialize() {}
    /** Shows the current values; the captions are the window's. */
    virtual void load(const settings::Settings &c) = 0;

protected:
    OptionsContext &context_;
    core::Monitor &m_;
};

/** Colours a colour button: its text colour and its background. */
void paintColorButton(QWidget *button, const QColor &text, const QColor &background);

/** Return and Enter, the keys that confirm an entry. */
bool isEnterKey(int key);

} // namespace quovex::presentation
