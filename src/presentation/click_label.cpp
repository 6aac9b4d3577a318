/*
 * Hands each press to QLabel before signalling; a double click emits clicked() first, then
 * doubleClicked().
 */
#include "presentation/click_label.h"

namespace quovex::presentation {

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    emit clicked();
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLabel::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

} // namespace quovex::presentation
