#pragma once

// A private D-Bus daemon for tests that need a "system bus", and the fake logind
// on it. Never the machine's own bus.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace quovex::testing {

class PrivateBus {
public:
    /** Starts dbus-daemon with the tests' own configuration; `address()` is
     *  empty when that failed (see `fehler`). */
    PrivateBus();
    ~PrivateBus();
    QString address() const { return address_; }
    QString error;

    /** Starts tests/tools/fake_logind on this bus in mode accept, refuse or
     *  hold, recording calls to `callsFile`; false when it did not come up. */
    bool startLogind(const QString &toolFolder, const QString &callsFile, const QString &kind);
    void stopLogind();

private:
    QProcess daemon_;
    QProcess logind_;
    QString address_;
};

/** The calls a fake service on the bus has recorded, one per line of `file`;
 *  empty while the file does not exist. */
QStringList recordedCalls(const QString &file);

} // namespace quovex::testing
