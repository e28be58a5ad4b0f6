#include "PaintTiming.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <QWindow>

// The baseline of the window benchmarks: an empty Qt Widgets window of the main window's size.
//
//   empty-qt-widgets first-paint LAUNCHED_NS    prints the milliseconds from launch to its first paint
//   empty-qt-widgets keystrokes ROUNDS          a text field alone in it, typed into as the app's search field is
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    QWidget window;
    window.resize(1080, 700);
    if (arguments.value(1) == QLatin1String("first-paint")) {
        const PaintTiming::FirstPaint painted(window, arguments.value(2).toLongLong(), [] { return true; });
        window.show();
        return QApplication::exec();
    }
    auto* field = new QLineEdit(&window);
    window.show();
    while (!window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    PaintTiming::timeKeystrokes(window, *field, QStringLiteral("site1"), arguments.value(2).toInt());
    return 0;
}
