#include "vintora-helper/Flows/EjectGuard.h"

#include "VintoraCore/Databases/MainRunLoop.h"
#include "VintoraCore/Drives/UnmountGuard.h"

EjectGuard::EjectGuard(Setting setting)
    : m_setting(std::move(setting))
    , m_approver([this](const QString& volumePath) { return approve(volumePath); })
{
}

bool EjectGuard::start()
{
    return m_approver.start();
}

void EjectGuard::stop()
{
    {
        const std::scoped_lock lock(m_mutex);
        m_stopping = true;
    }
    m_approver.stop();
}

bool EjectGuard::isStopping()
{
    const std::scoped_lock lock(m_mutex);
    return m_stopping;
}

std::optional<QString> EjectGuard::approve(const QString& volumePath)
{
    if (volumePath.isEmpty()) {
        m_setting.log(QStringLiteral("unmount request without a volume path: allowed"));
        return std::nullopt;
    }
    if (m_setting.shouldRefuse(volumePath, isStopping())) {
        m_setting.log(QStringLiteral("unmount request ") + volumePath
                      + QStringLiteral(": refused, starting the safe eject"));
        MainRunLoop::perform([onRefused = m_setting.onRefused, volumePath] { onRefused(volumePath); });
        return UnmountGuard::refusalMessage;
    }
    m_setting.log(QStringLiteral("unmount request ") + volumePath + QStringLiteral(": allowed (shuttingDown=")
                  + (isStopping() ? QStringLiteral("true") : QStringLiteral("false")) + u')');
    return std::nullopt;
}
