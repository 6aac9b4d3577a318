#include "presentation/outage_table_model.h"

#include <QDateTime>
#include <limits>

namespace quovex::presentation {

namespace {

QString localText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

OutageTableModel::OutageTableModel(QObject *parent) : QAbstractTableModel(parent)
{}

void OutageTableModel::setTexts(const HistoryTexts &texts)
{
    texts_ = texts;
    if (!outages_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void OutageTableModel::setOutages(std::vector<journal::Outage> outages, qint64 untilMs)
{
    beginResetModel();
    outages_ = std::move(outages);
    untilMs_ = untilMs;
    endResetModel();
}

qint64 OutageTableModel::durationMs(const journal::Outage &o) const
{
    return std::max<qint64>(0, o.endMs.value_or(untilMs_) - o.startMs);
}

int OutageTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(outages_.size());
}

int OutageTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OutageTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const journal::Outage &o = outages_[size_t(index.row())];
    const int scope = int(o.scope);
    if (role == SortRole) {
        switch (index.column()) {
        case StartColumn:
            return o.startMs;
        case EndColumn:
            return o.endMs.value_or(std::numeric_limits<qint64>::max());
        case DurationColumn:
            return durationMs(o);
        case ScopeColumn:
            return scope;
        }
        return {};
    }
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case StartColumn:
            return localText(o.startMs);
        case EndColumn:
            return o.endMs ? localText(*o.endMs) : texts_.lasting;
        case DurationColumn:
            return durationText(durationMs(o), texts_);
        case ScopeColumn:
            return scope >= 0 && scope < int(texts_.scopes.size()) ? texts_.scopes[size_t(scope)]
                                                                   : QString();
        }
        return {};
    }
    if (role == Qt::DecorationRole && index.column() == ScopeColumn)
        return scopeColor(o.scope);
    if (role == Qt::TextAlignmentRole && index.column() == DurationColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && index.column() == ScopeColumn)
        return o.target;
    return {};
}

QVariant OutageTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case StartColumn:
        return texts_.columnStart;
    case EndColumn:
        return texts_.columnEnd;
    case DurationColumn:
        return texts_.columnDuration;
    case ScopeColumn:
        return texts_.columnScope;
    }
    return {};
}

} // namespace quovex::presentation
