#pragma once

#include "platform/workers.h"
#include "presentation/history_loader.h"
#include "presentation/history_model.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QSortFilterProxyModel;

namespace Ui {
class HistoryWindow;
}

namespace quovex::presentation {

class HistoryChart;
class Language;
class OutageTableModel;

/** What the history window works with. Every member may stay empty. */
struct HistoryServices {
    const Language *language = nullptr; ///< none: English
    /** Runs the journal's queries; none: they run on the interface thread. */
    platform::Workers *workers = nullptr;
    QString journalPath; ///< empty: the journal is off
    std::function<qint64()> nowMs; ///< ms since the epoch; none: the system clock
    /** The file to export to (empty: cancelled); none: the toolkit's save dialog. */
    std::function<QString(const QString &title, const QString &proposed)> chooseExportFile;
    /** Tells the user why the export failed; none: a box that does not block. */
    std::function<void(const QString &)> message;
};

/** Pacing of the history window; tests shorten it. */
struct HistoryTimings {
    int resizeDelayMs = 250; ///< quiet time after a resize before the chart is asked for anew
};

/** The connection history "Quovex_history" (form history_window.ui): a range
 *  box, the chart, the values under the pointer, the summary line and the
 *  outages as a sortable table. The journal is read on a worker, a query at a
 *  time being current: an answer to an older query, or one arriving after the
 *  window is gone, is dropped. Closing it destroys it. */
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(HistoryServices services, QWidget *parent = nullptr,
                           HistoryTimings timings = {});
    ~HistoryWindow() override;

    HistorySpan span() const;
    /** Asks the journal for the chosen range (from now back) anew. */
    void reload();
    /** A query is out. */
    bool loading() const { return loading_; }
    /** What the last answered query gave. */
    const HistoryData &data() const { return data_; }
    const HistoryTexts &texts() const { return texts_; }

signals:
    /** An answer is shown. */
    void loaded();
    /** An export has ended; `error` is empty when the file is written. */
    void exported(const QString &error);

private:
    /** `announce`: the summary says "loading" until the answer comes. */
    void startQuery(bool announce);
    void showData(int generation, HistoryData data);
    void showHovered(int bucket);
    void onExportClicked();
    void onCopySummaryClicked();
    void updateButtons();
    /** Runs `work` on the workers, its hand-back here while this window lives. */
    void run(std::function<std::function<void(HistoryWindow &)>()> work);

    HistoryServices services_;
    HistoryTimings timings_;
    HistoryTexts texts_;
    std::unique_ptr<Ui::HistoryWindow> ui_;
    OutageTableModel *outages_;
    QSortFilterProxyModel *sortedOutages_;
    QTimer resizeTimer_;
    int generation_ = 0;
    /** This window while it lives; hand-backs of queries still out read it. */
    std::shared_ptr<HistoryWindow *> link_ = std::make_shared<HistoryWindow *>(this);
    int queriedWidth_ = 0;
    bool loading_ = false;
    bool exporting_ = false;
    HistoryData data_;
};

} // namespace quovex::presentation
