#include "VintoraCore/Sites/SaveRoad.h"

#include "VintoraCore/Sites/AccountSites.h"
#include "VintoraCore/Support/ConfigFileManagerErrors.h"

namespace {

// Calls `report` with the error that `failure` holds. Failures that are not ours do not occur here and are thrown
// on, so that nothing is lost on the way.
void withError(const std::exception_ptr& failure, const std::function<void(const Error&)>& report)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        report(error);
    }
}

void warnAboutCertificate(const std::exception_ptr& problem, const SaveOptions& options)
{
    withError(problem, [&](const Error& error) {
        const QString sentence = QStringLiteral("The HTTPS certificate could not be updated: ") + error.message();
        if (options.certificateWarning)
            options.certificateWarning(sentence);
        else
            printWarning(sentence);
    });
}

void passOnNotice(const std::exception_ptr& notice, const SaveOptions& options)
{
    withError(notice, [&](const Error& error) {
        if (options.syncWarning)
            options.syncWarning(error);
        else if (dynamic_cast<const AccountSites::AdminUpdateNeeded*>(&error))
            printWarning(error.message());
    });
}

// `problem` as it reaches the caller once the configuration is written: one that said nothing was written no longer
// does, so that the caller puts back the setting the written file now holds.
std::exception_ptr writtenSince(const std::exception_ptr& problem)
{
    if (!problem)
        return problem;
    try {
        std::rethrow_exception(problem);
    } catch (const Error& error) {
        if (error.wroteNothing())
            return std::make_exception_ptr(Error(error.message()));
    }
    return problem;
}

} // namespace

std::optional<QString> configProblem(const QList<Domain>& domains)
{
    for (const Domain& site : domains) {
        if (!Domain::isSafeName(site.name))
            return QStringLiteral("Nothing was saved: '%1' is not a usable site name.").arg(site.name);
        if (!Domain::isSafePath(site.path))
            return QStringLiteral("Nothing was saved: the folder of %1 has to be an absolute path without quotes, "
                                  "backslashes or control characters.")
                .arg(site.name);
    }
    return std::nullopt;
}

void runSave(SaveServices& services, const QList<Domain>& domains, const SaveOptions& options)
{
    if (const auto problem = configProblem(domains))
        throw UnsafeSite(*problem);
    services.checkEnvironments();
    services.refreshOffloadRecords();
    const bool nginxFirst = services.usesNginx(domains);
    const std::optional<QString> owner = services.homebrewOwner();
    if (services.isConverted()) {
        if (const auto refusal = AccountSites::nginxRefusal(nginxFirst, owner, services.userName()))
            throw PrivilegedHelperFailed(*refusal);
    } else if (owner && *owner != services.userName()) {
        // The shared list holds the owner's sites, with the owner's PHP handlers and certificates.
        throw AccountSites::SharedListRefused(*owner);
    }
    services.checkSites(domains);

    const std::exception_ptr certificateProblem = options.sameSites ? nullptr : services.prepareCertificate(domains);
    // A sync that fails keeps the pools it had, so its own failure needs no undo.
    std::exception_ptr fpmProblem = options.sameSites ? nullptr : services.prepareFPM(domains, options.authoritative);
    std::exception_ptr nginxProblem;
    std::exception_ptr notice;
    try {
        if (nginxFirst)
            nginxProblem = services.prepareNginx(domains, options.authoritative);
        notice = services.writeConfig(domains, options);
    } catch (...) {
        // The pools were brought in line with a list that did not become live: put them back in line with the
        // one on disk, so that every site listed keeps its PHP. The save's own failure is the one reported.
        ignoringFailure("the PHP pools could not be matched to the saved sites", [&] { services.resyncPools(); });
        throw;
    }
    try {
        services.forgetSitesNotIn(domains, options.authoritative);
    } catch (const Error&) {
        if (!fpmProblem)
            fpmProblem = std::current_exception();
    }
    if (!nginxFirst)
        nginxProblem = services.prepareNginx(domains, options.authoritative);

    if (certificateProblem)
        warnAboutCertificate(certificateProblem, options);
    finishSave({writtenSince(fpmProblem), nginxProblem}, options.syncWarning);
    if (notice)
        passOnNotice(notice, options);
}

void finishSave(const QList<std::exception_ptr>& problems, const std::function<void(const Error&)>& syncWarning)
{
    for (const std::exception_ptr& problem : problems) {
        if (!problem)
            continue;
        if (!syncWarning)
            std::rethrow_exception(problem);
        withError(problem, syncWarning);
    }
}
