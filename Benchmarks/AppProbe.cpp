#include "PaintTiming.h"
#include "VintoraCore/Platform/ChildProcess.h"
#include "vintora/App/AppWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <cstdio>

// The app's windows over the live services, as the program starts them, measured:
//
//   app-probe first-paint LAUNCHED_NS   prints the milliseconds from launch to the first paint that lists the sites
//   app-probe keystrokes ROUNDS         prints the median and the worst milliseconds from a keystroke in the search
//                                       field to the end of the paint that shows the filtered list
//   app-probe save                      runs Reload Config, a save of the whole list, and prints how many outside
//                                       commands it started, how many of them on the interface thread, and its
//                                       seconds; those started on the interface thread are named on standard error
namespace {

std::atomic<int> spawned{0};
std::atomic<int> onInterfaceThread{0};

void countSpawn(const ChildSpawn& spawn)
{
    ++spawned;
    if (QThread::currentThread() != qApp->thread())
        return;
    ++onInterfaceThread;
    std::fprintf(stderr, "on the interface thread: %s %s\n", spawn.program.constData(),
                 spawn.arguments.join(' ').constData());
}

void waitUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

void timeSave(AppWindows& windows)
{
    watchSpawns(countSpawn);
    QElapsedTimer took;
    took.start();
    windows.commands().carryOut(Command::reloadConfig);
    waitUntil([&] { return !windows.saves().isBusy(); });
    // The list is read back once the save has ended.
    QElapsedTimer after;
    after.start();
    waitUntil([&] { return after.elapsed() > 500; });
    std::printf("%d %d %.1f\n", spawned.load(), onInterfaceThread.load(), double(took.elapsed()) / 1000);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vintora"));
    const QStringList arguments = QApplication::arguments();
    const QString mode = arguments.value(1);
    auto* windows = new AppWindows;
    MainWindow& window = windows->window();
    QListView& sidebar = *window.findChild<QListView*>(QStringLiteral("sidebar"));
    const auto listed = [&sidebar] { return sidebar.isVisible() && sidebar.model()->rowCount() > 0; };
    if (mode == QLatin1String("first-paint")) {
        const PaintTiming::FirstPaint painted(*sidebar.viewport(), arguments.value(2).toLongLong(), listed);
        windows->start();
        return QApplication::exec();
    }
    windows->start();
    waitUntil([&] { return window.windowHandle()->isExposed() && listed(); });
    if (mode == QLatin1String("keystrokes"))
        PaintTiming::timeKeystrokes(window, *window.findChild<QLineEdit*>(QStringLiteral("search")),
                                    QStringLiteral("site1"), arguments.value(2).toInt());
    else if (mode == QLatin1String("save"))
        timeSave(*windows);
    // Ending here leaves the work that start-up began in the background out of the measurement.
    ::_exit(0);
}
