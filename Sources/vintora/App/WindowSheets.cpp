#include "vintora/App/WindowSheets.h"

#include "VintoraCore/Offload/OffloadEngine.h"
#include "VintoraCore/Offload/OffloadManager.h"
#include "VintoraCore/Sites/ApacheStatusMonitor.h"
#include "vintora/App/SiteChanges.h"
#include "vintora/Detail/FolderRenameFlow.h"
#include "vintora/Detail/OffloadSheets.h"
#include "vintora/Detail/RenameFolderSheet.h"
#include "vintora/Detail/SiteHealthSheet.h"
#include "vintora/Detail/SiteSizeStore.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/DriveActions.h"
#include "vintora/Setup/AccountSetupSheet.h"
#include "vintora/Setup/SetupWizardSheet.h"
#include "vintora/Templates/ImportSitesSheet.h"
#include "vintora/Templates/TemplatePreviewSheet.h"

#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

template <typename SheetType>
SheetType* opened(SheetType* sheet)
{
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

// Opens the sheet and waits until it has closed, then lets it go. QCoro hands a signal on through a call queued
// for the sheet itself, which a sheet that deletes itself on closing would drop: the caller would never wake.
QCoro::Task<> shownUntilClosed(QDialog* sheet)
{
    sheet->open();
    co_await qCoro(sheet, &QDialog::finished);
    sheet->deleteLater();
}

QCoro::Task<> showAccountSetup(QWidget* window, AccountSetup setup)
{
    co_await shownUntilClosed(new AccountSetupSheet(std::move(setup), window));
}

// The follow-ups close the sheet before they run, so the exit is read once the sheet has closed.
QCoro::Task<WizardExit> showWizard(QWidget* window)
{
    const auto exit = std::make_shared<WizardExit>(WizardExit::closed);
    co_await shownUntilClosed(
        new SetupWizardSheet(window, {.createFirstSite = [exit] { *exit = WizardExit::createFirstSite; },
                                      .reviewExistingSites = [exit] { *exit = WizardExit::reviewSites; }}));
    co_return *exit;
}

HealthResolution resolutionOf(const SiteHealthPlan::Decisions& decisions, qsizetype missing)
{
    HealthResolution resolution;
    for (const MissingSite& site : decisions.remove)
        resolution.removing.append(site.name);
    for (auto it = decisions.relocate.cbegin(); it != decisions.relocate.cend(); ++it)
        resolution.relocating.append({it.key(), it.value()});
    for (const MissingSite& site : decisions.ignore)
        resolution.ignoring.append(site.name);
    resolution.recreated = static_cast<int>(missing - resolution.removing.size() - resolution.relocating.size()
                                            - resolution.ignoring.size());
    return resolution;
}

QCoro::Task<std::optional<HealthResolution>> showSiteHealth(QWidget* window, QList<MissingSite> missing)
{
    auto resolution = std::make_shared<std::optional<HealthResolution>>();
    auto* sheet = new SiteHealthSheet(window, missing);
    QObject::connect(sheet, &SiteHealthSheet::applied, sheet,
                     [resolution, count = missing.size()](const SiteHealthPlan::Decisions& decisions) {
                         *resolution = resolutionOf(decisions, count);
                     });
    co_await shownUntilClosed(sheet);
    co_return *resolution;
}

// Shown while a drive operation runs and left with its outcome; an operation that fails closes it itself.
void showOffloadProgress(QWidget* window, bool shown)
{
    auto* sheet = window->findChild<OffloadProgressSheet*>();
    if (!shown) {
        if (sheet)
            sheet->finish();
        return;
    }
    if (sheet)
        return;
    sheet = opened(new OffloadProgressSheet(window));
    OffloadManager& manager = OffloadManager::shared();
    const auto present = [sheet, &manager] { sheet->present(manager.isProcessing(), manager.progress()); };
    QObject::connect(&manager, &OffloadManager::progressChanged, sheet, present);
    QObject::connect(&manager, &OffloadManager::processingChanged, sheet, present);
    sheet->present(true, {});
}

} // namespace

void previewOffload(MainWindow& window, const Domain& site, OffloadMode mode)
{
    auto* preview = opened(new OffloadPreviewSheet(&window, site, mode, OffloadEngine::shared().membersToMove(site)));
    QObject::connect(preview, &OffloadPreviewSheet::confirmed, &window, [window = QPointer(&window), site, mode] {
        if (window)
            window->drives().offload(site, mode);
    });
}

void folderRenamed(MainWindow& window, SiteSizeStore& sizes, const QString& from, const QString& to, bool done)
{
    // The sheet names the journal's two folders in the same order whether the rename was finished or rolled back;
    // the store moves sizes only towards the folder that is there, so one of the two calls acts.
    sizes.relocate(from, to);
    sizes.relocate(to, from);
    // Only a rename that went through reloaded Apache; after one that failed the chip asks the server how it is, and
    // a configuration failure it shows stays.
    if (done)
        ApacheStatusMonitor::shared().recordReload();
    else
        ApacheStatusMonitor::shared().refreshNow();
    window.loadDomains();
}

void openRenameSheet(MainWindow& window, SiteSizeStore& sizes, RenameFolderRequest request)
{
    auto* sheet = opened(new RenameFolderSheet(&window, std::move(request), FolderRenameFlow::Services::live()));
    QObject::connect(sheet, &RenameFolderSheet::ended, &window,
                     [window = &window, sizes = &sizes](const QString& from, const QString& to, bool done) {
                         folderRenamed(*window, *sizes, from, to, done);
                     });
}

void openTemplateSheet(MainWindow& window, TemplateRequestInput request)
{
    opened(new TemplatePreviewSheet(
        std::move(request),
        [window = QPointer(&window)] {
            ApacheStatusMonitor::shared().recordReload();
            if (window)
                window->loadDomains();
        },
        &window));
}

void addWindowSheets(MainWindow& window, SiteSaves& saves, SiteSizeStore& sizes)
{
    WindowParts& parts = window.parts();
    parts.accountSetup = showAccountSetup;
    parts.wizard = showWizard;
    parts.addSite = [&window, &saves](QWidget*) { openNewSite(window, saves); };
    parts.editSite = [&window, &saves](QWidget*, const Domain& site) { openEditSite(window, saves, site); };
    parts.importSites = [&window](QWidget* parent, const QString& preselect) {
        opened(new ImportSitesSheet(
            window.domains(), preselect.isEmpty() ? std::nullopt : std::optional(preselect),
            [window = QPointer(&window)](const QList<Domain>& imported) {
                if (!window)
                    return;
                window->loadDomains();
                if (!imported.isEmpty())
                    window->select(imported.first().name);
            },
            parent));
    };
    parts.offload = [&window](QWidget*, const Domain& site) { previewOffload(window, site, OffloadMode::external); };
    parts.offloadProgress = showOffloadProgress;
    parts.resumeRename = [&window, &sizes](QWidget*, const FolderRenameJournal& journal,
                                           FolderRenameJournal::Direction direction) {
        openRenameSheet(window, sizes, {.folder = journal.from, .journal = journal, .direction = direction});
    };
    parts.renameSheetOpen = [&window] { return window.findChild<RenameFolderSheet*>() != nullptr; };
    parts.siteHealth = showSiteHealth;
}
