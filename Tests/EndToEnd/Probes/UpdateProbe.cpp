// Checks a feed for an update and installs it as the app's updater does, with the key that signs the test's
// archives, and answers the updater's questions with its first button. While `JOB-SECONDS` is above zero a long job
// runs from the start, whose end the probe prints as "job ended". Prints what the updater asks and tells, one line
// each; exits 0 when the update was installed and the relaunch started, else 1.
//
//   update-probe FEED-ADDRESS PUBLIC-KEY-BASE64 BUNDLE JOB-SECONDS
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/BusyTracker.h"
#include "vintora/Controls/Dialogs.h"
#include "vintora/Settings/Updater.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Agrees to every install; any report ends the probe, since the updater reports only what went wrong or that there
// was nothing to install.
class AnsweringDialogs : public Dialogs {
public:
    QCoro::Task<int> ask(Alert alert) override
    {
        if (alert.buttons.size() > 1) {
            say(QStringLiteral("asked: ") + alert.title);
            co_return 0;
        }
        say(QStringLiteral("told: ") + alert.title + QStringLiteral(": ") + alert.message);
        QCoreApplication::exit(1);
        co_return 0;
    }
    QCoro::Task<std::optional<QString>> choose(Panel) override { co_return std::nullopt; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("update-probe"));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5) {
        std::fprintf(stderr, "usage: update-probe FEED-ADDRESS PUBLIC-KEY-BASE64 BUNDLE JOB-SECONDS\n");
        return 2;
    }
    UpdaterSetting setting = UpdaterSetting::live();
    setting.feedAddress = arguments[1];
    setting.publicKey = QByteArray::fromBase64(arguments[2].toLatin1());
    setting.bundle = arguments[3];
    const int jobSeconds = arguments[4].toInt();

    if (jobSeconds > 0) {
        const BusyTracker::Token job = BusyTracker::shared().begin(QStringLiteral("Dump"));
        background([job, jobSeconds] {
            QThread::sleep(jobSeconds);
            say(QStringLiteral("job ended"));
            BusyTracker::shared().end(job);
        });
    }
    AnsweringDialogs dialogs;
    Updater updater(setting, dialogs);
    updater.setAutomaticallyChecks(false);
    updater.checkForUpdates();
    return QCoreApplication::exec();
}
