#include "vintora/Models/ConfigurationBackup.h"

#include "VintoraCore/Sites/AccountSites.h"
#include "VintoraCore/Sites/BackupManager.h"
#include "VintoraCore/Support/Background.h"

namespace {

const QStringList jsonOnly{QStringLiteral("JSON (*.json)")};

// Runs `work` in the background; the message of its failure, or nothing.
QCoro::Task<std::optional<QString>> failureOf(std::function<void()> work)
{
    try {
        co_await background([work] { work(); });
    } catch (const std::exception& failure) {
        co_return messageOf(failure);
    }
    co_return std::nullopt;
}

} // namespace

QString suggestedBackupName(const QDateTime& now)
{
    return QStringLiteral("vintora-backup-") + now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
           + QStringLiteral(".json");
}

BackupServices BackupServices::live()
{
    return {.exportBackup = [](const QString& file) { BackupManager::shared().exportBackup(file); },
            .restore =
                [](const QString& file) {
                    std::optional<QString> notLive;
                    BackupManager::shared().restore(BackupManager::importBackup(file), [&](const Error& notice) {
                        if (dynamic_cast<const AccountSites::AdminUpdateNeeded*>(&notice))
                            notLive = notice.message();
                    });
                    if (notLive)
                        throw Error(*notLive);
                }};
}

QCoro::Task<std::optional<QString>> backUpConfiguration(Dialogs* dialogs, BackupServices services, QDateTime now)
{
    const auto file = co_await dialogs->choose(
        {.pick = Panel::Pick::saveFile, .filters = jsonOnly, .suggestedName = suggestedBackupName(now)});
    if (!file)
        co_return std::nullopt;
    co_return co_await failureOf([services, file = *file] { services.exportBackup(file); });
}

QCoro::Task<std::optional<QString>> restoreConfiguration(Dialogs* dialogs, BackupServices services,
                                                         std::function<void()> reload)
{
    const auto file = co_await dialogs->choose({.pick = Panel::Pick::file, .filters = jsonOnly});
    if (!file)
        co_return std::nullopt;
    const auto failure = co_await failureOf([services, file = *file] { services.restore(file); });
    reload();
    co_return failure;
}
