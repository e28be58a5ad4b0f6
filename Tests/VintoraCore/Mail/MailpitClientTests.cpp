#include "Kit/FakeRunner.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Mail/MailpitManager.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>

#include <gmock/gmock.h>

#include <thread>
#include <tuple>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Two ports that were free at once, so that they cannot be the same one.
std::pair<int, int> twoFreePorts()
{
    QTcpServer first;
    QTcpServer second;
    first.listen(QHostAddress::LocalHost);
    second.listen(QHostAddress::LocalHost);
    return {first.serverPort(), second.serverPort()};
}

// The sandbox's Mailpit on two free ports, and a manager whose requests go there instead of to 8025.
class RunningMailpit : public testing::Test {
protected:
    void SetUp() override
    {
        if (QString(MAILPIT_PROGRAM).isEmpty())
            GTEST_SKIP() << "no Mailpit to test against on this system";
        std::tie(m_webPort, m_smtpPort) = twoFreePorts();
        start();
    }

    void TearDown() override { stop(); }

    // Tests run in parallel, so another one can take a probed port before Mailpit binds it: then it tries again
    // on two other ports.
    void start()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_process.start(MAILPIT_PROGRAM, QStringList{"--listen", QStringLiteral("127.0.0.1:%1").arg(m_webPort),
                                                         "--smtp", QStringLiteral("127.0.0.1:%1").arg(m_smtpPort),
                                                         "--database", m_data.file("mailpit.db")}
                                                 + m_options);
            if (m_process.waitForReadyRead(30000))
                return;
            m_process.waitForFinished();
            const QByteArray error = m_process.readAllStandardError();
            ASSERT_TRUE(error.contains("already in use")) << "Mailpit did not start: " << error.toStdString();
            std::tie(m_webPort, m_smtpPort) = twoFreePorts();
        }
        FAIL() << "Mailpit found no free ports";
    }

    void stop()
    {
        m_process.terminate();
        m_process.waitForFinished();
    }

    // What PHP hands the wrapper, after the wrapper's two lines; `moreTags` as a user adds them to the site's.
    int send(const QString& site, const QByteArray& subject, const QString& smtp = {},
             const QByteArray& moreTags = {}) const
    {
        QProcess sendmail;
        sendmail.start(
            MAILPIT_PROGRAM,
            {"sendmail", "-S", smtp.isEmpty() ? QStringLiteral("127.0.0.1:%1").arg(m_smtpPort) : smtp, "-t", "-i"});
        sendmail.write("X-Tags: site-" + site.toUtf8() + moreTags + "\nX-Vintora-Site: " + site.toUtf8()
                       + "\nTo: Bob <bob@example.com>\r\nFrom: Shop <noreply@shop.test>\r\nSubject: " + subject
                       + "\r\n\r\nHello\r\n.\r\n");
        sendmail.closeWriteChannel();
        sendmail.waitForFinished();
        return sendmail.exitCode();
    }

    QUrl here(QUrl url) const
    {
        url.setPort(m_webPort);
        return url;
    }

    // Started as a Mailpit that looks its latest release up unless told otherwise, to prove that nothing waits for
    // that.
    QStringList m_options;
    TemporaryFolder m_data;
    FakeRunner m_runner;
    int m_webPort = 0;
    int m_smtpPort = 0;
    QProcess m_process;
    MailpitManager m_mailpit{{
        .root = m_data.path(),
        .agentsDir = m_data.file("LaunchAgents"),
        .agentDomain = "gui/501",
        .runner = &m_runner,
        .prefix = [] { return std::optional<QString>(); },
        .httpGet = [this](const QUrl& url) { return MailpitManager::defaultHTTPGet(here(url)); },
        .httpDelete = [this](const QUrl& url,
                             const QByteArray& body) { return MailpitManager::defaultHTTPDelete(here(url), body); },
        .httpPut = [this](const QUrl& url,
                          const QByteArray& body) { return MailpitManager::defaultHTTPPut(here(url), body); },
        .portInUse = [](int) { return false; },
        .fileIsExecutable = [](const QString&) { return false; },
    }};
};

QStringList subjects(const QList<MailSummary>& messages)
{
    QStringList list;
    for (const MailSummary& message : messages)
        list << message.subject;
    return list;
}

TEST_F(RunningMailpit, FindsAndDeletesMailByItsWholeSiteTag)
{
    ASSERT_EQ(send("a.test", "first"), 0);
    ASSERT_EQ(send("a.test2", "second"), 0);
    ASSERT_EQ(send("a.test", "third"), 0);

    EXPECT_TRUE(m_mailpit.isRunning());
    EXPECT_EQ(m_mailpit.unreadCount(), 3);
    EXPECT_THAT(subjects(m_mailpit.messages(QStringLiteral("a.test"))), ElementsAre("third", "first"));
    const QList<MailSummary> all = m_mailpit.messages();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].from, "Shop <noreply@shop.test>");
    EXPECT_EQ(all[0].site, QStringLiteral("a.test"));
    EXPECT_LT(all[0].created.secsTo(QDateTime::currentDateTimeUtc()), 60);
    EXPECT_EQ(m_mailpit.sitesWithMail(), QStringList({"a.test", "a.test2"}));

    EXPECT_TRUE(m_mailpit.deleteMessages(QStringLiteral("a.test")));
    EXPECT_THAT(subjects(m_mailpit.messages()), ElementsAre("second"));
    EXPECT_EQ(m_mailpit.sitesWithMail(), QStringList({"a.test2"}));
}

TEST_F(RunningMailpit, FindsAndDeletesOnlyItsOwnMailUnderATagCutShort)
{
    // 96 characters and more: Mailpit cuts "site-<name>" to 100 bytes, so these two share a tag.
    const QString prefix = QString(63, u'a') + u'.' + QString(31, u'b');
    const QString first = prefix + "x.test";
    const QString second = prefix + "y.test";
    ASSERT_EQ(send(first, "one"), 0);
    ASSERT_EQ(send(second, "two"), 0);
    ASSERT_EQ(send("shop.test", "three"), 0);
    ASSERT_EQ(send(first, "four"), 0);

    EXPECT_EQ(m_mailpit.sitesWithMail(), QStringList({prefix, "shop.test"}));
    EXPECT_THAT(subjects(m_mailpit.messages(first)), ElementsAre("four", "one"));
    EXPECT_THAT(subjects(m_mailpit.messages(second)), ElementsAre("two"));
    EXPECT_THAT(m_mailpit.removedSitesWithMail({first, "shop.test"}), IsEmpty());

    EXPECT_TRUE(m_mailpit.deleteMessages(first));
    EXPECT_THAT(subjects(m_mailpit.messages()), ElementsAre("three", "two"));
    EXPECT_TRUE(m_mailpit.deleteMessages(first)) << "nothing left to delete is no failure";
    EXPECT_THAT(subjects(m_mailpit.messages()), ElementsAre("three", "two"));
}

TEST_F(RunningMailpit, ComparesTagsWithoutCase)
{
    ASSERT_EQ(send("Shop.test", "first"), 0);
    ASSERT_EQ(send("shop.test", "second"), 0);
    EXPECT_EQ(m_mailpit.sitesWithMail(), QStringList({"Shop.test"})) << "the first spelling stays";
    EXPECT_THAT(subjects(m_mailpit.messages(QStringLiteral("shop.test"))), ElementsAre("second", "first"));
    EXPECT_TRUE(m_mailpit.deleteMessages(QStringLiteral("SHOP.test")));
    EXPECT_THAT(m_mailpit.messages(), IsEmpty());
}

TEST_F(RunningMailpit, AnswersItsInfoOnlyAfterTheReleaseLookUpUnlessThatIsOff)
{
    const QUrl info = here(QUrl(QStringLiteral("http://127.0.0.1/api/v1/info")));
    EXPECT_TRUE(m_mailpit.isRunning());
    EXPECT_EQ(MailpitManager::defaultHTTPGet(info), std::nullopt) << "the look-up takes longer than a request may";
    EXPECT_TRUE(m_mailpit.isRunning()) << "the look-up holds up nothing else";

    stop();
    m_options = {"--disable-version-check"};
    start();
    const auto body = MailpitManager::defaultHTTPGet(info);
    ASSERT_TRUE(body);
    EXPECT_EQ(QJsonDocument::fromJson(*body).object().value("LatestVersion"), "disabled");
}

TEST_F(RunningMailpit, KeepsTheMailAcrossARestart)
{
    ASSERT_EQ(send("a.test", "kept"), 0);
    stop();
    EXPECT_FALSE(m_mailpit.isRunning());
    EXPECT_EQ(m_mailpit.unreadCount(), std::nullopt);
    EXPECT_THAT(m_mailpit.messages(), IsEmpty());

    start();
    EXPECT_THAT(subjects(m_mailpit.messages(QStringLiteral("a.test"))), ElementsAre("kept"));
}

TEST_F(RunningMailpit, ARenameGivesTheNewNameTheMailOfTheOldWithItsOtherTags)
{
    const QString prefix = QString(63, u'a') + u'.' + QString(31, u'b');
    ASSERT_EQ(send("shop.test", "first"), 0);
    ASSERT_EQ(send("shop.test", "second", {}, ", urgent"), 0);
    ASSERT_EQ(send("blog.test", "third"), 0);
    ASSERT_EQ(send(prefix + "x.test", "fourth"), 0);
    ASSERT_EQ(send(prefix + "y.test", "fifth"), 0);

    EXPECT_TRUE(m_mailpit.moveMessages("shop.test", "store.test"));
    EXPECT_THAT(m_mailpit.messages("shop.test"), IsEmpty());
    EXPECT_THAT(subjects(m_mailpit.messages("blog.test")), ElementsAre("third"));
    const auto tags = MailpitManager::defaultHTTPGet(here(QUrl("http://127.0.0.1/api/v1/tags")));
    ASSERT_TRUE(tags);
    EXPECT_EQ(QJsonDocument::fromJson(*tags).toVariant().toStringList(),
              QStringList({"site-" + prefix, "site-blog.test", "site-store.test", "urgent"}));
    EXPECT_THAT(m_mailpit.removedSitesWithMail({"store.test", "blog.test", prefix + "x.test", prefix + "y.test"}),
                IsEmpty())
        << "the clean-up takes no site for removed";
    stop();
    start();
    EXPECT_THAT(subjects(m_mailpit.messages("store.test")), ElementsAre("second", "first"))
        << "the new tags are kept across a restart";

    // Of two long names that share a tag cut short, only the one renamed gives its mail away.
    EXPECT_TRUE(m_mailpit.moveMessages(prefix + "x.test", "short.test"));
    EXPECT_THAT(subjects(m_mailpit.messages("short.test")), ElementsAre("fourth"));
    EXPECT_THAT(subjects(m_mailpit.messages(prefix + "y.test")), ElementsAre("fifth"));
    EXPECT_TRUE(m_mailpit.moveMessages("gone.test", "new.test")) << "a site without mail has nothing to move";
}

// A rename made while Mailpit is away is kept, and made once it answers again, in the order of the renames.
TEST_F(RunningMailpit, ARenameThatMailpitMissedIsMadeOnceItAnswersAgain)
{
    ASSERT_EQ(send("shop.test", "first"), 0);
    stop();
    EXPECT_FALSE(m_mailpit.moveMessages("shop.test", "store.test"));
    EXPECT_FALSE(m_mailpit.moveMessages("store.test", "market.test")) << "renamed twice while Mailpit was away";
    EXPECT_FALSE(m_mailpit.makeKeptMoves());

    start();
    EXPECT_TRUE(m_mailpit.makeKeptMoves());
    EXPECT_THAT(subjects(m_mailpit.messages("market.test")), ElementsAre("first"));
    EXPECT_THAT(m_mailpit.messages("shop.test"), IsEmpty());
    EXPECT_THAT(m_mailpit.removedSitesWithMail({"market.test"}), IsEmpty());
    EXPECT_TRUE(m_mailpit.makeKeptMoves()) << "nothing is left to make";
}

TEST_F(RunningMailpit, AnswersWorkerThreadsAndFailsSendmailWithNothingListening)
{
    ASSERT_EQ(send("a.test", "one"), 0);
    std::optional<int> counted;
    std::thread worker([&] { counted = m_mailpit.unreadCount(); });
    worker.join();
    EXPECT_EQ(counted, 1);

    EXPECT_NE(send("a.test", "lost", QStringLiteral("127.0.0.1:%1").arg(freePort())), 0);
}

TEST(MailpitHTTP, GivesUpOnASilentServerAfterTwoSeconds)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QUrl url(QStringLiteral("http://127.0.0.1/api/v1/info"));
    url.setPort(silent.serverPort());

    QElapsedTimer timer;
    timer.start();
    std::optional<QByteArray> body{""};
    // The connection waits in the server's backlog, unanswered, while the request runs on a thread of its own.
    std::thread worker([&] { body = MailpitManager::defaultHTTPGet(url); });
    worker.join();
    EXPECT_EQ(body, std::nullopt);
    EXPECT_GE(timer.elapsed(), 1500);
    EXPECT_LT(timer.elapsed(), 3000);
}

} // namespace
