#pragma once

#include <QLabel>

namespace quovex::presentation {

/** A label that reports clicks: the colour buttons, the address labels, the
 *  logos and the hidden strips. */
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace quovex::presentation
