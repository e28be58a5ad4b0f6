// Drives the live ExternalDatabase from a script, for the end-to-end test of drive database servers: no command of
// vnta starts one by itself, they come with an offload.
//
//   drive-server-probe id|init BASE
//   drive-server-probe start|restart ID DATA
//   drive-server-probe stop|running|crash|discard ID

#include "VintoraCore/Databases/ExternalDatabase.h"
#include "VintoraCore/Support/Error.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

void print(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
}

QString outcomeName(ExternalDatabase::StopOutcome outcome)
{
    switch (outcome) {
    case ExternalDatabase::StopOutcome::notRunning:
        return QStringLiteral("not running");
    case ExternalDatabase::StopOutcome::clean:
        return QStringLiteral("clean");
    case ExternalDatabase::StopOutcome::forced:
        return QStringLiteral("forced");
    }
    return {};
}

int run(const QStringList& words)
{
    ExternalDatabase& drives = ExternalDatabase::shared();
    const QString verb = words.value(1);
    const QString argument = words.value(2);
    if (verb == u"id" && words.size() == 3)
        print(ExternalDatabase::instanceID(argument));
    else if (verb == u"init" && words.size() == 3)
        drives.initialize(ExternalDatabase::sharedDataDir(argument));
    else if (verb == u"start" && words.size() == 4)
        print(drives.start(argument, words[3], false) ? QStringLiteral("discarded a stale server")
                                                      : QStringLiteral("answering"));
    else if (verb == u"restart" && words.size() == 4)
        drives.restart(argument, words[3]);
    else if (verb == u"stop" && words.size() == 3)
        print(outcomeName(drives.stop(argument)));
    else if (verb == u"running" && words.size() == 3)
        return drives.isRunning(argument) ? 0 : 1;
    else if (verb == u"crash" && words.size() == 3)
        print(drives.crashReport(argument).value_or(QStringLiteral("no crash")));
    else if (verb == u"discard" && words.size() == 3)
        return drives.discard(argument) ? 0 : 1;
    else {
        std::fprintf(stderr, "usage: drive-server-probe id|init BASE | start|restart ID DATA | "
                             "stop|running|crash|discard ID\n");
        return 64;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    try {
        return run(QCoreApplication::arguments());
    } catch (const Error& failure) {
        std::fprintf(stderr, "Error: %s\n", qPrintable(failure.message()));
        return 1;
    }
}
