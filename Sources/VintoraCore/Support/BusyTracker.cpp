#include "VintoraCore/Support/BusyTracker.h"

#include "VintoraCore/Support/ThreadHandOff.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

namespace {

void postToMainThread(std::function<void()> callback)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), HandedOver(std::move(callback)), Qt::QueuedConnection);
}

} // namespace

BusyTracker& BusyTracker::shared()
{
    static BusyTracker tracker;
    return tracker;
}

BusyTracker::Token BusyTracker::begin(const QString& label)
{
    const Token token{QUuid::createUuid()};
    std::lock_guard lock(m_mutex);
    m_active.append({token, label});
    return token;
}

void BusyTracker::end(const Token& token)
{
    QList<std::function<void()>> due;
    {
        std::lock_guard lock(m_mutex);
        const auto found =
            std::find_if(m_active.begin(), m_active.end(), [&](const auto& job) { return job.first == token; });
        if (found == m_active.end())
            return;
        m_active.erase(found);
        if (m_active.isEmpty())
            due.swap(m_idleCallbacks);
    }
    for (auto& callback : due)
        postToMainThread(std::move(callback));
}

bool BusyTracker::isBusy() const
{
    std::lock_guard lock(m_mutex);
    return !m_active.isEmpty();
}

QStringList BusyTracker::activeLabels() const
{
    std::lock_guard lock(m_mutex);
    QStringList labels;
    for (const auto& job : m_active)
        labels.append(job.second);
    return labels;
}

void BusyTracker::whenIdle(std::function<void()> callback)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_active.isEmpty()) {
            m_idleCallbacks.append(std::move(callback));
            return;
        }
    }
    postToMainThread(std::move(callback));
}
