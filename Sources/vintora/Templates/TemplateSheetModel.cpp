#include "vintora/Templates/TemplateSheetModel.h"

#include "VintoraCore/Databases/MariaDBAccounts.h"
#include "VintoraCore/Offload/OffloadManager.h"
#include "VintoraCore/Records/ConfigStore.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/BrewManager.h"
#include "VintoraCore/Templates/TemplateDatabase.h"
#include "VintoraCore/Templates/TemplatePlanner.h"

#include <QPointer>

TemplatePlanServices TemplatePlanServices::live()
{
    return {
        .unsupported =
            [](const SiteTemplate& siteTemplate, const Domain& site) {
                return TemplateApplyService::unsupportedReason(
                    siteTemplate, OffloadManager::shared().records().contains(site.name),
                    ConfigStore::shared().config(), BrewManager::shared().prefix());
            },
        .preview =
            [](const SiteTemplate& siteTemplate, const Domain& site, const TemplateOptions& options, bool isNewSite) {
                LiveTemplateDatabase database;
                return TemplateApplyService::preview(siteTemplate, site, options, isNewSite, PHPCatalog::load(),
                                                     TemplateApplyService::PreviewFacts::live(database));
            },
        .databasePrefix = [] { return MariaDBAccounts::currentDatabasePrefix(); },
    };
}

TemplateSheetModel::TemplateSheetModel(TemplateRequestInput request, std::function<void()> onApply,
                                       TemplatePlanServices planning, TemplateRunServices running, QObject* parent)
    : QObject(parent)
    , m_request(std::move(request))
    , m_onApply(std::move(onApply))
    , m_planning(std::move(planning))
    , m_run(std::move(running))
{
    connect(&m_run, &TemplateRunModel::changed, this, &TemplateSheetModel::changed);
}

void TemplateSheetModel::setPhase(Phase phase)
{
    m_phase = phase;
    emit changed();
}

QCoro::Task<> TemplateSheetModel::plan()
{
    struct Planned {
        std::optional<TemplateApplyService::Preview> preview;
        QString refusal;
        QString prefix;
    };
    QPointer<TemplateSheetModel> self(this);
    const auto planned = co_await background([planning = m_planning, request = m_request]() -> Planned {
        if (const auto reason = planning.unsupported(request.siteTemplate, request.domain))
            return {.refusal = *reason};
        try {
            return {.preview =
                        planning.preview(request.siteTemplate, request.domain, request.options, request.justAdded),
                    .prefix = planning.databasePrefix()};
        } catch (const Error& error) {
            const QString suffix =
                request.justAdded ? QStringLiteral(" The site was added without the template.") : QString();
            return {.refusal = error.message() + suffix};
        }
    });
    if (!self)
        co_return;
    if (!planned.preview) {
        m_refusal = planned.refusal;
        setPhase(Phase::refused);
        co_return;
    }
    m_preview = planned.preview;
    m_databasePrefix = planned.prefix;
    setPhase(Phase::ready);
    if (m_request.autoApply && !m_preview->needsConfirmation())
        co_await startApply();
}

QCoro::Task<> TemplateSheetModel::startApply()
{
    setPhase(Phase::running);
    QPointer<TemplateSheetModel> self(this);
    co_await m_run.run(m_request.siteTemplate, m_request.domain, m_request.options);
    if (!self)
        co_return;
    setPhase(Phase::done);
    if (m_onApply)
        m_onApply();
}

ReadyNotice readyNotice(const TemplateApplyService::Preview& preview)
{
    if (const auto& replaced = preview.replacedEnvironment) {
        const auto count = replaced->iniOverrides.size();
        return {QStringLiteral("Replaces the site's current PHP environment (PHP %1, %2 ini override%3). Existing "
                               "files are not overwritten.")
                    .arg(replaced->phpVersion)
                    .arg(count)
                    .arg(count == 1 ? QString() : QStringLiteral("s")),
                u"arrow.triangle.2.circlepath", ThemeToken::statusWarn};
    }
    if (const auto warning = preview.modPHPWarning())
        return {*warning, u"arrow.triangle.2.circlepath", ThemeToken::statusWarn};
    return {QStringLiteral("Nothing existing is overwritten"), u"checkmark.shield", ThemeToken::statusOK};
}

std::optional<QString> databaseNotice(const TemplateApplyService::Preview& preview, const TemplateOptions& options,
                                      const QString& siteName, const QString& prefix)
{
    const QString wanted = options.mode == SiteEnvironment::Mode::pro && options.databaseName
                               ? *options.databaseName
                               : TemplatePlanner::databaseName(siteName, prefix);
    for (const PlannedChange& change : preview.changes)
        if (change.kind == PlannedChange::Kind::createDatabase && change.text != wanted)
            return QStringLiteral("The database is named %1 because %2 already exists.").arg(change.text, wanted);
    return std::nullopt;
}

QStringView changeSymbol(PlannedChange::Kind kind)
{
    switch (kind) {
    case PlannedChange::Kind::brewInstall:
        return u"shippingbox";
    case PlannedChange::Kind::createFolder:
        return u"folder.badge.plus";
    case PlannedChange::Kind::writeFile:
        return u"doc.badge.plus";
    case PlannedChange::Kind::skipExistingFile:
        return u"doc";
    case PlannedChange::Kind::createDatabase:
        return u"cylinder.split.1x2";
    case PlannedChange::Kind::runScaffold:
        return u"hammer";
    case PlannedChange::Kind::setEnvironment:
        return u"gearshape";
    case PlannedChange::Kind::setDocroot:
        return u"arrow.triangle.turn.up.right.diamond";
    case PlannedChange::Kind::note:
        return u"info.circle";
    case PlannedChange::Kind::configureMail:
        return u"envelope";
    }
    return u"info.circle";
}
