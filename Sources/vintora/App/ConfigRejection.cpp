#include "vintora/App/ConfigRejection.h"

#include "vintora/Detail/SiteBanners.h"
#include "vintora/Detail/SiteDetailPane.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/SiteSaves.h"

#include <QPointer>

#include <utility>

ConfigRejection::ConfigRejection(MainWindow& window, SiteSaves& saves, SiteDetailPane& pane)
    : QObject(&window)
    , m_window(window)
    , m_saves(saves)
    , m_pane(pane)
{
    connect(&pane, &SiteDetailPane::configRevertRequested, this, [this] { revert(); });
}

ConfigRejection* ConfigRejection::of(MainWindow* window)
{
    return window ? window->findChild<ConfigRejection*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ConfigRejection::offer(SiteChangeRequest change, const SaveOutcome& outcome)
{
    const auto shown = m_window.selectedDomain();
    if (!outcome.restartOutput || !shown || shown->name != change.site.name)
        return;
    m_change = std::move(change);
    m_pane.showConfigError({configErrorMessage(*outcome.restartOutput), *outcome.restartOutput});
}

QCoro::Task<> ConfigRejection::revert()
{
    if (!m_change)
        co_return;
    QPointer<ConfigRejection> self(this);
    const SiteChangeRequest change = *std::exchange(m_change, std::nullopt);
    const SaveOutcome outcome = co_await m_saves.save(undoSiteChange(change));
    if (!self)
        co_return;
    m_window.loadDomains();
    m_window.reportSave(outcome);
    const auto shown = m_window.selectedDomain();
    if (change.original && shown && shown->name == change.site.name)
        m_window.select(change.original->name);
}
