#include "presentation/options/options_page.h"

#include <QPalette>

namespace quovex::presentation {

void paintColorButton(QWidget *button, const QColor &text, const QColor &background)
{
    QPalette p = button->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, background);
    button->setPalette(p);
}

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace quovex::presentation
