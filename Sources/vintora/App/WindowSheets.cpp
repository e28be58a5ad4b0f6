#include "vintora/App/WindowSheets.h"

#include "VintoraCore/Offload/OffloadEngine.h"
#include "VintoraCore/Offload/OffloadManager.h"
#include "VintoraCore/Sites/ApacheStatusMonitor.h"
#include "vintora/App/WindowContext.h"
#include "vintora/Detail/FolderRenameFlow.h"
#include "vintora/Detail/OffloadSheets.h"
#include "vintora/Detail/RenameFolderSheet.h"
#include "vintora/Detail/SiteHealthSheet.h"
#include "vintora/Forms/ImportSitesSheet.h"
#include "vintora/MainWindow/MainWindow.h"
#include "vintora/Models/DriveActions.h"
#include "vintora/Models/SiteListModel.h"
#include "vintora/Models/SiteSizeStore.h"
#include "vintora/Setup/AccountSetupSheet.h"
#include "vintora/Setup/SetupWizardSheet.h"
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

// The first site imported is selected once the list holds it.
QCoro::Task<> showImported(QPointer<WindowContext> commands, QList<Domain> imported)
{
    if (!commands)
        co_return;
    co_await commands->sites().reload();
    if (commands && !imported.isEmpty())
        commands->window().select(imported.first().name);
}

} // namespace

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

void openImportSheet(WindowContext& commands, const QString& preselect)
{
    MainWindow& window = commands.window();
    opened(new ImportSitesSheet(
        window.domains(), preselect.isEmpty() ? std::nullopt : std::optional(preselect),
        [commands = QPointer(&commands)](const QList<Domain>& imported) { showImported(commands, imported); },
        &window));
}

bool renameSheetOpen(const QWidget& window)
{
    return window.findChild<RenameFolderSheet*>() != nullptr;
}

void previewOffload(WindowContext& commands, const Domain& site, OffloadMode mode)
{
    MainWindow& window = commands.window();
    auto* preview = opened(new OffloadPreviewSheet(&window, site, mode, OffloadEngine::shared().membersToMove(site)));
    QObject::connect(preview, &OffloadPreviewSheet::confirmed, &commands,
                     [commands = &commands, site, mode] { commands->drives().offload(site, mode); });
}

void folderRenamed(WindowContext& commands, const QString& from, const QString& to, bool done)
{
    // The sheet names the journal's two folders in the same order whether the rename was finished or rolled back;
    // the store moves sizes only towards the folder that is there, so one of the two calls acts.
    commands.sizes().relocate(from, to);
    commands.sizes().relocate(to, from);
    // Only a rename that went through reloaded Apache; after one that failed the chip asks the server how it is, and
    // a configuration failure it shows stays.
    if (done)
        ApacheStatusMonitor::shared().recordReload();
    else
        ApacheStatusMonitor::shared().refreshNow();
    commands.reload();
}

void openRenameSheet(WindowContext& commands, RenameFolderRequest request)
{
    auto* sheet =
        opened(new RenameFolderSheet(&commands.window(), std::move(request), FolderRenameFlow::Services::live()));
    QObject::connect(sheet, &RenameFolderSheet::ended, &commands,
                     [commands = &commands](const QString& from, const QString& to, bool done) {
                         folderRenamed(*commands, from, to, done);
                     });
}

void openTemplateSheet(WindowContext& commands, TemplateRequestInput request)
{
    opened(new TemplatePreviewSheet(
        std::move(request),
        [commands = QPointer(&commands)] {
            ApacheStatusMonitor::shared().recordReload();
            if (commands)
                commands->reload();
        },
        &commands.window()));
}
