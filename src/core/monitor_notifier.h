#pragma once

#include <QObject>
#include <QString>

namespace quovex::core {

/** What the monitor tells the windows. Emitted on the interface thread, during
 *  the cycle or a hand-back. */
class MonitorNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    /** The cycle has new state: redraw the main window. */
    void displayChanged();
    /** The diagnostics window is open and its memory panel is due. */
    void memoryPanelDue();
    /** A line for the options window's status line. */
    void statusLine(const QString &text);
    /** The target test has shown its outcome: its button may be used again. */
    void targetTestReleased();
    /** The diagnostics window's address collection run has written its file. */
    void addressCollectionEnded();
    /** The system's default beep is wanted. */
    void beepRequested();
};

} // namespace quovex::core
