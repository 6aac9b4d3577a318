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
using LabelSlot = settings::LabelSlot;
using enum settings::LabelSlot;

struct ExpertLabel {
    QString text;
    QString hint;
    QRect rect; ///< the label's place; its size is its text's size in the label font
    bool visible = false;
    // Most refreshes and paints show the texts of the last one: a text's size
    // and glyphs are worked out once per text and point size.
    mutable QStaticText laidOut; ///< the text laid out for drawing
    mutable int laidOutPointSize = 0; ///< the point size it was laid out and measured in
    mutable QSize textSize; ///< its advance and the font's height
};

/** How a refresh ended: no positive time in the window, all times equal, or bars drawn. */
enum class GraphResult { Empty, Flat, Drawn };

/** What the expert-mode window shows: the graph's bars and the labels drawn
 *  over them, in their colours and font. It is painted from this straight into
 *  the window, so no picture of the window's size is kept besides the window's
 *  own. Labels keep text, place and visibility across refreshes that leave them
 *  alone. */
struct ExpertDisplay {
    QSize
        clientSize; ///< the client size the bars were worked out for; invalid before the first refresh
    std::vector<int> bars; ///< per column the row its bar starts in; the height for no bar
    std::array<ExpertLabel, kExpertLabelCount> labels;
    QColor background;
    QColor pen;
    std::array<QColor, kExpertLabelCount> labelColors;
    int pointSize = 0;
};

struct GraphFigures {
    GraphResult result = GraphResult::Empty;
    int max = 0;
    int min = 5000;
    int avg = 0;
    int cur = 0;
};

/** The figures of the newest history entries that fit into `groesse`, and in
 *  `balken` (when given) per column the row its bar starts in, the newest in the
 *  second column from the right; the height for a column without a bar. */
GraphFigures computeGraph(const core::PingHistory &history, QSize size,
                          std::vector<int> *bars = nullptr);

/** Paints the part `bereich` of a graph of size `flaeche` (from the painter's
 *  origin): `hintergrund` with the bars over it in `stift`. Nothing outside
 *  `bereich` is touched. */
void paintBars(QPainter &p, QSize graphSize, const QRect &area, const std::vector<int> &bars,
               const QColor &background, const QColor &pen);

/** Clears `bild` to `hintergrund` and draws the bars of the newest history entries
 *  into it, as the window shows them. */
GraphFigures drawGraph(QImage &image, const core::PingHistory &history, const QColor &background,
                       const QColor &pen);

struct LabelPlace {
    QRect rect;
    bool fits = true;
};

/** Places labels of the given sizes in a client area: addresses along the top
 *  from the left, the current time at the top right, maximum, average and minimum
 *  down the left edge. A label that would crowd another or leave the area does
 *  not fit. `pointSize` is the labels' point size. */
std::array<LabelPlace, kExpertLabelCount>
expertLayout(QSize client, const std::array<QSize, kExpertLabelCount> &sizes,
             const std::array<bool, kExpertLabelCount> &shown, int pointSize);

/** Label texts, hints and layout (the routine `layoutExpertLabels`); sets the monitor's
 *  `displayedAddress`. */
void layoutExpertLabels(ExpertDisplay &display, core::Monitor &m, const DisplayTexts &texts,
                        QSize client);

/** The expert share of the display refresh: bars, value labels, layout for the
 *  client size, colours and font. */
void updateExpertDisplay(ExpertDisplay &display, core::Monitor &m, const DisplayTexts &texts,
                         QSize client);

/** Paints the part `bereich` of `ansicht` (bars, then the visible labels) from
 *  the painter's origin; the background covers what the bars leave. Nothing
 *  outside `bereich` is touched. */
void paintExpertDisplay(QPainter &p, const QRegion &area, const ExpertDisplay &display);

/** How the window's picture of `vorher` becomes that of `nachher`: moved left
 *  by `schieben` columns, then `neu` painted again. After a new ping whose
 *  scale leaves the older bars alone, that is one column of shift and the
 *  newest bar and the labels painted; anything else repaints what differs. */
struct ExpertTransition {
    int shift = 0;
    QRegion dirty;
};
ExpertTransition expertTransition(const ExpertDisplay &before, const ExpertDisplay &after);

/** A fingerprint of everything an expert refresh draws from: client size, the
 *  history's numbers and times, colours, label font and choices, the address
 *  labels' texts and the hints. Equal fingerprints give the same picture, so a
 *  refresh may be skipped. Notes `displayedAddress` as `layoutExpertLabels` does. */
quint64 expertFingerprint(core::Monitor &m, const DisplayTexts &texts, QSize client);

/** Texts and visibility of the labels when expert mode is entered. */
void beginExpertDisplay(ExpertDisplay &display, const core::Monitor &m, const DisplayTexts &texts);

/** Size limits of the main window per mode; the expert width is capped by the
 *  screen width and 2000. */
QSize minimumWindowSize(bool expert);
QSize maximumWindowSize(bool expert, int screenWidth);

/** Pulls a stored window position that lies too far off the screen back onto it.
 *  `groesse` is the window's size in the mode (its client area is the same). */
QPoint correctedPosition(bool expert, QPoint position, QSize size, QSize screen);

} // namespace quovex::presentation
