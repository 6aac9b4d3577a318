#pragma once

#include "core/monitor.h"
#include "presentation/display_texts.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>

namespace quovex::presentation {

/** The eight expert labels; their one order is settings::Lanz. */
using Lanz = settings::Lanz;
using enum settings::Lanz;

struct ExpertLabel {
    QString text;
    QString hint;
    QRect rect;          ///< the label's place; its size is its text's size in the label font
    bool sichtbar = false;
};

/** What the expert-mode window shows: the graph and the labels drawn over it.
 *  Labels keep text, place and visibility across refreshes that leave them alone. */
struct ExpertAnsicht {
    QImage bild;
    std::array<ExpertLabel, kLanzAnzahl> labels;
};

/** How a refresh ended: no positive time in the window, all times equal, or bars drawn. */
enum class GraphErgebnis { Leer, Flach, Gezeichnet };

struct GraphWerte {
    GraphErgebnis ergebnis = GraphErgebnis::Leer;
    int max = 0;
    int min = 5000;
    int avg = 0;
    int cur = 0;
};

/** Clears `bild` to `hintergrund` and draws the bars of the newest history entries
 *  into it, newest in the second column from the right. `bild` ends in
 *  Format_RGB32 (and is cheapest when it already is). */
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

/** The expert share of the display refresh: graph, value labels, layout, and the
 *  labels drawn over the graph into `ansicht.bild` of the client size. */
void expertAktualisieren(ExpertAnsicht &ansicht, core::Monitor &m, const AnzeigeTexte &texte,
                         QSize client);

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
