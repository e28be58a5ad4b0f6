// The app driver's program: the app's windows over the live services, and the commands read from standard input.
#include "Driver.h"

#include <QApplication>
#include <QThreadPool>

#include <cstdio>
#include <iostream>
#include <thread>

#include <unistd.h>

namespace {

// The answers go out on what standard output was at start; the app's own printing goes to standard error, so that
// a warning never reads as an answer.
FILE* answers()
{
    static FILE* const out = [] {
        FILE* replies = fdopen(dup(STDOUT_FILENO), "w");
        dup2(STDERR_FILENO, STDOUT_FILENO);
        return replies;
    }();
    return out;
}

// One answer is one line, also when a text it reports has line breaks.
void answer(QString line)
{
    line.replace(u'\n', u' ');
    std::fprintf(answers(), "%s\n", qPrintable(line));
    std::fflush(answers());
}

} // namespace

int main(int argc, char** argv)
{
    answers();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vintora"));
    auto* windows = new AppWindows;
    windows->start();
    Driver driver(*windows);
    for (auto* addFamily : {addSidebarCommands, addMenuCommands, addDialogCommands, addSheetCommands, addDetailCommands,
                            addWindowCommands, addFormCommands, addStatusCommands, addDriveCommands, addSetupCommands,
                            addSettingsCommands, addShotCommands})
        addFamily(driver);
    QObject::connect(&app, &QApplication::aboutToQuit, [] { answer(QStringLiteral("quit")); });

    // Lines are read on a thread of their own and run on the main thread, one at a time.
    std::thread reader([&app, &driver] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line).trimmed();
            if (text.isEmpty())
                continue;
            QMetaObject::invokeMethod(
                &app, [&driver, text] { answer(driver.run(firstWord(text), afterFirstWord(text))); },
                Qt::BlockingQueuedConnection);
        }
        // A script that ends, also one whose check failed, leaves no app behind: not even a sheet that may not be
        // dismissed, or work still running, keeps it.
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); });
    });
    reader.detach();
    const int status = QApplication::exec();
    // As the app does, but a script that ended early does not wait long for what it left running.
    QThreadPool::globalInstance()->waitForDone(60000);
    delete windows;
    return status;
}
