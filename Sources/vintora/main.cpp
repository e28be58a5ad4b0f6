#include "vintora/App/AppWindows.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The inbox's web view shares the window's OpenGL context, which must be asked for before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vintora"));
    AppWindows windows;
    windows.start();
    return QApplication::exec();
}
