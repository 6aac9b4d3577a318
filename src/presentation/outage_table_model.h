#pragma once

#include "journal/outage.h"
#include "presentation/history_model.h"

#include <QAbstractTableModel>
#include <vector>

namespace quovex::presentation {

/** The outages of the history window's range: start, end, duration, scope.
 *  Shows texts; sorting goes by the values under them (SortRole). */
class OutageTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { StartColumn, EndColumn, DurationColumn, ScopeColumn, ColumnCount };
    /** Start and end in ms (an outage still lasting ends after all others), the
     *  duration in ms, the scope in the order of journal::OutageScope. */
    static constexpr int SortRole = Qt::UserRole;

    explicit OutageTableModel(QObject *parent = nullptr);

    void setTexts(const HistoryTexts &texts);
    /** The outages anew; one still open lasts until `untilMs`. */
    void setOutages(std::vector<journal::Outage> outages, qint64 untilMs);
    const std::vector<journal::Outage> &outages() const { return outages_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    qint64 durationMs(const journal::Outage &o) const;

    HistoryTexts texts_;
    std::vector<journal::Outage> outages_;
    qint64 untilMs_ = 0;
};

} // namespace quovex::presentation
