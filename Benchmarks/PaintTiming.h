#pragma once

// What the window benchmarks measure, the same way in the app's probe and in the empty window it is compared with:
// how long after its launch a window is first painted, and how long a keystroke in a text field takes until the
// window has painted what it changed.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <unistd.h>

namespace PaintTiming {

// Milliseconds since `launchedNs`, a CLOCK_REALTIME reading in nanoseconds taken just before the program started
// (`date +%s%N`).
inline double sinceLaunch(long long launchedNs)
{
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return double(now - launchedNs) / 1e6;
}

// Prints the milliseconds from launch to the end of the first paint of `painted` while `ready` holds, and ends the
// program at once: what it would do next is not part of the measurement.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget& painted, long long launchedNs, std::function<bool()> ready)
        : m_launched(launchedNs)
        , m_ready(std::move(ready))
    {
        painted.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && m_ready()) {
            m_seen = true;
            // Runs once the window's painting in progress has been drawn and handed to the screen.
            QTimer::singleShot(0, [launched = m_launched] {
                std::printf("%.2f\n", sinceLaunch(launched));
                std::fflush(stdout);
                ::_exit(0);
            });
        }
        return false;
    }

private:
    long long m_launched;
    std::function<bool()> m_ready;
    bool m_seen = false;
};

// The time from `started` to the end of the next bringing up to date of `window`'s painting.
class NextUpdate : public QObject {
public:
    NextUpdate(QWidget& window, const QElapsedTimer& started)
        : m_started(started)
    {
        window.installEventFilter(this);
    }

    double milliseconds()
    {
        m_done = false;
        while (!m_done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return double(m_ended) / 1e6;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return false;
        watched->event(event);
        m_ended = m_started.nsecsElapsed();
        m_done = true;
        return true;
    }

private:
    const QElapsedTimer& m_started;
    qint64 m_ended = 0;
    bool m_done = false;
};

inline void type(QWidget& field, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&field, &release);
}

// Types `word` into `field` a key at a time and takes it back with Backspace, `rounds` times; each keystroke is timed
// from the key press to the end of the paint that shows its result. Prints the median and the worst, in ms.
inline void timeKeystrokes(QWidget& window, QLineEdit& field, const QString& word, int rounds)
{
    field.setFocus();
    QElapsedTimer started;
    NextUpdate update(window, started);
    std::vector<double> times;
    const auto timed = [&](Qt::Key key, const QString& text) {
        started.start();
        type(field, key, text);
        times.push_back(update.milliseconds());
    };
    for (int round = 0; round < rounds; ++round) {
        for (const QChar letter : word)
            timed(Qt::Key(letter.toUpper().unicode()), QString(letter));
        for (qsizetype i = 0; i < word.size(); ++i)
            timed(Qt::Key_Backspace, QString());
    }
    std::sort(times.begin(), times.end());
    std::printf("%.2f %.2f\n", times[times.size() / 2], times.back());
    std::fflush(stdout);
}

} // namespace PaintTiming
