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
struct NormalAnsicht {
    bool logo = true;           ///< start phase: the logo panel instead of the status text
    bool online = false;        ///< which appearance is shown
    QColor hintergrund;         ///< window and label background
    QColor stift;               ///< text colour
    QString text;               ///< text of the status label `Lonoff`
    QRect label;                ///< where `Lonoff` sits; its text is centred and clipped there
    bool labelSichtbar = false;
    QRect logoRahmen;           ///< the logo panel `ip_logo`
    bool logoSichtbar = false;

    /** What `label` was measured for; a refresh with the same text, client size
     *  and font size keeps it instead of measuring again. */
    QSize labelClient;
    int labelPunkte = -1;

    /** Whether both show the same picture. */
    bool operator==(const NormalAnsicht &o) const
    {
        return logo == o.logo && online == o.online && hintergrund == o.hintergrund
               && stift == o.stift && text == o.text && label == o.label
               && labelSichtbar == o.labelSichtbar && logoRahmen == o.logoRahmen
               && logoSichtbar == o.logoSichtbar;
    }
};

/** Minutes for which the online appearance outlasts a fresh offline state. */
int toleranzMinuten(int traegheit_i);

/** Whether the online appearance applies now, inertia included. */
bool onlineDarstellung(const core::Monitor &m, const QDateTime &now);

/** The status text for the state's chosen index; none when the index is outside
 *  the table (the label then keeps its text). `beep` is set for "offline time
 *  with beep". */
std::optional<QString> statusText(const core::Monitor &m, bool online, const QDateTime &now,
                   const AnzeigeTexte &texte, bool *beep);

/** The font of the status label and of the expert labels at a point size. */
QFont anzeigeFont(int punkte);

/** Geometry of `Lonoff` for its text in `font` inside a client area of `client`:
 *  centred vertically, a hundredth of the width right of centre horizontally,
 *  never wider than the client width less two margins. */
QRect anzNeuNor(QSize client, const QString &text, const QFont &font);

/** One refresh of the normal-mode window. Returns whether the beep is due. */
bool normalmodusBerechnen(NormalAnsicht &ansicht, const core::Monitor &m, const QDateTime &now,
                          const AnzeigeTexte &texte, QSize client, QSize logoGroesse,
                          const QColor &buttonFace);

/** Draws the window's client area as `ansicht` describes it. */
void normalZeichnen(QImage &bild, const NormalAnsicht &ansicht, const QImage &logoBild,
                    const QFont &font);

} // namespace quovex::presentation

namespace quovex::presentation {
/** The logo picture the window shows during the start phase. */
QImage logoBild();
} // namespace quovex::presentation
