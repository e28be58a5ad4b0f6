#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

// Takes turns in the order asked: a coroutine that awaits `take()` goes on once every earlier taker has called
// `done()`. Main thread only.
class Turns : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // False when the turns went away while waiting; the caller must then touch nothing of its owner.
    QCoro::Task<bool> take();
    void done();
    bool isBusy() const { return m_busy; }

signals:
    void released();

private:
    bool m_busy = false;
};
