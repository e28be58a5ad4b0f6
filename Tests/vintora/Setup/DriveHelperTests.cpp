#include "vintora/Setup/DriveHelper.h"

#include "Kit/EventLoop.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QThreadPool>

#include <gmock/gmock.h>

#include <atomic>

using testing::ElementsAre;
using Status = LoginItem::Status;

namespace {

// The login item, the running helpers and what was done to them, as one account's session would have them.
struct Session {
    explicit Session(const QString& appFolder = "Vintora.app")
        : bundle(folder.path() + "/Applications/" + appFolder)
    {
        QDir().mkpath(bundle + "/Contents/Library/LoginItems/VintoraHelper.app");
    }

    TemporaryFolder folder;
    QString bundle;
    Status status = Status::enabled;
    std::optional<QString> registrationFailure;
    QList<RunningApplication> helpers;
    QSet<pid_t> outdated;
    QSet<pid_t> stubborn;

    QMutex mutex;
    QStringList opened;
    QList<pid_t> terminated;
    QList<pid_t> sigtermed;
    int registrations = 0;

    QString helperBundle() const { return bundle + "/Contents/Library/LoginItems/VintoraHelper.app"; }
    RunningApplication helper(pid_t pid, const QString& from)
    {
        return {pid, from, from + "/Contents/MacOS/vintora-helper"};
    }

    DriveHelper driveHelper()
    {
        return DriveHelper({
            .appBundle = bundle,
            .home = folder.path() + "/home",
            .status = [this] { return status; },
            .registerItem =
                [this] {
                    ++registrations;
                    if (!registrationFailure)
                        status = Status::enabled;
                    return registrationFailure;
                },
            .unregisterItem = [this] { return registrationFailure; },
            .running = [this] { return helpers; },
            .terminate =
                [this](pid_t pid) {
                    QMutexLocker lock(&mutex);
                    terminated.append(pid);
                },
            .sendSigterm =
                [this](pid_t pid) {
                    QMutexLocker lock(&mutex);
                    sigtermed.append(pid);
                },
            .isAlive =
                [this](pid_t pid) {
                    QMutexLocker lock(&mutex);
                    return stubborn.contains(pid);
                },
            .isOutdated = [this](pid_t pid, const QString&) { return outdated.contains(pid); },
            .open =
                [this](const QString& path) {
                    QMutexLocker lock(&mutex);
                    opened.append(path);
                },
            .pause = [] {},
        });
    }
};

} // namespace

TEST(DriveHelper, WritesTheAgentOnceAndEscapesOnlyWhatXmlNeeds)
{
    Session session("Tom & Jerry's <Vintora>.app");
    const DriveHelper helper = session.driveHelper();
    helper.installAgent();
    const QByteArray written = session.folder.read("home/Library/LaunchAgents/org.vintora.helper.plist");
    EXPECT_THAT(written.toStdString(),
                testing::HasSubstr(
                    "        <string>"
                    + (session.folder.path() + "/Applications/Tom &amp; Jerry's &lt;Vintora&gt;.app").toStdString()
                    + "/Contents/Library/LoginItems/VintoraHelper.app</string>\n"));
    EXPECT_TRUE(written.endsWith("</plist>\n"));

    const QFileInfo before(helper.agentPath());
    const auto modified = before.lastModified();
    QFile::setPermissions(helper.agentPath(), QFile::ReadOwner);
    helper.installAgent();
    EXPECT_EQ(QFileInfo(helper.agentPath()).lastModified(), modified);
}

TEST(DriveHelper, EnsureRunningRespectsAHelperTurnedOffAndMigratesAnAgentOnlyOne)
{
    {
        Session session;
        session.status = Status::notRegistered;
        session.driveHelper().ensureRunning();
        EXPECT_EQ(session.registrations, 0);
        EXPECT_TRUE(session.opened.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(session.driveHelper().agentPath()));
    }
    {
        Session session;
        session.status = Status::notRegistered;
        session.folder.write("home/Library/LaunchAgents/org.vintora.helper.plist", "old");
        session.driveHelper().ensureRunning();
        EXPECT_EQ(session.registrations, 1);
        EXPECT_EQ(session.folder.read("home/Library/LaunchAgents/org.vintora.helper.plist"),
                  session.driveHelper().agentPlist().toUtf8());
        EXPECT_THAT(session.opened, ElementsAre(session.helperBundle()));
    }
}

TEST(DriveHelper, RestartsOnlyAnOutdatedHelperOfThisBundle)
{
    Session session;
    session.helpers = {session.helper(41, session.folder.path() + "/Elsewhere/VintoraHelper.app"),
                       session.helper(42, session.helperBundle())};
    session.outdated = {41};
    session.driveHelper().ensureRunning();
    EXPECT_TRUE(session.terminated.isEmpty());
    EXPECT_TRUE(session.opened.isEmpty());

    session.outdated = {41, 42};
    session.driveHelper().ensureRunning();
    ASSERT_TRUE(processEventsUntil([&] {
        QMutexLocker lock(&session.mutex);
        return !session.opened.isEmpty();
    }));
    EXPECT_THAT(session.terminated, ElementsAre(42));
    EXPECT_TRUE(session.sigtermed.isEmpty());
}

TEST(DriveHelper, AHelperThatWillNotQuitIsLeftRunningAndNotOpenedAgain)
{
    Session session;
    session.helpers = {session.helper(42, session.helperBundle())};
    session.outdated = {42};
    session.stubborn = {42};
    session.driveHelper().ensureRunning();
    ASSERT_TRUE(processEventsUntil([&] {
        QMutexLocker lock(&session.mutex);
        return !session.sigtermed.isEmpty();
    }));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_THAT(session.sigtermed, ElementsAre(42));
    EXPECT_TRUE(session.opened.isEmpty());
}

TEST(DriveHelper, AFailedUnregistrationIsThrownAfterTheAgentIsGone)
{
    Session session;
    session.helpers = {session.helper(42, session.helperBundle())};
    const DriveHelper helper = session.driveHelper();
    helper.installAgent();
    session.registrationFailure = "Operation not permitted";
    EXPECT_THROW(helper.setEnabled(false), Error);
    EXPECT_FALSE(QFileInfo::exists(helper.agentPath()));
    EXPECT_TRUE(session.terminated.isEmpty());

    session.registrationFailure.reset();
    helper.setEnabled(false);
    EXPECT_THAT(session.terminated, ElementsAre(42));
}

TEST(DriveHelper, NamesEveryStatus)
{
    Session session;
    const DriveHelper helper = session.driveHelper();
    for (const auto& [status, running, text] : {
             std::tuple{Status::notRegistered, false, "Off"},
             std::tuple{Status::enabled, true, "Running"},
             std::tuple{Status::enabled, false, "Enabled"},
             std::tuple{Status::requiresApproval, false,
                        "Waiting for approval in System Settings → General → Login Items"},
             std::tuple{Status::notFound, false, "Not found in this build"},
             std::tuple{Status::unknown, false, "Unknown"},
         }) {
        session.status = status;
        session.helpers = running ? QList{session.helper(42, session.helperBundle())} : QList<RunningApplication>{};
        EXPECT_EQ(helper.statusText(), QString::fromUtf8(text));
    }
}
