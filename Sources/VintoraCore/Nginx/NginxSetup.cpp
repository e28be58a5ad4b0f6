#include "VintoraCore/Nginx/NginxSetup.h"

#include "VintoraCore/Apache/ApacheModules.h"
#include "VintoraCore/Apache/VhostRenderer.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Support/BusyTracker.h"
#include "VintoraCore/Support/CommandRunning.h"

namespace {

QString setupMessage(NginxSetup::SetupError::Kind kind)
{
    switch (kind) {
    case NginxSetup::SetupError::Kind::homebrewMissing:
        return QStringLiteral("Homebrew is not installed.");
    case NginxSetup::SetupError::Kind::notHomebrewApache:
        return QStringLiteral("nginx sites need Homebrew's Apache setup; MAMP, XAMPP and the system Apache are not "
                              "supported.");
    }
    return {};
}

} // namespace

NginxSetup::SetupError::SetupError(Kind kind)
    : Error(setupMessage(kind), Written::nothing)
    , m_kind(kind)
{
}

NginxSetup::NginxSetup(const NginxManager& nginx, Steps steps)
    : m_nginx(nginx)
    , m_steps(std::move(steps))
{
}

NginxSetup NginxSetup::live()
{
    return NginxSetup(
        NginxManager::shared(),
        {
            .usesHomebrewApache =
                [] {
                    return VhostSettings::supportsFPM(ConfigStore::shared().config(), BrewManager::shared().prefix());
                },
            .brewPrefix = [] { return BrewManager::shared().prefix(); },
            .installFormula = [](const QString& formula) { BrewManager::shared().install(formula); },
            .enableProxyModules =
                [](const QString& prefix) {
                    ApacheModules::ensureFCGI(prefix, ShellRunner::shared(), ApacheModules::nginxProxyModules);
                },
        });
}

void NginxSetup::run(const Progress& progress) const
{
    BusyTracker::shared().run(QStringLiteral("nginx setup"), [&] {
        // Asked first: without Homebrew's Apache, installing Homebrew would not help.
        if (!m_steps.usesHomebrewApache())
            throw SetupError(SetupError::Kind::notHomebrewApache);
        const auto prefix = m_steps.brewPrefix();
        if (!prefix)
            throw SetupError(SetupError::Kind::homebrewMissing);

        if (!m_nginx.isInstalled()) {
            progress(QStringLiteral("Installing nginx"));
            m_steps.installFormula(QStringLiteral("nginx"));
        }
        progress(QStringLiteral("Enabling Apache's proxy modules"));
        m_steps.enableProxyModules(*prefix);
    });
}

QStringList NginxSetup::liveProblems(const NginxManager& nginx, bool ignoringMissingNginx)
{
    return ignoringMissingNginx ? QStringList() : readiness(nginx.isInstalled());
}

QStringList NginxSetup::readiness(bool nginxInstalled)
{
    if (nginxInstalled)
        return {};
    return {QStringLiteral("nginx is not installed. Run `vnta nginx install` or choose Set up nginx in the site's PHP "
                           "options.")};
}
