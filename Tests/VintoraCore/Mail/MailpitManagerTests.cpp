#include "VintoraCore/Mail/MailpitManager.h"

#include "Kit/FakeRunner.h"
#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Mail/MailpitConfig.h"
#include "VintoraCore/Support/CommandFailed.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTcpServer>

#include <gmock/gmock.h>

#include <sys/stat.h>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

unsigned modeOf(const QString& path)
{
    struct stat status{};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// A home folder with Homebrew, launchd played by the runner (a bootstrap loads the job, `print` answers while it is
// loaded) and Mailpit's API played by a table of answers.
struct Machine {
    TemporaryFolder home;
    FakeRunner runner;
    std::optional<QString> prefix = home.file("brew");
    bool mailpitInstalled = true;
    bool loaded = false;
    QString printed = QStringLiteral("gui/501/org.vintora.mailpit = {\n\tstate = running\n\tpid = 4242\n}\n");
    QString bootstrapRefusal;
    QSet<int> busyPorts;
    QMap<QString, QByteArray> answers;
    QSet<QString> deletable;
    QStringList requests;

    MailpitManager mailpit{{
        .root = home.file(".config/vintora/mailpit"),
        .agentsDir = home.file("Library/LaunchAgents"),
        .agentDomain = QStringLiteral("gui/501"),
        .runner = &runner,
        .prefix = [this] { return prefix; },
        .httpGet = [this](const QUrl& url) -> std::optional<QByteArray> {
            requests << QStringLiteral("GET ") + url.toString(QUrl::FullyEncoded);
            const auto answer = answers.constFind(url.toString(QUrl::FullyEncoded));
            return answer == answers.cend() ? std::nullopt : std::optional(*answer);
        },
        .httpDelete =
            [this](const QUrl& url, const QByteArray& body) {
                requests << QStringLiteral("DELETE ") + url.toString(QUrl::FullyEncoded)
                                + (body.isEmpty() ? QString() : u' ' + QString::fromUtf8(body));
                return deletable.contains(url.toString(QUrl::FullyEncoded));
            },
        .portInUse = [this](int port) { return busyPorts.contains(port); },
        .fileIsExecutable =
            [this](const QString& path) { return mailpitInstalled && path == *prefix + "/bin/mailpit"; },
    }};

    Machine()
    {
        runner.on(QStringLiteral("launchctl print"), [this](const QString&) {
            if (!loaded)
                throw CommandFailed(QStringLiteral("Could not find service \"org.vintora.mailpit\" in domain"));
            return printed;
        });
        runner.on(QStringLiteral("launchctl bootout"), [this](const QString&) {
            if (!loaded)
                throw CommandFailed(QStringLiteral("Boot-out failed: 3: No such process"));
            loaded = false;
            return QString();
        });
        runner.on(QStringLiteral("launchctl bootstrap"), [this](const QString&) {
            if (!bootstrapRefusal.isEmpty())
                throw CommandFailed(bootstrapRefusal);
            loaded = true;
            busyPorts = {MailpitConfig::smtpPort, MailpitConfig::webPort};
            return QString();
        });
    }

    QString plist() const { return home.file("Library/LaunchAgents/org.vintora.mailpit.plist"); }
    QStringList launchctlCalls() const { return runner.commandsWith(QStringLiteral("launchctl b")); }
};

QString messageOfStart(const Machine& machine)
{
    try {
        machine.mailpit.start();
    } catch (const MailpitError& failure) {
        return failure.message();
    }
    return {};
}

TEST(MailpitStart, LoadsTheAgentWithItsPropertyList)
{
    Machine machine;
    machine.mailpit.start();

    const QString expected = MailpitConfig::launchAgentPlist(machine.home.file("brew/bin/mailpit"),
                                                             machine.home.file(".config/vintora/mailpit"),
                                                             machine.home.file(".config/vintora/mailpit/mailpit.log"));
    EXPECT_EQ(machine.home.read("Library/LaunchAgents/org.vintora.mailpit.plist"), expected.toUtf8());
    EXPECT_EQ(modeOf(machine.home.file(".config/vintora/mailpit")), 0700u);
    EXPECT_THAT(machine.launchctlCalls(), ElementsAre("/bin/launchctl bootout gui/501/org.vintora.mailpit",
                                                      "/bin/launchctl bootstrap gui/501 '" + machine.plist() + "'"));
}

TEST(MailpitStart, RefusesABusyPortBeforeWritingAnything)
{
    struct Case {
        const char* name;
        QSet<int> busy;
        int named;
    };
    for (const auto& [name, busy, named] :
         {Case{"SMTP port", {1025, 8025}, 1025}, Case{"web port only", {8025}, 8025}}) {
        SCOPED_TRACE(name);
        Machine machine;
        machine.busyPorts = busy;
        EXPECT_EQ(messageOfStart(machine),
                  QStringLiteral("Port %1 is already in use by another program (another Mailpit or MailHog?). Stop "
                                 "it, then start the mail catcher again.")
                      .arg(named));
        EXPECT_FALSE(QFileInfo::exists(machine.plist()));
        EXPECT_FALSE(QFileInfo::exists(machine.home.file(".config/vintora/mailpit")));
        EXPECT_THAT(machine.launchctlCalls(), IsEmpty());
    }
}

TEST(MailpitStart, LeavesAnAgentLoadedWithTheSameListAlone)
{
    Machine machine;
    machine.mailpit.start();
    // Mailpit itself now holds both ports, which must not count against it.
    machine.mailpit.start();
    EXPECT_EQ(machine.runner.commandsWith(QStringLiteral("bootstrap")).size(), 1);
}

TEST(MailpitStart, StartsAnAgentThatLaunchdKeepsLoadedAfterMailpitEnded)
{
    Machine machine;
    machine.mailpit.start();
    // Mailpit ended cleanly: launchd keeps the agent loaded, without a process, and the ports are free.
    machine.printed = QStringLiteral("gui/501/org.vintora.mailpit = {\n\tstate = not running\n}\n");
    machine.busyPorts.clear();

    machine.mailpit.start();
    EXPECT_EQ(machine.runner.commandsWith(QStringLiteral("bootstrap")).size(), 2);

    // Another program took a port meanwhile: named, as for a first start.
    machine.busyPorts = {MailpitConfig::webPort};
    EXPECT_THAT(messageOfStart(machine), ContainsText("Port 8025 is already in use"));
}

TEST(MailpitStart, ReloadsAnAgentWhoseListWasEditedWithoutAskingForThePorts)
{
    Machine machine;
    machine.mailpit.start();
    machine.home.write("Library/LaunchAgents/org.vintora.mailpit.plist", "<plist>edited</plist>\n");

    machine.mailpit.start();
    EXPECT_EQ(machine.runner.commandsWith(QStringLiteral("bootstrap")).size(), 2);
    EXPECT_EQ(machine.runner.commandsWith(QStringLiteral("bootout")).size(), 2);
    EXPECT_THAT(QString::fromUtf8(machine.home.read("Library/LaunchAgents/org.vintora.mailpit.plist")),
                ContainsText("<string>--database</string>"));
}

TEST(MailpitStart, KeepsThePropertyListWhenLaunchdRefusesIt)
{
    Machine machine;
    machine.bootstrapRefusal = QStringLiteral("Bootstrap failed: 5: Input/output error");
    EXPECT_EQ(messageOfStart(machine),
              "launchctl could not load Mailpit: Command failed: Bootstrap failed: 5: Input/output error");
    EXPECT_TRUE(QFileInfo::exists(machine.plist()));
}

TEST(MailpitStart, NeedsMailpitInstalled)
{
    for (const bool homebrew : {false, true}) {
        SCOPED_TRACE(homebrew ? "Homebrew without Mailpit" : "no Homebrew");
        Machine machine;
        machine.mailpitInstalled = false;
        if (!homebrew)
            machine.prefix.reset();
        EXPECT_EQ(messageOfStart(machine), "Mailpit is not installed. Run `vnta mail install`.");
        EXPECT_FALSE(machine.mailpit.isBinaryInstalled());
        EXPECT_THAT(machine.runner.commands(), IsEmpty());
    }
}

TEST(MailpitStop, UnloadsAndDeletesTheListAndIsQuietWhenNothingRuns)
{
    Machine machine;
    machine.mailpit.start();
    machine.mailpit.stop();
    EXPECT_FALSE(machine.loaded);
    EXPECT_FALSE(machine.mailpit.isAgentInstalled());

    machine.mailpit.stop();
    EXPECT_FALSE(machine.mailpit.isAgentInstalled());
}

TEST(MailpitInstall, RunsBrewFromThePrefixOrNeedsHomebrew)
{
    Machine machine;
    machine.mailpit.install();
    EXPECT_THAT(machine.runner.commands(), ElementsAre("HOMEBREW_NO_AUTO_UPDATE=1 HOMEBREW_NO_ENV_HINTS=1 '"
                                                       + *machine.prefix + "/bin/brew' install mailpit"));

    machine.prefix.reset();
    EXPECT_THROW(machine.mailpit.install(), MailpitError);
}

TEST(MailpitWrapper, IsWrittenOnceAndAlwaysExecutable)
{
    Machine machine;
    const QString path = machine.mailpit.installWrapper();
    EXPECT_EQ(path, machine.home.file(".config/vintora/bin/mailpit-sendmail.sh"));
    EXPECT_EQ(machine.home.read(".config/vintora/bin/mailpit-sendmail.sh"),
              MailpitConfig::sendmailWrapperScript(*machine.prefix + "/bin/mailpit").toUtf8());
    EXPECT_EQ(modeOf(path), 0755u);
    EXPECT_EQ(modeOf(machine.home.file(".config/vintora/bin")), 0700u);

    const auto inode = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    machine.mailpit.installWrapper();
    EXPECT_EQ(QFileInfo(path).fileTime(QFileDevice::FileModificationTime), inode) << "unchanged text is not rewritten";
    EXPECT_EQ(modeOf(path), 0755u);
}

TEST(MailpitWrapper, NeedsHomebrewAndThenCreatesNothing)
{
    Machine machine;
    machine.prefix.reset();
    try {
        machine.mailpit.installWrapper();
        ADD_FAILURE() << "no Homebrew, no wrapper";
    } catch (const MailpitError& failure) {
        EXPECT_EQ(failure.message(), "Homebrew is not installed.");
    }
    EXPECT_FALSE(QFileInfo::exists(machine.home.file(".config")));
}

TEST(MailpitAPI, AsksTheLoopbackAddressesOfMailpitsAPI)
{
    Machine machine;
    machine.mailpit.isRunning();
    machine.mailpit.unreadCount();
    machine.mailpit.messages();
    machine.mailpit.messages(QStringLiteral("shop.test"));
    machine.mailpit.sitesWithMail();
    machine.mailpit.deleteMessages(QStringLiteral("shop.test"));
    EXPECT_THAT(machine.requests,
                ElementsAre("GET http://127.0.0.1:8025/livez", "GET http://127.0.0.1:8025/api/v1/messages?limit=1",
                            "GET http://127.0.0.1:8025/api/v1/messages?limit=100",
                            "GET http://127.0.0.1:8025/api/v1/search?query=tag%3A%22site-shop.test%22&limit=100",
                            "GET http://127.0.0.1:8025/api/v1/tags",
                            "DELETE http://127.0.0.1:8025/api/v1/search?query=tag%3A%22site-shop.test%22"));
}

TEST(MailpitAPI, ReadsTheUnreadCountOnlyFromANumber)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> body;
        std::optional<int> count;
    };
    for (const auto& [name, body, count] :
         {Case{"count", R"({"unread":4,"messages":[]})", 4}, Case{"no answer", std::nullopt, std::nullopt},
          Case{"not JSON", "<html>", std::nullopt}, Case{"an array", "[4]", std::nullopt},
          Case{"missing", R"({"total":4})", std::nullopt}, Case{"a string", R"({"unread":"4"})", std::nullopt}}) {
        SCOPED_TRACE(name);
        Machine machine;
        if (body)
            machine.answers["http://127.0.0.1:8025/api/v1/messages?limit=1"] = *body;
        EXPECT_EQ(machine.mailpit.unreadCount(), count);
    }
}

TEST(MailpitAPI, ListsTheMessagesThatHaveAnID)
{
    Machine machine;
    machine.answers["http://127.0.0.1:8025/api/v1/search?query=tag%3A%22site-shop.test%22&limit=100"] = R"({"messages":[
        {"ID":"a1","From":{"Name":"Shop","Address":"noreply@shop.test"},"Subject":"Order","Tags":["x","site-shop.test"],
         "Created":"2024-05-01T10:00:00.25Z","Read":true},
        {"Subject":"no id"},
        {"ID":"b2","From":{"Name":"","Address":"a@b.test"},"Created":"2024-05-01T12:30:00+02:00"}]})";
    const QList<MailSummary> messages = machine.mailpit.messages(QStringLiteral("shop.test"));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], (MailSummary{.id = "a1",
                                        .subject = "Order",
                                        .from = "Shop <noreply@shop.test>",
                                        .created = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 250), Qt::UTC),
                                        .site = QStringLiteral("shop.test"),
                                        .read = true}));
    EXPECT_EQ(messages[1], (MailSummary{.id = "b2",
                                        .subject = "",
                                        .from = "a@b.test",
                                        .created = QDateTime(QDate(2024, 5, 1), QTime(10, 30), Qt::UTC),
                                        .site = std::nullopt,
                                        .read = false}));

    for (const QByteArray body : {"", "{}", R"({"messages":{}})", R"({"messages":[1]})"}) {
        machine.answers["http://127.0.0.1:8025/api/v1/messages?limit=100"] = body;
        EXPECT_THAT(machine.mailpit.messages(), IsEmpty()) << body.constData();
    }
}

TEST(MailpitAPI, ReadsWhatItCanOfAMessage)
{
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    struct Case {
        const char* name;
        QByteArray json;
        QString from;
        QDateTime created;
        std::optional<QString> site;
    };
    for (const auto& [name, json, from, created, site] : {
             Case{"no sender", R"({"ID":"1"})", "", epoch, std::nullopt},
             Case{"name only", R"({"ID":"1","From":{"Name":"Bo"}})", "Bo <>", epoch, std::nullopt},
             Case{"wrong types", R"({"ID":"1","From":{"Name":3,"Address":"a@b"},"Tags":"site-x","Read":"yes"})", "a@b",
                  epoch, std::nullopt},
             Case{"bare site tag", R"({"ID":"1","Tags":["site-","site-b"]})", "", epoch, QStringLiteral("")},
             Case{"nanoseconds", R"({"ID":"1","Created":"2024-05-01T10:00:00.123456789Z"})", "",
                  QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 123), Qt::UTC), std::nullopt},
             Case{"no time zone", R"({"ID":"1","Created":"2024-05-01T10:00:00"})", "", epoch, std::nullopt},
             Case{"no date", R"({"ID":"1","Created":"yesterday"})", "", epoch, std::nullopt},
         }) {
        SCOPED_TRACE(name);
        const auto message = MailpitManager::summary(QJsonDocument::fromJson(json).object());
        ASSERT_TRUE(message);
        EXPECT_EQ(message->from, from);
        EXPECT_EQ(message->created, created);
        EXPECT_EQ(message->site, site);
        EXPECT_FALSE(message->read);
    }
    EXPECT_FALSE(MailpitManager::summary(QJsonDocument::fromJson(R"({"ID":7})").object()));
}

TEST(MailpitAPI, FindsTheSitesWithMailAndTheRemovedOnes)
{
    Machine machine;
    machine.answers["http://127.0.0.1:8025/api/v1/tags"] = R"(["site-shop.test","important","site-","site-blog.test"])";
    EXPECT_EQ(machine.mailpit.sitesWithMail(), QStringList({"shop.test", "blog.test"}));
    EXPECT_THAT(machine.mailpit.removedSitesWithMail({"shop.test"}), ElementsAre("blog.test"));
    // Mailpit compares tags without case: Blog.test's tag is blog.test's.
    EXPECT_THAT(machine.mailpit.removedSitesWithMail({"Blog.test"}), ElementsAre("shop.test"));

    machine.answers["http://127.0.0.1:8025/api/v1/tags"] = R"(["site-shop.test",1])";
    EXPECT_EQ(machine.mailpit.sitesWithMail(), std::nullopt);
    EXPECT_THAT(machine.mailpit.removedSitesWithMail({"x"}), IsEmpty());
}

// Two sites whose names share their first 95 characters, and so the tag that Mailpit cuts to 100 bytes.
struct LongNames {
    QString prefix = QString(63, u'a') + u'.' + QString(31, u'b');
    QString first = prefix + "x.test";
    QString second = prefix + "y.test";
    QString search = "http://127.0.0.1:8025/api/v1/search?query=tag%3A%22site-" + prefix + "%22";
};

QByteArray listing(const QStringList& ids)
{
    QJsonArray messages;
    for (const QString& id : ids)
        messages.append(QJsonObject{{"ID", id}, {"Subject", "from " + id}, {"Tags", QJsonArray{"site-x"}}});
    return QJsonDocument(QJsonObject{{"messages", messages}}).toJson(QJsonDocument::Compact);
}

TEST(MailpitAPI, TellsSitesThatShareACutTagApartByTheWrappersHeader)
{
    const LongNames names;
    Machine machine;
    // A full page and then a short one, so that every page is read; m3 comes twice because new mail moved it.
    QStringList page;
    for (int index = 0; index < 100; ++index)
        page << (index % 2 == 0 ? QStringLiteral("m%1").arg(index) : QStringLiteral("other%1").arg(index));
    machine.answers[names.search + "&start=0&limit=100"] = listing(page);
    machine.answers[names.search + "&start=100&limit=100"] = listing({"m2", "last"});
    for (int index = 0; index < 100; ++index)
        machine.answers[QStringLiteral("http://127.0.0.1:8025/api/v1/message/%1/headers").arg(page[index])] =
            QJsonDocument(QJsonObject{{"X-Vintora-Site", QJsonArray{index % 2 == 0 ? names.first : names.second}}})
                .toJson();
    machine.answers["http://127.0.0.1:8025/api/v1/message/last/headers"] =
        R"({"X-Tags":["site-x"],"x-vintora-site":[")" + names.first.toUpper().toUtf8() + R"("]})";

    const QList<MailSummary> listed = machine.mailpit.messages(names.first);
    ASSERT_EQ(listed.size(), 51);
    EXPECT_EQ(listed.first().id, "m0");
    EXPECT_EQ(listed.last().id, "last");
    EXPECT_TRUE(std::all_of(listed.begin(), listed.end(),
                            [&](const MailSummary& message) { return message.site == names.first; }));

    machine.deletable = {"http://127.0.0.1:8025/api/v1/messages"};
    machine.requests.clear();
    EXPECT_TRUE(machine.mailpit.deleteMessages(names.first));
    ASSERT_FALSE(machine.requests.isEmpty());
    const QString deletion = machine.requests.last();
    EXPECT_TRUE(deletion.startsWith(R"(DELETE http://127.0.0.1:8025/api/v1/messages {"IDs":["m0","m2",)"));
    EXPECT_TRUE(deletion.endsWith(R"("m98","last"]})"));
    EXPECT_FALSE(deletion.contains("other"));
}

TEST(MailpitAPI, NeverAsksToDeleteAnEmptyListOfMessages)
{
    // An empty list deletes every message in Mailpit.
    const LongNames names;
    Machine machine;
    machine.answers[names.search + "&start=0&limit=100"] = listing({"other"});
    machine.answers["http://127.0.0.1:8025/api/v1/message/other/headers"] =
        QJsonDocument(QJsonObject{{"X-Vintora-Site", QJsonArray{names.second}}}).toJson();
    EXPECT_TRUE(machine.mailpit.deleteMessages(names.first));
    EXPECT_FALSE(machine.requests.join(u'\n').contains("DELETE"));

    machine.answers.remove("http://127.0.0.1:8025/api/v1/message/other/headers");
    EXPECT_FALSE(machine.mailpit.deleteMessages(names.first)) << "a message it cannot tell apart";
    machine.answers.clear();
    EXPECT_FALSE(machine.mailpit.deleteMessages(names.first)) << "no answer is no deletion";
    EXPECT_FALSE(machine.requests.join(u'\n').contains("DELETE"));
}

TEST(MailpitAPI, KeepsTheMailOfASiteWithALongNameThatStillExists)
{
    const LongNames names;
    Machine machine;
    machine.answers["http://127.0.0.1:8025/api/v1/tags"] =
        QByteArray(R"(["site-)") + names.prefix.toUtf8() + R"(","site-old.test"])";
    EXPECT_THAT(machine.mailpit.removedSitesWithMail({names.first, "shop.test"}), ElementsAre("old.test"));
    EXPECT_THAT(machine.mailpit.removedSitesWithMail({"shop.test"}), ElementsAre(names.prefix, "old.test"));
}

TEST(MailpitAPI, DeletesPerSiteAndSaysWhichWorked)
{
    Machine machine;
    machine.deletable = {"http://127.0.0.1:8025/api/v1/search?query=tag%3A%22site-b%22"};
    EXPECT_THAT(machine.mailpit.deleteMessages(QStringList{"a", "b"}), ElementsAre("b"));
    EXPECT_THAT(machine.mailpit.deleteMessages(QStringList{}), IsEmpty());
    EXPECT_EQ(machine.requests.size(), 2);
}

TEST(MailpitAPI, ClearsRemovedSitesOnlyInThisAccountsOwnRunningMailpit)
{
    const QByteArray tags = R"(["site-shop.test","site-old.test"])";
    struct Case {
        const char* name;
        bool loaded;
        QString printed;
        QSet<QString> existing;
        QStringList requests;
        QStringList deleted;
    };
    const QString running = QStringLiteral("state = running\n\tpid = 77\n");
    for (const auto& [name, loaded, printed, existing, requests, deleted] : {
             Case{"own Mailpit",
                  true,
                  running,
                  {"shop.test"},
                  {"GET http://127.0.0.1:8025/api/v1/tags",
                   "DELETE http://127.0.0.1:8025/api/v1/search?query=tag%3A%22site-old.test%22"},
                  {"old.test"}},
             Case{"no site list", true, running, {}, {}, {}},
             Case{"agent not loaded: another account's Mailpit may answer", false, running, {"shop.test"}, {}, {}},
             Case{"agent loaded but not running", true, "state = waiting\n", {"shop.test"}, {}, {}},
             Case{"nothing removed",
                  true,
                  running,
                  {"shop.test", "old.test"},
                  {"GET http://127.0.0.1:8025/api/v1/tags"},
                  {}},
         }) {
        SCOPED_TRACE(name);
        Machine machine;
        machine.loaded = loaded;
        machine.printed = printed;
        machine.answers["http://127.0.0.1:8025/api/v1/tags"] = tags;
        machine.deletable = {"http://127.0.0.1:8025/api/v1/search?query=tag%3A%22site-old.test%22"};
        EXPECT_EQ(machine.mailpit.deleteMailFromRemovedSites(existing), deleted);
        EXPECT_EQ(machine.requests, requests);
    }
}

// The clean-up never takes a site's old name for a removed site while Mailpit has still to take its rename, nor
// deletes anything while the kept renames cannot be read.
TEST(MailpitAPI, TheCleanUpKeepsTheMailOfARenameThatMailpitHasStillToTake)
{
    Machine machine;
    machine.loaded = true;
    machine.home.write(".config/vintora/mailpit/mailpit.db", "");
    machine.answers["http://127.0.0.1:8025/api/v1/tags"] = R"(["site-shop.test","site-old.test"])";
    machine.deletable = {"http://127.0.0.1:8025/api/v1/search?query=tag%3A%22site-old.test%22",
                         "http://127.0.0.1:8025/api/v1/search?query=tag%3A%22site-shop.test%22"};
    EXPECT_FALSE(machine.mailpit.moveMessages("shop.test", "store.test")) << "Mailpit does not list shop.test's mail";
    EXPECT_THAT(machine.mailpit.deleteMailFromRemovedSites({"store.test"}), ElementsAre("old.test"));

    machine.home.write(".config/vintora/mailpit/renames.json", "[{\"from\": 7}]");
    EXPECT_THAT(machine.mailpit.deleteMailFromRemovedSites({"store.test"}), IsEmpty());
}

TEST(ListenerPID, IsTheFirstProcessLineWithDigits)
{
    struct Case {
        const char* name;
        QString output;
        std::optional<qint64> pid;
    };
    for (const auto& [name, output, pid] : {
             Case{"first line", "p812\nf6\n", 812},
             Case{"skips bad lines", "p\r\npabc\n\nf7\u2028p93\n", 93},
             Case{"signed", "p-5\n", std::nullopt},
             Case{"empty", "", std::nullopt},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(parseListenerPID(output), pid);
    }
}

TEST(ListenProbe, AnswersAtOnceForAClosedPortAndTrueForAListener)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const int port = server.serverPort();
    EXPECT_TRUE(isListening(QStringLiteral("127.0.0.1"), port, 1.0));
    server.close();

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(isListening(QStringLiteral("127.0.0.1"), port, 5.0));
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(isListening(QStringLiteral("127.0.0.1"), 70000, 1.0));
}

} // namespace
