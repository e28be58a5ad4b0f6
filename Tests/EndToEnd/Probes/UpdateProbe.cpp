// Checks a feed for an update and installs it as the app's updater does, with the key that signs the test's
// archives. The updater asks as in the app, in front of the window that is open, and the probe answers each question
// with its first button. While `JOB-SECONDS` is above zero a long job runs from the start, whose end the probe
// prints as "job ended". Prints what the updater asks and tells, one line each; exits 0 when the update was
// installed and the relaunch started, else 1.
//
//   update-probe FEED-ADDRESS PUBLIC-KEY-BASE64 BUNDLE JOB-SECONDS
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/BusyTracker.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/Updates/Updater.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Agrees to every install; any report ends the probe, since the updater reports only what went wrong or that there
// was nothing to install. A question has more than one button.
void answer(QWidget* dialog)
{
    const QList<QLabel*> texts = dialog->findChildren<QLabel*>();
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    if (buttons.size() > 1) {
        say(QStringLiteral("asked: ") + dialog->windowTitle());
    } else {
        say(QStringLiteral("told: ") + dialog->windowTitle() + QStringLiteral(": ")
            + (texts.size() > 1 ? texts[1]->text() : QString()));
        QApplication::exit(1);
    }
    if (!buttons.isEmpty())
        QTimer::singleShot(0, buttons.first(), &QPushButton::click);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    // The app's one window, in front of which the updater asks.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vintora"));
    window.show();
    WindowDialogs dialogs(frontWindow);
    QObject::connect(&dialogs, &WindowDialogs::shown, &dialogs, answer);
    Updater updater(setting, dialogs);
    updater.setAutomaticallyChecks(false);
    updater.checkForUpdates();
    return QApplication::exec();
}
