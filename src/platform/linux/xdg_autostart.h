#pragma once

#include "platform/autostart.h"

namespace quovex::platform {

/** The text of a desktop entry that starts `programm` (an absolute path) at
 *  login; the path is quoted by the desktop entry rules. */
QString autostartEntry(const QString &program);
/** `programm` as one quoted argument of a desktop entry's Exec key, with the
 *  string escapes of the file format applied. */
QString execArgument(const QString &program);

/** The XDG autostart entry $XDG_CONFIG_HOME/autostart/quovex.desktop
 *  (~/.config/autostart when the variable is unset or not absolute). */
class XdgAutostart : public Autostart {
public:
    /** `programm`: absolute path of the program to start. */
    explicit XdgAutostart(QString program);
    bool install() override;
    bool remove() override;
    QString error() const override { return error_; }
    /** Where the entry lives. */
    static QString entryPath();

private:
    bool fail(const QString &path, const QString &reason);

    QString program_;
    QString error_;
};

/** The nice value of the interface thread: 5 lower while raised, never a
 *  real-time class. */
class NicePriority : public Priority {
public:
    NicePriority();
    void raise() override;
    void restore() override;

private:
    int start_ = 0;
};

} // namespace quovex::platform
