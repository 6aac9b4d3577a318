#pragma once

// For tests that save settings or write to the per-user folders: the whole run
// gets throw-away config and data folders.

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

namespace quovex::testing {

/** Runs the test object `T` with XDG_CONFIG_HOME and XDG_DATA_HOME in a fresh
 *  folder. The store's location is fixed at the first use of QSettings, so the
 *  folders are set before anything else runs. */
template <typename T, typename App = QApplication>
int withOwnHome(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    App app(argc, argv);
    T test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace quovex::testing
