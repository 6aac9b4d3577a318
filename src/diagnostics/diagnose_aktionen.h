#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTimer;

namespace quovex::core {
class Monitor;
}

namespace quovex::diagnostics {

/** What the diagnostics buttons reach beyond the monitor. */
struct DiagnoseUmgebung {
    QTimer *timer = nullptr;                 ///< the monitor cycle's timer
    std::function<void()> logSpeichern;      ///< write the ping log now
    /** Restart countdown window: create it when missing, toggle its visibility. */
    std::function<void()> form4Umschalten;
    std::function<void(bool)> registryLeeren; ///< the store's "remove after every save"
    /** Forced offline results ended or the window closed: reset the restart. */
    std::function<void()> erzwungenEnde;
    QString phpSeite = phpTestseite();        ///< page of the "php" button
    QString oeffentlicherName = QStringLiteral("example.com"); ///< host of "GetIpAddressByName"

    /** The build's test page (CMake cache variable QUOVEX_PHP_TESTSEITE). */
    static QString phpTestseite();
};

/** The probes behind the diagnostics window's buttons. Most run on the
 *  interface thread, block as long as their probe does, and return the lines
 *  for the window's list; the page fetch of "php" runs on a worker. */
class DiagnoseAktionen {
public:
    DiagnoseAktionen(core::Monitor &m, const DiagnoseUmgebung &umgebung);

    QStringList Timeranaus();
    QStringList GetRouerIpLan();
    /** Judges the edit's text with isipok, then traces towards ping_vorgabe_ip. */
    QStringList Tracert(const QString &eiptest);
    QStringList optionsNil();
    QStringList pingAdr();
    /** Fetches the test page on a worker; `fertig` gets its line on the
     *  interface thread, unless this object is gone by then (the line is dropped). */
    void php(std::function<void(const QStringList &)> fertig);
    QStringList GetHostByName();
    void logSpeichern();
    QStringList gatewayTest();
    QStringList getipv6adr();
    QStringList GetIpAddressByName();
    void showForm4();
    /** The new caption of the "CPU-Speed" button. */
    QString cpuSpeed();
    QStringList wanIpTest();

    /** The stored sample page of "WanIP_Test". */
    static QString wanipTestseite();

private:
    core::Monitor &m_;
    const DiagnoseUmgebung &u_;
    /** Hand-backs hold it weakly: once this object is gone they do nothing. */
    std::shared_ptr<int> lebt_ = std::make_shared<int>(0);
};

} // namespace quovex::diagnostics
