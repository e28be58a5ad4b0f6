#include "vintora/Models/SiteSaves.h"

#include "VintoraCore/Sites/AccountSites.h"
#include "VintoraCore/Sites/ConfigFileManager.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/ConfigFileManagerErrors.h"

#include <QPointer>

#include <exception>

namespace {

class LiveSiteFiles : public SiteFiles {
public:
    QList<Domain> read() override { return ConfigFileManager::shared().parseDomains(); }
    void save(const QList<Domain>& domains, const SaveOptions& options) override
    {
        ConfigFileManager::shared().save(domains, options);
    }
    std::unique_ptr<SitesLock> lock() override { return std::make_unique<SitesLock>(); }
};

// The sync failure handed to the callback as the core threw it, so that its kind survives: the core reports it from
// the handler that caught it.
std::exception_ptr thrown(const Error& error)
{
    if (auto current = std::current_exception())
        return current;
    return std::make_exception_ptr(error);
}

} // namespace

SiteFiles& SiteFiles::live()
{
    static LiveSiteFiles files;
    return files;
}

SaveOutcome SaveOutcome::closedBeforeSaving()
{
    const QString message = QStringLiteral("The window closed before the save could start.");
    return {.failure = message, .error = std::make_exception_ptr(Error(message, Error::Written::nothing))};
}

SiteSaves::SiteSaves(SiteFiles& files, QObject* parent)
    : QObject(parent)
    , m_files(files)
    , m_turns(this)
{
}

SaveOutcome SiteSaves::run(SiteFiles& files, const SiteChange& change)
{
    SaveOutcome outcome;
    // The PHP-FPM and nginx failures stop the save as they would without a callback; the notice of a list that was
    // saved but did not go live, for want of administrator access or because another account's sites are live,
    // must reach the user instead of a standard output nobody reads.
    std::exception_ptr firstSyncFailure;
    SaveOptions options{.restart = true, .authoritative = change.authoritative};
    options.syncWarning = [&](const Error& error) {
        if (dynamic_cast<const AccountSites::AdminUpdateNeeded*>(&error) || dynamic_cast<const SavedNotLive*>(&error))
            outcome.notLive = error.message();
        else if (!firstSyncFailure)
            firstSyncFailure = thrown(error);
    };
    if (change.reportCertificate)
        options.certificateWarning = [&](const QString& text) { outcome.certificateWarning = text; };
    try {
        const auto held = files.lock();
        files.save(change.apply(files.read()), options);
        if (firstSyncFailure)
            std::rethrow_exception(firstSyncFailure);
        outcome.saved = true;
    } catch (const ApacheRestartFailed& failure) {
        outcome.failure = failure.message();
        outcome.restartOutput = failure.restartOutput();
        outcome.error = std::current_exception();
    } catch (const std::exception& failure) {
        outcome.failure = messageOf(failure);
        outcome.error = std::current_exception();
    }
    outcome.sites = files.read();
    return outcome;
}

QCoro::Task<SaveOutcome> SiteSaves::save(SiteChange change)
{
    QPointer<SiteSaves> self(this);
    ++m_waiting;
    if (!co_await m_turns.take())
        co_return SaveOutcome::closedBeforeSaving();
    SiteFiles& files = m_files;
    SaveOutcome outcome = co_await background([&files, change] { return run(files, change); });
    if (self) {
        m_turns.done();
        if (--m_waiting == 0)
            emit idle();
    }
    co_return outcome;
}
