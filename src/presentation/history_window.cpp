/*
 * Shows the journal's history for a chosen span and exports it, keeping the slow reads off the
 * interface thread when workers are given. A change of span, or of the chart's width, starts a
 * query; its result comes back through run() to showData(), which fills the chart, the outage
 * table and the summary from one data set. Each query has a number, and a result whose number is
 * no longer the latest is dropped. Copying and exporting work on the data last shown and are
 * possible only once a load has succeeded.
 */
#include "presentation/history_window.h"

#include "presentation/history_chart.h"
#include "presentation/language.h"
#include "presentation/outage_table_model.h"
#include "ui_history_window.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QSortFilterProxyModel>

namespace quovex::presentation {

// texts_ is built from services_, so services_ must be declared before it in the class. Without a
// language the texts are English.
HistoryWindow::HistoryWindow(HistoryServices services, QWidget *parent, HistoryTimings timings)
    : QWidget(parent, Qt::Window), services_(std::move(services)), timings_(timings),
      texts_(services_.language ? historyTexts(*services_.language)
                                : historyTexts(Language(QStringLiteral("English")))),
      ui_(std::make_unique<Ui::HistoryWindow>()), outages_(new OutageTableModel(this)),
      sortedOutages_(new QSortFilterProxyModel(this))
{
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(texts_.caption);
    ui_->l_range->setText(texts_.rangeLabel);
    for (const QString &span : texts_.spans)
        ui_->co_range->addItem(span);
    // Set before the signal is connected below, so that filling the box starts no query.
    ui_->co_range->setCurrentIndex(int(HistorySpan::LastDay));
    ui_->btn_copy_summary->setText(texts_.copySummary);
    ui_->btn_export_csv->setText(texts_.exportCsv);
    ui_->history_chart->setTexts(texts_);
    // Keeps a line's height free while no bucket is marked, so the layout does not jump as the
    // pointer enters and leaves the chart.
    ui_->l_chart_value->setMinimumHeight(ui_->l_chart_value->fontMetrics().height());
    ui_->l_no_history->hide();

    outages_->setTexts(texts_);
    sortedOutages_->setSourceModel(outages_);
    sortedOutages_->setSortRole(OutageTableModel::SortRole);
    ui_->tv_outages->setModel(sortedOutages_);
    ui_->tv_outages->sortByColumn(OutageTableModel::StartColumn, Qt::AscendingOrder);
    ui_->tv_outages->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    connect(ui_->co_range, &QComboBox::currentIndexChanged, this, [this] { reload(); });
    connect(ui_->btn_export_csv, &QPushButton::clicked, this, &HistoryWindow::onExportClicked);
    connect(ui_->btn_copy_summary, &QPushButton::clicked, this,
            &HistoryWindow::onCopySummaryClicked);
    connect(ui_->history_chart, &HistoryChart::hoveredChanged, this, &HistoryWindow::showHovered);
    updateButtons();

    // The chart has its width before the first query; later widths wait for a
    // pause in the resizing.
    layout()->activate();
    reload();
    // Each change of width restarts the timer, so dragging the window's edge leads to one query
    // after the last change. The width is compared again when it fires, because the window may be
    // back at the size already queried. Such a query is not announced, and the old summary stays
    // until the new data arrive.
    resizeTimer_.setSingleShot(true);
    connect(&resizeTimer_, &QTimer::timeout, this, [this] {
        if (ui_->history_chart->plotRect().width() != queriedWidth_)
            startQuery(false);
    });
    connect(ui_->history_chart, &HistoryChart::plotWidthChanged, this,
            [this] { resizeTimer_.start(timings_.resizeDelayMs); });
}

HistoryWindow::~HistoryWindow()
{
    *link_ = nullptr;
}

HistorySpan HistoryWindow::span() const
{
    // A box without a selection reports -1, which becomes the first span.
    return HistorySpan(std::clamp(ui_->co_range->currentIndex(), 0, kHistorySpanCount - 1));
}

// Work comes in two stages: `work` reads the journal and returns a function, which then applies
// the result to the window. `work` may run on another thread, so it must capture values and not
// the window. Without workers both stages run before this returns.
void HistoryWindow::run(std::function<std::function<void(HistoryWindow &)>()> work)
{
    if (!services_.workers) {
        if (const auto apply = work())
            apply(*this);
        return;
    }
    // The worker holds no pointer into this window, only a shared link that the
    // window clears on the interface thread when it goes; the hand-back, on the
    // same thread, reads it there.
    services_.workers->start(
        [work = std::move(work), link = link_]() -> platform::Workers::HandBack {
            auto apply = work();
            return [apply = std::move(apply), link] {
                if (*link && apply)
                    apply(**link);
            };
        });
}

void HistoryWindow::reload()
{
    startQuery(true);
}

void HistoryWindow::startQuery(bool announce)
{
    // The widgets and the clock are read here, on the interface thread; the worker gets only this
    // copy.
    const HistoryQuery query{services_.journalPath, span(),
                             services_.nowMs ? services_.nowMs()
                                             : QDateTime::currentMSecsSinceEpoch(),
                             ui_->history_chart->plotRect().width()};
    queriedWidth_ = query.plotWidthPx;
    const int generation = ++generation_;
    loading_ = true;
    if (announce)
        ui_->l_summary->setText(texts_.loading);
    run([query, generation] {
        // Shared because std::function needs a copyable callable; copying the pointer spares
        // copying the buckets. The data can be moved out, as the function is applied once.
        const auto data = std::make_shared<HistoryData>(loadHistory(query));
        return std::function<void(HistoryWindow &)>(
            [data, generation](HistoryWindow &w) { w.showData(generation, std::move(*data)); });
    });
}

void HistoryWindow::showData(int generation, HistoryData data)
{
    // If query 5 starts while 4 is still running, the result of 4 is dropped whenever it arrives,
    // and loading_ stays set until 5 is in.
    if (generation != generation_)
        return; // a later query is on its way
    loading_ = false;
    data_ = std::move(data);
    // The end of the queried range closes outages still open, the same in the chart and the table.
    // After a failed or empty load the lists are empty, so these calls also clear what was shown
    // before.
    ui_->history_chart->setData(data_.chart, data_.buckets, data_.outages, data_.range.toMs);
    outages_->setOutages(data_.outages, data_.range.toMs);
    const bool hasHistory = data_.status == HistoryData::Status::Loaded;
    ui_->l_no_history->setText(data_.status == HistoryData::Status::Unreadable
                                   ? texts_.unreadable.arg(data_.error)
                                   : texts_.noHistory);
    ui_->l_no_history->setVisible(!hasHistory);
    ui_->l_summary->setText(hasHistory ? summaryLine(data_.summary, texts_) : QString());
    updateButtons();
    emit loaded();
}

void HistoryWindow::showHovered(int bucket)
{
    const auto &buckets = ui_->history_chart->buckets();
    // The check covers -1 for no bucket as well as an index beyond the present buckets.
    ui_->l_chart_value->setText(bucket >= 0 && bucket < int(buckets.size())
                                    ? bucketText(buckets[size_t(bucket)], texts_)
                                    : QString());
}

// Must be called after each change to data_ or exporting_, as the buttons do not follow them by
// themselves.
void HistoryWindow::updateButtons()
{
    const bool loaded = data_.status == HistoryData::Status::Loaded;
    ui_->btn_copy_summary->setEnabled(loaded);
    ui_->btn_export_csv->setEnabled(loaded && !exporting_);
}

void HistoryWindow::onCopySummaryClicked()
{
    if (data_.status != HistoryData::Status::Loaded)
        return;
    QGuiApplication::clipboard()->setText(summaryClipboardText(data_.summary, texts_));
}

void HistoryWindow::onExportClicked()
{
    if (data_.status != HistoryData::Status::Loaded || exporting_)
        return;
    const QString proposed
        = QDir::home().filePath(QStringLiteral("quovex-history-%1.csv")
                                    .arg(QDateTime::fromMSecsSinceEpoch(data_.range.toMs)
                                             .toString(QStringLiteral("yyyy-MM-dd"))));
    const QString file = services_.chooseExportFile
                             ? services_.chooseExportFile(texts_.exportTitle, proposed)
                             : QFileDialog::getSaveFileName(this, texts_.exportTitle, proposed,
                                                            QStringLiteral("CSV (*.csv)"));
    if (file.isEmpty())
        return;
    // Set only once a file is chosen, so a cancelled dialog leaves the button enabled. It blocks a
    // second export until the hand-back clears it.
    exporting_ = true;
    updateButtons();
    // The range is that of the data shown, not one worked out anew from the box, so the file
    // matches the window.
    run([journal = services_.journalPath, range = data_.range, file] {
        const QString error = exportHistory(journal, range, file);
        return std::function<void(HistoryWindow &)>([error, file](HistoryWindow &w) {
            w.exporting_ = false;
            w.updateButtons();
            if (!error.isEmpty()) {
                // The error is appended after arg(), so a percent sign in it is not taken for a
                // place marker.
                const QString text = w.texts_.exportFailed.arg(file) + QLatin1Char('\n') + error;
                if (w.services_.message) {
                    w.services_.message(text);
                } else {
                    // Shown without blocking, so the hand-back goes on to the signal below. The
                    // box deletes itself when closed, or goes with the window as its child.
                    auto *box = new QMessageBox(QMessageBox::Warning, w.windowTitle(), text,
                                                QMessageBox::Ok, &w);
                    box->setAttribute(Qt::WA_DeleteOnClose);
                    box->show();
                }
            }
            // Sent after success too, with an empty text.
            emit w.exported(error);
        });
    });
}

} // namespace quovex::presentation
