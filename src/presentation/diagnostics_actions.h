#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTimer;

namespace quovex::core {
class Monitor;
}

namespace quovex::presentation {

/** What the diagnostics buttons reach beyond the monitor. */
struct DiagnosticsEnvironment {
    QTimer *timer = nullptr; ///< the monitor cycle's timer
    std::function<void()> saveLog; ///< write the ping log now
    /** Restart countdown window: create it when missing, toggle its visibility. */
    std::function<void()> toggleRestartWindow;
    std::function<void(bool)> setClearAfterSave; ///< the store's "remove after every save"
    /** Forced offline results ended or the window closed: reset the restart. */
    std::function<void()> onForcedEnded;
    QString phpPage = defaultPhpPage(); ///< page of the "php" button
    QString publicHostName = QStringLiteral("example.com"); ///< host of "GetIpAddressByName"

    /** The build's test page (CMake cache variable QUOVEX_PHP_TEST_PAGE). */
    static QString defaultPhpPage();
};

/** The lines as the window's list shows them: one per entry, and a line break
 *  of any kind inside an entry starts a new line. */
QString traceListText(const QStringList &lines);

/** The probes behind the diagnostics window's buttons. Most run on the
 *  interface thread, block as long as their probe does, and return the lines
 *  for the window's list; the page fetch of "php" runs on a worker. */
class DiagnosticsActions {
public:
    DiagnosticsActions(core::Monitor &m, const DiagnosticsEnvironment &environment);

    QStringList toggleTimer();
    QStringList gatewayAddress();
    /** Judges the edit's text with isipok, then traces towards defaultAddress. */
    QStringList routeTrace(const QString &address);
    QStringList optionsWindowState();
    QStringList pingAddresses();
    /** Fetches the test page on a worker; `done` gets its line on the
     *  interface thread, unless this object is gone by then (the line is dropped). */
    void fetchPhpPage(std::function<void(const QStringList &)> done);
    QStringList hostNameOfTarget();
    void saveLog();
    /** The IPv4 gateway list as the table gives it, the IPv6 routers, and how
     *  long reading them took. */
    QStringList gatewayTest();
    QStringList ipv6Address();
    QStringList addressOfPublicHost();
    void showRestartWindow();
    /** The new caption of the "CPU-Speed" button. */
    QString cpuSpeed();
    QStringList publicAddressTest();

    /** The stored sample page of "WanIP_Test". */
    static QString publicAddressTestPage();

private:
    core::Monitor &m_;
    const DiagnosticsEnvironment &environment_;
    /** Hand-backs hold it weakly: once this object is gone they do nothing. */
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace quovex::presentation
