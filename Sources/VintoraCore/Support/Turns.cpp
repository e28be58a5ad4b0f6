#include "VintoraCore/Support/Turns.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

QCoro::Task<bool> Turns::take()
{
    QPointer<Turns> self(this);
    // Waiters resume in the order they connected, so the first to ask is the first to go.
    while (self && m_busy)
        co_await qCoro(this, &Turns::released);
    if (!self)
        co_return false;
    m_busy = true;
    co_return true;
}

void Turns::done()
{
    m_busy = false;
    emit released();
}
