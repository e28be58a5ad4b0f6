// Plays the app's start in several-accounts mode: converts the Mac when it is due, makes this account's sites live
// with the trigger of a session on the console or not, and brings the database accounts up to date. Prints each
// message for the user on a line of its own and exits 1 when there was any.
#include "VintoraCore/Accounts/AccountStartup.h"

#include "VintoraCore/Accounts/AccountActivation.h"
#include "VintoraCore/Sites/BackupManager.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const AutomaticBackups backups;
    const AccountActivation::Trigger trigger = AccountActivation::appTrigger(AccountActivation::isOnConsole());
    QStringList messages;
    // As in the programs, the work runs off the main thread while the main thread turns the event loop.
    QThread* start = QThread::create([&] {
        messages = AccountStartup::run({.activate = [trigger] { return AccountActivation::shared().run(trigger); }});
    });
    QObject::connect(start, &QThread::finished, &app, [] { QCoreApplication::exit(0); });
    start->start();
    QCoreApplication::exec();
    start->wait();
    delete start;
    for (const QString& message : messages)
        std::printf("%s\n", qPrintable(message));
    return messages.isEmpty() ? 0 : 1;
}
