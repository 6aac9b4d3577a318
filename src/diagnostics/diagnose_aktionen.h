#pragma once

#include <QString>
#include <QStringList>
#include <functional>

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

/** The probes behind the diagnostics window's buttons. Each runs on the
 *  interface thread, blocks as long as its probe does, and returns the lines
 *  for the window's list. */
class DiagnoseAktionen {
public:
    DiagnoseAktionen(core::Monitor &m, const DiagnoseUmgebung &umgebung);

    QStringList Timeranaus();
    QStringList GetRouerIpLan();
    /** Judges the edit's text with isipok, then traces towards ping_vorgabe_ip. */
    QStringList Tracert(const QString &eiptest);
    QStringList optionsNil();
    QStringList pingAdr();
    QStringList php();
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
};

} // namespace quovex::diagnostics
