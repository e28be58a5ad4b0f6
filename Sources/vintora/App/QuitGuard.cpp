#include "vintora/App/QuitGuard.h"

#include "VintoraCore/Support/BusyTracker.h"
#include "vintora/Models/SiteSaves.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

QuitGuard::QuitGuard(QWidget& window, SiteSaves& saves, std::function<void()> quit)
    : QObject(&window)
    , m_window(window)
    , m_saves(saves)
    , m_quit(std::move(quit))
{
    window.installEventFilter(this);
}

bool QuitGuard::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::Close || m_quitting)
        return false;
    if (!m_waiting && !BusyTracker::shared().isBusy() && !m_saves.isBusy())
        return false;
    event->ignore();
    if (m_waiting)
        return true;
    m_waiting = true;
    m_window.setWindowTitle(QStringLiteral("Vintora — finishing…"));
    connect(&m_saves, &SiteSaves::idle, this, &QuitGuard::quitWhenIdle);
    quitWhenIdle();
    return true;
}

void QuitGuard::quitWhenIdle()
{
    if (m_saves.isBusy())
        return;
    BusyTracker::shared().whenIdle([self = QPointer(this)] {
        if (!self)
            return;
        self->m_quitting = true;
        self->m_quit();
    });
}
