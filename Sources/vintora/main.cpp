#include "vintora/App/AppShell.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/SiteSaves.h"
#include "vintora/Theme/Look.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vintora"));
    QApplication::setQuitOnLastWindowClosed(true);
    Look::shared().styleApplication();

    SiteSaves saves(SiteFiles::live());
    MainWindow window(saves);
    AppShell shell(window, saves, {});
    window.resize(1080, 700);
    window.show();
    shell.launch();
    return QApplication::exec();
}
