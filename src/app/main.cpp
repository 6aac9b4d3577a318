#include "application.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication qtApplication(argc, argv);
    quovex::app::Application application;
    return application.run();
}
