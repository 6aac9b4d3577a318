#include "application.h"
#include "command_line.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // The report, the help and the version need no display and no monitor.
    if (quovex::app::wantsCommandLine(argc, argv))
        return quovex::app::runCommandLine(argc, argv);
    QApplication qtApplication(argc, argv);
    quovex::app::Application application;
    return application.run();
}
