#pragma once

#include "metrics/metrics_snapshot.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTimer;

namespace quovex::platform {
class Workers;
}

namespace quovex::metrics {

/** The name of the file in the chosen folder. */
inline constexpr char kTextfileName[] = "quovex.prom";

/** Keeps quovex.prom for node_exporter's textfile collector in a folder:
 *  written whole and renamed into place (a reader never sees half a file)
 *  every interval and whenever writeNow() asks, removed when stopped. All
 *  file work runs on the workers, one piece at a time and in the order asked
 *  for. Interface thread only. */
class MetricsTextfile : public QObject {
    Q_OBJECT
public:
    /** `workers` must outlive this object; `snapshot` gives what to write. */
    MetricsTextfile(platform::Workers &workers, std::function<MetricsSnapshot()> snapshot,
                    int intervalMs = 15000, QObject *parent = nullptr);
    ~MetricsTextfile() override;

    /** Writes into `folder` from now on (the file in a folder used before is
     *  removed); an empty folder stops. */
    void setFolder(const QString &folder);
    QString folder() const { return folder_; }
    bool isOn() const { return !folder_.isEmpty(); }
    /** Writes at once (after the piece of work in hand, if any). */
    void writeNow();
    /** The end of the program: removes the file here and now, after waiting up
     *  to `waitMs` for a write in hand; no file work starts afterwards. False
     *  when the write did not end in time (the file may then stay). */
    bool finish(int waitMs);

    /** The first failed write of a series, with the reason; told again only
     *  after a write has succeeded. */
    std::function<void(const QString &text)> onProblem;
    /** A write succeeded after a failed one. */
    std::function<void(const QString &text)> onRecovered;

    /** The file work's own lock and state, shared with the workers; defined in
     *  the implementation. */
    class FileGate;

private:
    /** Starts the next piece of file work, if one is due and none is in hand. */
    void pump();
    void onWritten(const QString &folder, const QString &error);

    platform::Workers &workers_;
    std::function<MetricsSnapshot()> snapshot_;
    std::shared_ptr<FileGate> gate_;
    QTimer *timer_;
    QString folder_; ///< where the file should be; empty: nowhere
    /** Where a file may lie from a write begun earlier; empty: nowhere. */
    QString written_;
    bool writeDue_ = false;
    bool inHand_ = false;
    bool failing_ = false;
    bool finished_ = false;
};

} // namespace quovex::metrics
