#pragma once

#include "core/monitor.h"
#include "presentation/display_texts.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <array>
#include <vector>

class QPainter;

namespace quovex::presentation {

/** The eight expert labels; their one order is settings::Lanz. */
using Lanz = settings::Lanz;
using enum settings::Lanz;

struct ExpertLabel {
    QString text;
    QString hint;
    QRect rect;          ///< the label's place; its size is its text's size in the label font
    bool sichtbar = false;
    // Most refreshes and paints show the texts of the last one: a text's size
    // and glyphs are worked out once per text and point size.
    mutable QStaticText gesetzt;   ///< the text laid out for drawing
    mutable int gesetztPunkte = 0; ///< the point size it was laid out and measured in
    mutable QSize textGroesse;     ///< its advance and the font's height
};

/** How a refresh ended: no positive time in the window, all times equal, or bars drawn. */
enum class GraphErgebnis { Leer, Flach, Gezeichnet };

/** What the expert-mode window shows: the graph's bars and the labels drawn
 *  over them, in their colours and font. It is painted from this straight into
 *  the window, so no picture of the window's size is kept besides the window's
 *  own. Labels keep text, place and visibility across refreshes that leave them
 *  alone. */
struct ExpertAnsicht {
    QSize groesse;           ///< the client size the bars were worked out for; invalid before the first refresh
    std::vector<int> balken; ///< per column the row its bar starts in; the height for no bar
    std::array<ExpertLabel, kLanzAnzahl> labels;
    QColor hintergrund;
    QColor stift;
    std::array<QColor, kLanzAnzahl> labelFarben;
    int schriftPunkte = 0;
};

struct GraphWerte {
    GraphErgebnis ergebnis = GraphErgebnis::Leer;
    int max = 0;
    int min = 5000;
    int avg = 0;
    int cur = 0;
};

/** The figures of the newest history entries that fit into `groesse`, and in
 *  `balken` (when given) per column the row its bar starts in, the newest in the
 *  second column from the right; the height for a column without a bar. */
GraphWerte graphRechnen(const core::PingHistory &pingwertea, QSize groesse,
                        std::vector<int> *balken = nullptr);

/** Paints the part `bereich` of a graph of size `flaeche` (from the painter's
 *  origin): `hintergrund` with the bars over it in `stift`. Nothing outside
 *  `bereich` is touched. */
void balkenMalen(QPainter &p, QSize flaeche, const QRect &bereich, const std::vector<int> &balken,
                 const QColor &hintergrund, const QColor &stift);

/** Clears `bild` to `hintergrund` and draws the bars of the newest history entries
 *  into it, as the window shows them. */
GraphWerte grafikZeichnen(QImage &bild, const core::PingHistory &pingwertea,
                          const QColor &hintergrund, const QColor &stift);

struct LabelPlatz {
    QRect rect;
    bool passt = true;
};

/** Places labels of the given sizes in a client area: addresses along the top
 *  from the left, the current time at the top right, maximum, average and minimum
 *  down the left edge. A label that would crowd another or leave the area does
 *  not fit. `schriftPunkte` is the labels' point size. */
std::array<LabelPlatz, kLanzAnzahl> expertLayout(QSize client,
                                                 const std::array<QSize, kLanzAnzahl> &groessen,
                                                 const std::array<bool, kLanzAnzahl> &anzeige,
                                                 int schriftPunkte);

/** Label texts, hints and layout (the routine `AnzNeuExp`); sets the monitor's
 *  `pingip_anzeige`. */
void AnzNeuExp(ExpertAnsicht &ansicht, core::Monitor &m, const AnzeigeTexte &texte, QSize client);

/** The expert share of the display refresh: bars, value labels, layout for the
 *  client size, colours and font. */
void expertAktualisieren(ExpertAnsicht &ansicht, core::Monitor &m, const AnzeigeTexte &texte,
                         QSize client);

/** Paints the part `bereich` of `ansicht` (bars, then the visible labels) from
 *  the painter's origin; the background covers what the bars leave. Nothing
 *  outside `bereich` is touched. */
void expertMalen(QPainter &p, const QRegion &bereich, const ExpertAnsicht &ansicht);

/** How the window's picture of `vorher` becomes that of `nachher`: moved left
 *  by `schieben` columns, then `neu` painted again. After a new ping whose
 *  scale leaves the older bars alone, that is one column of shift and the
 *  newest bar and the labels painted; anything else repaints what differs. */
struct ExpertUebergang {
    int schieben = 0;
    QRegion neu;
};
ExpertUebergang expertUebergang(const ExpertAnsicht &vorher, const ExpertAnsicht &nachher);

/** A fingerprint of everything an expert refresh draws from: client size, the
 *  history's numbers and times, colours, label font and choices, the address
 *  labels' texts and the hints. Equal fingerprints give the same picture, so a
 *  refresh may be skipped. Notes `pingip_anzeige` as `AnzNeuExp` does. */
quint64 expertStand(core::Monitor &m, const AnzeigeTexte &texte, QSize client);

/** Texts and visibility of the labels when expert mode is entered. */
void expertBeginnen(ExpertAnsicht &ansicht, const core::Monitor &m, const AnzeigeTexte &texte);

/** Size limits of the main window per mode; the expert width is capped by the
 *  screen width and 2000. */
QSize kleinsteGroesse(bool expert);
QSize groessteGroesse(bool expert, int screenBreite);

/** Pulls a stored window position that lies too far off the screen back onto it.
 *  `groesse` is the window's size in the mode (its client area is the same). */
QPoint positionKorrigieren(bool expert, QPoint lage, QSize groesse, QSize screen);

} // namespace quovex::presentation
