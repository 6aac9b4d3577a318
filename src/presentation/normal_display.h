#pragma once

#include "core/monitor.h"
#include "presentation/display_texts.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace quovex::presentation {

/** Everything the normal-mode window shows. Only `text` carries over from one
 *  refresh to the next (an unknown choice index leaves it as it was). */
struct NormalDisplay {
    bool logo = true; ///< start phase: the logo panel instead of the status text
    bool online = false; ///< which appearance is shown
    QColor background; ///< window and label background
    QColor pen; ///< text colour
    QString text; ///< text of the status label `Lonoff`
    QRect label; ///< where `Lonoff` sits; its text is centred and clipped there
    bool labelVisible = false;
    QRect logoRect; ///< the logo panel `ip_logo`
    bool logoVisible = false;

    /** What `label` was measured for; a refresh with the same text, client size
     *  and font size keeps it instead of measuring again. */
    QSize labelClient;
    int labelPointSize = -1;

    /** Whether both show the same picture. */
    bool operator==(const NormalDisplay &o) const
    {
        return logo == o.logo && online == o.online && background == o.background && pen == o.pen
               && text == o.text && label == o.label && labelVisible == o.labelVisible
               && logoRect == o.logoRect && logoVisible == o.logoVisible;
    }
};

/** Minutes for which the online appearance outlasts a fresh offline state. */
int toleranceMinutes(int inertia);

/** Whether the online appearance applies now, inertia included. */
bool showsOnline(const core::Monitor &m, const QDateTime &now);

/** The status text for the state's chosen index; none when the index is outside
 *  the table (the label then keeps its text). `beep` is set for "offline time
 *  with beep". */
std::optional<QString> statusText(const core::Monitor &m, bool online, const QDateTime &now,
                                  const DisplayTexts &texts, bool *beep);

/** The font of the status label and of the expert labels at a point size. */
QFont displayFont(int pointSize);

/** Geometry of `Lonoff` for its text in `font` inside a client area of `client`:
 *  centred vertically, a hundredth of the width right of centre horizontally,
 *  never wider than the client width less two margins. */
QRect normalLabelRect(QSize client, const QString &text, const QFont &font);

/** One refresh of the normal-mode window. Returns whether the beep is due. */
bool computeNormalDisplay(NormalDisplay &display, const core::Monitor &m, const QDateTime &now,
                          const DisplayTexts &texts, QSize client, QSize logoSize,
                          const QColor &buttonFace);

/** Draws the window's client area as `ansicht` describes it. */
void drawNormalDisplay(QImage &image, const NormalDisplay &display, const QImage &logoImage,
                       const QFont &font);

} // namespace quovex::presentation

namespace quovex::presentation {
/** The logo picture the window shows during the start phase. */
QImage logoImage();
} // namespace quovex::presentation
