#pragma once

#include "VintoraCore/Appearance/ThemeToken.h"
#include "VintoraCore/Templates/TemplateApplyService.h"
#include "vintora/Templates/TemplateRunModel.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// How the template sheet plans on this Mac. Both run off the main thread.
struct TemplatePlanServices {
    // Why the template cannot be used on the site at all.
    std::function<std::optional<QString>(const SiteTemplate&, const Domain&)> unsupported;
    // Throws `Error`.
    std::function<TemplateApplyService::Preview(const SiteTemplate&, const Domain&, const TemplateOptions&,
                                                bool isNewSite)>
        preview;
    std::function<QString()> databasePrefix;

    static TemplatePlanServices live();
};

// One template for one site, as the main window asks for it.
struct TemplateRequestInput {
    Domain domain;
    SiteTemplate siteTemplate;
    TemplateOptions options;
    // Apply at once when the plan needs no confirmation.
    bool autoApply = false;
    // The site was added just before.
    bool justAdded = false;
};

// The template sheet without its widgets: it plans, waits for the user or applies at once, and ends with the run's
// outcome. Main thread only.
class TemplateSheetModel : public QObject {
    Q_OBJECT

public:
    enum class Phase { planning, refused, ready, running, done };

    TemplateSheetModel(TemplateRequestInput request, std::function<void()> onApply,
                       TemplatePlanServices planning = TemplatePlanServices::live(),
                       TemplateRunServices running = TemplateRunServices::live(), QObject* parent = nullptr);

    const TemplateRequestInput& request() const { return m_request; }
    Phase phase() const { return m_phase; }
    const QString& refusal() const { return m_refusal; }
    const std::optional<TemplateApplyService::Preview>& preview() const { return m_preview; }
    TemplateRunModel& run() { return m_run; }
    const TemplateRunModel& run() const { return m_run; }
    const QString& databasePrefix() const { return m_databasePrefix; }
    // The user may close the sheet: never while it plans or applies.
    bool canClose() const { return m_phase != Phase::planning && m_phase != Phase::running; }

    QCoro::Task<> plan();
    QCoro::Task<> startApply();

signals:
    void changed();

private:
    void setPhase(Phase phase);

    TemplateRequestInput m_request;
    std::function<void()> m_onApply;
    TemplatePlanServices m_planning;
    TemplateRunModel m_run;
    Phase m_phase = Phase::planning;
    QString m_refusal;
    std::optional<TemplateApplyService::Preview> m_preview;
    QString m_databasePrefix;
};

// The one line over the planned changes: what is replaced, or that nothing is overwritten.
struct ReadyNotice {
    QString text;
    QStringView symbol;
    ThemeToken colour;

    bool operator==(const ReadyNotice&) const = default;
};

ReadyNotice readyNotice(const TemplateApplyService::Preview& preview);

// "The database is named <chosen> because <wanted> already exists.", when the plan had to choose another name.
std::optional<QString> databaseNotice(const TemplateApplyService::Preview& preview, const TemplateOptions& options,
                                      const QString& siteName, const QString& prefix);

QStringView changeSymbol(PlannedChange::Kind kind);
