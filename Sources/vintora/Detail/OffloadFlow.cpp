/*
 * Takes a site from its preview, through the choice of a folder on the drive, to the engine's run
 * and the closing message. Each stage starts the next: confirming the preview starts a coroutine
 * that asks for the destination, and a chosen folder starts the run. The engine works off the
 * interface thread, while signals from its manager keep the progress sheet up to date. The window
 * or the sheet may be gone after a wait, so both are held by QPointer and tested before use.
 */
#include "vintora/Detail/OffloadFlow.h"

#include "VintoraCore/Offload/OffloadEngine.h"
#include "VintoraCore/PHP/SpacedPath.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/Error.h"
#include "vintora/Controls/Dialogs.h"
#include "vintora/Detail/OffloadSheets.h"

#include <QDir>
#include <QPointer>

namespace {

// Parameters are taken by value because the coroutine goes on after its caller has returned, when
// references to the caller's locals would dangle.
QCoro::Task<> runOffload(QPointer<QWidget> window, Dialogs* dialogs, Domain site, QString destination, OffloadMode mode,
                         std::function<void()> finished)
{
    if (!window)
        co_return;
    OffloadManager& manager = OffloadEngine::shared().manager();
    QPointer<OffloadProgressSheet> sheet = new OffloadProgressSheet(window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet is the context object, so both connections end with it and no update reaches a
    // deleted sheet.
    QObject::connect(&manager, &OffloadManager::progressChanged, sheet,
                     [sheet, &manager] { sheet->present(manager.isProcessing(), manager.progress()); });
    QObject::connect(&manager, &OffloadManager::processingChanged, sheet,
                     [sheet, &manager] { sheet->present(manager.isProcessing(), manager.progress()); });
    // Shows "Working…" until the manager sends its first step.
    sheet->present(true, {});
    sheet->open();
    const auto failure = co_await background([site, destination, mode]() -> std::optional<QString> {
        // The exception becomes a message here on the worker, so that the interface side only
        // tests a value: nothing means success.
        try {
            OffloadEngine::shared().offload(site, destination, mode);
        } catch (const std::exception& error) {
            return messageOf(error);
        }
        return std::nullopt;
    });
    // After success the sheet stays open with its mark and "Done". After a failure it goes first,
    // so that the dialog does not stand on top of it.
    if (sheet) {
        if (failure)
            sheet->finish();
        else
            sheet->present(false, manager.progress());
    }
    if (failure && window)
        co_await dialogs->fail(*failure);
    if (window)
        finished();
}

QCoro::Task<> offloadToChosenFolder(QPointer<QWidget> window, Dialogs* dialogs, Domain site, OffloadMode mode,
                                    std::function<void()> finished)
{
    const auto destination = co_await chooseOffloadDestination(dialogs, site, mode);
    if (destination && window)
        co_await runOffload(window, dialogs, site, *destination, mode, finished);
}

} // namespace

QCoro::Task<std::optional<QString>> chooseOffloadDestination(Dialogs* dialogs, Domain site, OffloadMode mode)
{
    const bool external = mode == OffloadMode::external;
    const Panel panel{.title = external ? QStringLiteral("Choose Offload Destination")
                                        : QStringLiteral("Choose Archive Destination"),
                      .message = QStringLiteral("Select a folder on the external drive where \"") + site.name
                                 + QStringLiteral("\" will be stored."),
                      .prompt = external ? QStringLiteral("Offload Here") : QStringLiteral("Archive Here"),
                      .pick = Panel::Pick::folder,
                      .canCreateFolders = true};
    for (;;) {
        const auto chosen = co_await dialogs->choose(panel);
        if (!chosen)
            co_return std::nullopt;
        // Drops a trailing slash and doubled separators, so "/Volumes/T7/sites/" becomes
        // "/Volumes/T7/sites".
        const QString folder = QDir::cleanPath(*chosen);
        const auto nudge = SpacedPath::nudge(folder, {});
        if (!nudge)
            co_return folder;
        const int answer =
            co_await dialogs->ask({.title = SpacedPath::warning,
                                   .message = nudge->path + QStringLiteral("\n\nSuggested: ") + nudge->suggestion,
                                   .buttons = {{QStringLiteral("Choose Again")}, {QStringLiteral("Continue Anyway")}}});
        // The answer is the button's index: 1 is "Continue Anyway", and any other answer goes
        // round the loop to a fresh panel.
        if (answer == 1)
            co_return folder;
    }
}

void startOffload(QWidget* window, Dialogs& dialogs, const Domain& site, OffloadMode mode,
                  std::function<void()> finished)
{
    auto* preview = new OffloadPreviewSheet(window, site, mode, OffloadEngine::shared().membersToMove(site));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda keeps its own copy of the site, since the caller's reference may be gone by the
    // time the user confirms.
    QObject::connect(preview, &OffloadPreviewSheet::confirmed, window,
                     [window = QPointer<QWidget>(window), &dialogs, site, mode, finished] {
                         // The returned task is dropped on purpose of not waiting: a QCoro task
                         // starts at once and runs on without its handle.
                         offloadToChosenFolder(window, &dialogs, site, mode, finished);
                     });
    preview->open();
}
