#include "VintoraCore/Sites/SaveRoad.h"

#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "VintoraCore/PHP/FPMError.h"
#include "VintoraCore/Sites/AccountSites.h"
#include "VintoraCore/Support/ConfigFileManagerErrors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

namespace {

// Records the steps in order, and fails the ones it is told to.
class RecordingServices final : public SaveServices {
public:
    QStringList steps;
    bool converted = false;
    bool nginx = false;
    std::optional<QString> owner = QStringLiteral("alice");
    QString me = QStringLiteral("alice");
    std::exception_ptr certificateProblem, fpmProblem, nginxProblem, notice;
    std::exception_ptr writeFailure;
    std::exception_ptr environmentsProblem;

    void refreshOffloadRecords() override { steps << "offloads"; }
    bool isConverted() override { return converted; }
    bool usesNginx(const QList<Domain>&) override { return nginx; }
    std::optional<QString> homebrewOwner() override { return owner; }
    QString userName() override { return me; }
    void checkEnvironments() override
    {
        if (environmentsProblem)
            std::rethrow_exception(environmentsProblem);
    }
    void checkSites(const QList<Domain>&) override { steps << "check"; }
    std::exception_ptr prepareCertificate(const QList<Domain>&) override
    {
        return step("certificate", certificateProblem);
    }
    std::exception_ptr prepareFPM(const QList<Domain>&, bool authoritative) override
    {
        return step(authoritative ? "fpm (all)" : "fpm", fpmProblem);
    }
    std::exception_ptr prepareNginx(const QList<Domain>&, bool) override { return step("nginx", nginxProblem); }
    std::exception_ptr writeConfig(const QList<Domain>&, const SaveOptions& options) override
    {
        steps << (options.restart ? "write and restart" : "write");
        if (writeFailure)
            std::rethrow_exception(writeFailure);
        return notice;
    }
    void forgetSitesNotIn(const QList<Domain>&, bool) override { steps << "forget"; }
    void resyncPools() override { steps << "resync"; }

private:
    std::exception_ptr step(const QString& name, const std::exception_ptr& result)
    {
        steps << name;
        return result;
    }
};

const QList<Domain> shop{Domain{.name = "shop.test", .path = "/Users/bob/Sites/shop"}};

std::exception_ptr failure(const QString& message)
{
    return std::make_exception_ptr(Error(message));
}

} // namespace

TEST(SaveRoad, PreparesNginxBeforeTheWriteOnlyWhenASiteUsesIt)
{
    RecordingServices services;
    runSave(services, shop, {.authoritative = true});
    EXPECT_THAT(services.steps,
                ElementsAre("offloads", "check", "certificate", "fpm (all)", "write and restart", "forget", "nginx"));

    RecordingServices proxied;
    proxied.nginx = true;
    runSave(proxied, shop, {.restart = false});
    EXPECT_THAT(proxied.steps, ElementsAre("offloads", "check", "certificate", "fpm", "nginx", "write", "forget"));

    // A list that changes only how its sites are served keeps the certificate and the pools as they are.
    RecordingServices held;
    held.nginx = true;
    runSave(held, shop, {.sameSites = true});
    EXPECT_THAT(held.steps, ElementsAre("offloads", "check", "nginx", "write and restart", "forget"));
}

TEST(SaveRoad, RefusesUnusableSitesBeforeTouchingAnything)
{
    for (const Domain& site : {Domain{.name = "a..test", .path = "/x"}, Domain{.name = "a.test", .path = "x"},
                               Domain{.name = "a.test", .path = "/x\"y"}}) {
        SCOPED_TRACE((site.name + " " + site.path).toStdString());
        RecordingServices services;
        EXPECT_THROW(runSave(services, {shop[0], site}, {}), UnsafeSite);
        EXPECT_TRUE(services.steps.isEmpty());
    }
}

TEST(SaveRoad, RefusesWhileThePHPSettingsCannotBeRead)
{
    RecordingServices services;
    services.environmentsProblem = std::make_exception_ptr(Error("environments.json could not be read"));
    EXPECT_THROW(runSave(services, shop, {}), Error);
    EXPECT_TRUE(services.steps.isEmpty());
}

TEST(SaveRoad, RefusesNginxSitesOfAnotherAccountThanHomebrewsOwner)
{
    RecordingServices services;
    services.me = "bob";
    services.converted = true;
    services.nginx = true;
    try {
        runSave(services, shop, {});
        FAIL() << "saved";
    } catch (const PrivilegedHelperFailed& refused) {
        EXPECT_THAT(refused.message(), ContainsText("Privileged action failed: nginx sites need the alice account"));
    }
    EXPECT_THAT(services.steps, ElementsAre("offloads"));

    services.nginx = false;
    EXPECT_NO_THROW(runSave(services, shop, {}));
}

TEST(SaveRoad, LeavesTheSharedListToHomebrewsOwnerUntilTheMacIsConverted)
{
    RecordingServices services;
    services.me = "bob";
    try {
        runSave(services, shop, {});
        FAIL() << "saved";
    } catch (const AccountSites::SharedListRefused& refused) {
        EXPECT_TRUE(refused.wroteNothing());
        EXPECT_THAT(refused.message(), ContainsText("Open Vintora once in the alice account"));
    }
    EXPECT_THAT(services.steps, ElementsAre("offloads"));

    for (const auto& [converted, owner] : {std::pair<bool, std::optional<QString>>{true, "alice"}, {false, {}}}) {
        RecordingServices allowed;
        allowed.me = "bob";
        allowed.converted = converted;
        allowed.owner = owner;
        EXPECT_NO_THROW(runSave(allowed, shop, {}));
    }
}

TEST(SaveRoad, ReportsSyncProblemsAfterTheWriteOrThrowsTheFirst)
{
    RecordingServices services;
    services.fpmProblem = failure("php broke");
    services.nginxProblem = failure("nginx broke");
    QStringList warnings;
    runSave(services, shop, {.syncWarning = [&](const Error& error) { warnings << error.message(); }});
    EXPECT_THAT(warnings, ElementsAre("php broke", "nginx broke"));

    services.steps.clear();
    try {
        runSave(services, shop, {});
        FAIL() << "no failure";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "php broke");
    }
    EXPECT_TRUE(services.steps.contains("write and restart"));
}

TEST(SaveRoad, APHPProblemAfterTheWriteSaysTheConfigurationWasWritten)
{
    RecordingServices services;
    services.fpmProblem = std::make_exception_ptr(Error("Could not create the folder", Error::Written::nothing));
    try {
        runSave(services, shop, {});
        FAIL() << "no failure";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "Could not create the folder");
        EXPECT_TRUE(configWasWritten(error));
    }

    services.fpmProblem = std::make_exception_ptr(FPMError::failedVersions({{"8.3", "no socket"}}));
    try {
        runSave(services, shop, {});
        FAIL() << "no failure";
    } catch (const FPMError& error) {
        EXPECT_EQ(error.failed().keys(), QStringList{"8.3"}) << "the versions that failed reach the caller";
    }
}

TEST(SaveRoad, AFailedWritePutsThePoolsBackAndKeepsTheLeavingSitesSettings)
{
    RecordingServices services;
    services.writeFailure = std::make_exception_ptr(AppleScriptFailed("User canceled."));
    EXPECT_THROW(runSave(services, shop, {}), AppleScriptFailed);
    EXPECT_THAT(services.steps, ElementsAre("offloads", "check", "certificate", "fpm", "write and restart", "resync"));
}

TEST(SaveRoad, TellsTheCertificateProblemAndTheNoticeWithoutStopping)
{
    RecordingServices services;
    services.certificateProblem = failure("mkcert is missing");
    services.notice = std::make_exception_ptr(AccountSites::AdminUpdateNeeded());
    QString certificate;
    QStringList notices;
    runSave(services, shop,
            {.syncWarning = [&](const Error& error) { notices << error.message(); },
             .certificateWarning = [&](const QString& sentence) { certificate = sentence; }});
    EXPECT_EQ(certificate, "The HTTPS certificate could not be updated: mkcert is missing");
    ASSERT_EQ(notices.size(), 1);
    EXPECT_THAT(notices[0], ContainsText("Your sites go live once administrator access is updated"));
}
