#pragma once

#include <QString>

namespace quovex::app {

/** The connection journal's file: journal.sqlite in the application data
 *  folder of Brightfold/Quovex ($XDG_DATA_HOME/Brightfold/Quovex, by default
 *  ~/.local/share/Brightfold/Quovex), beside the log's fallback folder. */
QString journalPath();

/** Whether the arguments ask for the report, the help or the version, which
 *  run without a display and without a monitor. */
bool wantsCommandLine(int argc, char **argv);

/** Runs the command line (with a QCoreApplication only: no display, no
 *  socket) and returns the exit code: 0 done, 1 no journal to read, 2 wrong
 *  arguments. */
int runCommandLine(int argc, char **argv);

} // namespace quovex::app
