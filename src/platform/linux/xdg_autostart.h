#pragma once

#include "platform/autostart.h"

namespace quovex::platform {

/** The text of a desktop entry that starts `programm` (an absolute path) at
 *  login; the path is quoted by the desktop entry rules. */
QString autostartEintrag(const QString &programm);
/** `programm` as one quoted argument of a desktop entry's Exec key, with the
 *  string escapes of the file format applied. */
QString execArgument(const QString &programm);


/** The XDG autostart entry $XDG_CONFIG_HOME/autostart/quovex.desktop
 *  (~/.config/autostart when the variable is unset or not absolute). */
class XdgAutostart : public Autostart {
public:
    /** `programm`: absolute path of the program to start. */
    explicit XdgAutostart(QString programm);
    bool eintragen() override;
    bool entfernen() override;
    QString fehler() const override { return fehler_; }
    /** Where the entry lives. */
    static QString dateiPfad();

private:
    bool scheitern(const QString &pfad, const QString &grund);

    QString programm_;
    QString fehler_;
};

/** The nice value of the interface thread: 5 lower while raised, never a
 *  real-time class. */
class NicePrioritaet : public Prioritaet {
public:
    NicePrioritaet();
    void erhoehen() override;
    void zuruecksetzen() override;

private:
    int start_ = 0;
};

} // namespace quovex::platform
