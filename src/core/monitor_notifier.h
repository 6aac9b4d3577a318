#pragma once

#include "core/gateway_witness.h"
#include "core/ping_result.h"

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

    // What a journal of the connection follows.
    /** A ping has come back (as the diagnostics window's test switches made it). */
    void pingRecorded(const quovex::core::PingResult &result);
    /** The gateway witness has asked the last known gateway (see GatewayEcho). */
    void gatewayEchoed(const quovex::core::GatewayEcho &echo);
    /** The judged state turned online (true) or offline (false); a first
     *  verdict after the start counts as a change. */
    void connectionChanged(bool online);
    /** What is pinged changed: the target the user gave, else the address the
     *  default pings go to. `previous` is empty the first time. */
    void targetChanged(const QString &previous, const QString &current);
    /** A public address or gateway other than the last one was found; their
     *  placeholders for "unknown" are not reported. */
    void publicAddressChanged(const QString &previous, const QString &current);
    void gatewayChanged(const QString &previous, const QString &current);
};

} // namespace quovex::core
