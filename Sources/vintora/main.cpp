#include "VintoraCore/Platform/WarningLog.h"
#include "VintoraCore/Support/ProgramIdentity.h"
#include "VintoraCore/Support/Warnings.h"
#include "vintora/App/AppWindows.h"

#include <QApplication>
#include <QThreadPool>

int main(int argc, char** argv)
{
    // Nobody reads the app's standard output, so its warnings go where a Mac keeps them.
    const WarningLog warningLog(QStringLiteral("dev.ardentine.vintora"));
    const Warnings::SinkScope warnings([&warningLog](const QString& line) { warningLog.write(line); });
    ProgramIdentity::apply();
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Vintora"));
    AppWindows windows;
    windows.start();
    const int status = QApplication::exec();
    // Work still in the background, such as a poll of the mail catcher, ends while the windows and the application
    // it reports to are there.
    QThreadPool::globalInstance()->waitForDone();
    return status;
}
