#pragma once

#include "journal/journal_types.h"
#include "presentation/history_model.h"

#include <QWidget>
#include <vector>

class QPainter;

namespace quovex::presentation {

/** The history window's chart, drawn with QPainter: the round trip as a band
 *  from the smallest to the largest with the average as a line (left scale),
 *  the loss as bars (right scale), the outages as spans in their scope's
 *  colour, and a time axis in local time. The bucket under the pointer is
 *  marked and announced. */
class HistoryChart : public QWidget {
    Q_OBJECT
public:
    explicit HistoryChart(QWidget *parent = nullptr);

    void setTexts(const HistoryTexts &texts);
    /** The buckets split `chart` evenly; outages are drawn where they overlap
     *  it, one still open until `untilMs`. */
    void setData(const TimeRange &chart, std::vector<journal::MinuteBucket> buckets,
                 std::vector<journal::Outage> outages, qint64 untilMs);

    const TimeRange &chart() const { return chart_; }
    const std::vector<journal::MinuteBucket> &buckets() const { return buckets_; }
    /** Where the data are drawn; its width is the most buckets worth asking for. */
    QRect plotRect() const;
    int hoveredBucket() const { return hovered_; }
    /** Marks the bucket under `pos` (none outside the plot), as a pointer there does. */
    void hoverAt(QPoint pos);

    QSize sizeHint() const override { return {860, 300}; }
    QSize minimumSizeHint() const override { return {320, 160}; }

signals:
    /** The bucket under the pointer changed; -1: none. */
    void hoveredChanged(int bucket);
    /** The plot's width changed (a resize): the buckets may be asked for anew. */
    void plotWidthChanged(int width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    double xOf(qint64 ms, const QRect &plot) const;
    double bucketLeft(int index, const QRect &plot) const;
    void setHovered(int bucket);
    void drawLegend(QPainter &p) const;

    HistoryTexts texts_;
    TimeRange chart_;
    std::vector<journal::MinuteBucket> buckets_;
    std::vector<journal::Outage> outages_;
    qint64 untilMs_ = 0;
    int hovered_ = -1;
};

} // namespace quovex::presentation
