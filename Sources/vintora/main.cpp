#include "vintora/App/AppWindows.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vintora"));
    AppWindows windows;
    windows.start();
    return QApplication::exec();
}
