#include "vintora/Updates/Updater.h"

#include "Kit/FakeRunner.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Support/Error.h"
#include "vintora/Controls/WindowDialogs.h"
#include "vintora/Kit/AwaitTask.h"
#include "vintora/Kit/FakeDialogs.h"
#include "vintora/Kit/Finding.h"
#include "vintora/Theme/AppDefaults.h"
#include "vintora/Updates/BundleReplacement.h"
#include "vintora/Updates/UpdateFeed.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>

#include <gmock/gmock.h>

#include <openssl/evp.h>

using namespace std::chrono_literals;

namespace {

// A fresh Ed25519 key pair, as the release machine keeps one.
struct SigningKey {
    SigningKey()
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
    }
    ~SigningKey() { EVP_PKEY_free(key); }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    QByteArray publicKey() const
    {
        QByteArray raw(32, '\0');
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &size);
        return raw;
    }
    QByteArray sign(const QByteArray& data) const
    {
        QByteArray signature(64, '\0');
        size_t size = 64;
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(context);
        return signature;
    }

    EVP_PKEY* key = nullptr;
};

QByteArray feedJson(const QString& version, const QString& address, const QByteArray& signature)
{
    return QStringLiteral(R"({"version": "%1", "address": "%2", "signature": "%3"})")
        .arg(version, address, QString::fromLatin1(signature.toBase64()))
        .toUtf8();
}

// An installed app and a newer one packed as the feed hands it out.
struct Release {
    Release()
    {
        folder.write("Applications/Vintora.app/Contents/MacOS/vintora", "0.304");
        folder.write("build/Vintora.app/Contents/MacOS/vintora", "0.305");
        ShellRunner::shared().run("/usr/bin/tar -czf " + folder.file("Vintora-0.305.tar.gz") + " -C "
                                  + folder.file("build") + " Vintora.app");
        archive = folder.read("Vintora-0.305.tar.gz");
    }

    UpdaterSetting setting(const QByteArray& feed, BusyTracker& busy)
    {
        return {.feedAddress = "file://" + folder.file("feed.json"),
                .publicKey = key.publicKey(),
                .currentVersion = "0.304",
                .bundle = folder.file("Applications/Vintora.app"),
                .fetch =
                    [this, feed](const QUrl& address) {
                        if (address.fileName() == "feed.json")
                            return feed;
                        return folder.read(address.fileName());
                    },
                .replaceBundle = [](const QString& archive,
                                    const QString& bundle) { replaceBundle(archive, bundle, ShellRunner::shared()); },
                .relaunch = [this](const QString& bundle) { relaunched.append(bundle); },
                .busy = &busy,
                .checkInterval = 24h};
    }

    QString installed() const { return folder.read("Applications/Vintora.app/Contents/MacOS/vintora"); }

    TemporaryFolder folder;
    SigningKey key;
    QByteArray archive;
    QStringList relaunched;
};

} // namespace

TEST(UpdateFeed, ReadsOnlyACompleteDocument)
{
    EXPECT_TRUE(UpdateFeed::parse(feedJson("0.305", "https://example.org/Vintora.tar.gz", QByteArray(64, 'x'))));
    for (const auto& [name, json] : {
             std::pair{"no signature", QByteArray(R"({"version": "1.0", "address": "https://example.org/a"})")},
             std::pair{"relative address", feedJson("1.0", "Vintora.tar.gz", QByteArray(64, 'x'))},
             std::pair{"no version", feedJson("", "https://example.org/a", QByteArray(64, 'x'))},
             std::pair{"signature not base64", QByteArray(R"({"version": "1.0", "address": "https://example.org/a",
                                                            "signature": "%%%"})")},
         }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(UpdateFeed::parse(json));
    }
    EXPECT_TRUE((UpdateFeed{"0.310", {}, {}}.isNewerThan("0.304")));
    EXPECT_FALSE((UpdateFeed{"0.304", {}, {}}.isNewerThan("0.304")));
}

TEST(UpdateFeed, AcceptsOnlyTheSignatureOfTheKeyOverTheSameBytes)
{
    const SigningKey key;
    const SigningKey other;
    const QByteArray data = "archive bytes";
    EXPECT_TRUE(signatureVerifies(data, key.sign(data), key.publicKey()));
    EXPECT_FALSE(signatureVerifies(data + "!", key.sign(data), key.publicKey()));
    EXPECT_FALSE(signatureVerifies(data, other.sign(data), key.publicKey()));
    EXPECT_FALSE(signatureVerifies(data, key.sign(data).left(63), key.publicKey()));
    EXPECT_FALSE(signatureVerifies(data, key.sign(data), {}));
}

TEST(Updater, ASignedUpdateReplacesTheBundleAndRelaunchesOnlyOnceTheRunningJobEnds)
{
    Release release;
    BusyTracker busy;
    FakeDialogs dialogs;
    dialogs.answers = {0};
    Updater updater(
        release.setting(feedJson("0.305", "file:///Vintora-0.305.tar.gz", release.key.sign(release.archive)), busy),
        dialogs);
    ASSERT_TRUE(updater.canCheckForUpdates());
    const auto dump = busy.begin("Dump");
    awaitTask(updater.checkForUpdates());
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, "A new version of Vintora is available!");
    processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(release.installed(), "0.304");
    EXPECT_TRUE(release.relaunched.isEmpty());

    busy.end(dump);
    ASSERT_TRUE(processEventsUntil([&] { return !release.relaunched.isEmpty(); }));
    EXPECT_EQ(release.installed(), "0.305");
    EXPECT_EQ(release.relaunched, QStringList{release.folder.file("Applications/Vintora.app")});
    EXPECT_TRUE(updater.lastCheckDate());
}

TEST(Updater, AJobBegunWhileTheBundleIsSwappedHoldsTheRelaunchBack)
{
    Release release;
    BusyTracker busy;
    FakeDialogs dialogs;
    dialogs.answers = {0};
    auto setting =
        release.setting(feedJson("0.305", "file:///Vintora-0.305.tar.gz", release.key.sign(release.archive)), busy);
    std::optional<BusyTracker::Token> offload;
    setting.replaceBundle = [&](const QString& archive, const QString& bundle) {
        offload = busy.begin("Offload");
        replaceBundle(archive, bundle, ShellRunner::shared());
    };
    Updater updater(setting, dialogs);
    awaitTask(updater.checkForUpdates());
    ASSERT_TRUE(processEventsUntil([&] { return release.installed() == "0.305"; }));
    processEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(release.relaunched.isEmpty());

    busy.end(*offload);
    EXPECT_TRUE(processEventsUntil([&] { return release.relaunched.size() == 1; }));
}

TEST(Updater, AsksAndReportsInFrontOfTheWindowThatIsOpen)
{
    QWidget window;
    window.show();
    window.activateWindow();
    WindowDialogs dialogs(frontWindow);
    const auto dialogOverWindow = [&](const QString& title) -> QDialog* {
        for (QDialog* dialog : window.findChildren<QDialog*>())
            if (dialog->isVisible() && dialog->windowTitle() == title)
                return dialog;
        return nullptr;
    };
    for (const auto& [name, feed, title] : {
             std::tuple{"nothing newer", feedJson("0.304", "file:///Vintora-0.304.tar.gz", QByteArray(64, 'x')),
                        "You’re up to date!"},
             std::tuple{"an unreadable feed", QByteArray("<html>"), "Update Error!"},
         }) {
        SCOPED_TRACE(name);
        Release release;
        BusyTracker busy;
        Updater updater(release.setting(feed, busy), dialogs);
        const auto checking = updater.checkForUpdates();
        ASSERT_TRUE(processEventsUntil([&] { return dialogOverWindow(title); }));
        buttonTitled(*dialogOverWindow(title), "OK")->click();
        ASSERT_TRUE(processEventsUntil([&] { return checking.isReady(); }));
    }

    // The offer, taken while a long job runs: the relaunch waits for the job.
    Release release;
    BusyTracker busy;
    Updater updater(
        release.setting(feedJson("0.305", "file:///Vintora-0.305.tar.gz", release.key.sign(release.archive)), busy),
        dialogs);
    const auto dump = busy.begin("Dump");
    const auto checking = updater.checkForUpdates();
    const QString offer = "A new version of Vintora is available!";
    ASSERT_TRUE(processEventsUntil([&] { return dialogOverWindow(offer); }));
    buttonTitled(*dialogOverWindow(offer), "Install Update")->click();
    ASSERT_TRUE(processEventsUntil([&] { return checking.isReady(); }));
    processEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(release.relaunched.isEmpty());
    busy.end(dump);
    ASSERT_TRUE(processEventsUntil([&] { return !release.relaunched.isEmpty(); }));
    EXPECT_EQ(release.installed(), "0.305");
}

TEST(BundleReplacement, AFailedSwapNeverLosesTheInstalledApp)
{
    struct Case {
        const char* name;
        bool movesBack;
        const char* message;
    };
    for (const auto& [name, movesBack, message] : {
             Case{"moved back", true, "the app is unchanged"},
             Case{"not even moved back", false, "could not be moved back. It is kept in "},
         }) {
        SCOPED_TRACE(name);
        Release release;
        const QString bundle = release.folder.file("Applications/Vintora.app");
        QString aside;
        // Only the move aside goes through, and the move back when it may.
        const Renaming rename = [&](const QString& from, const QString& to) {
            const bool away = from == bundle;
            if (away)
                aside = to;
            return (away || (movesBack && from == aside)) && QDir().rename(from, to);
        };
        try {
            replaceBundle(release.folder.file("Vintora-0.305.tar.gz"), bundle, ShellRunner::shared(), rename);
            ADD_FAILURE() << "the failed swap reported success";
        } catch (const Error& error) {
            EXPECT_THAT(error.message().toStdString(), testing::HasSubstr(message));
        }
        const QString kept = movesBack ? bundle : aside;
        QFile program(kept + "/Contents/MacOS/vintora");
        ASSERT_TRUE(program.open(QIODevice::ReadOnly));
        EXPECT_EQ(program.readAll(), "0.304");
    }
}

TEST(Updater, AnUpdateWithABadSignatureIsRefusedAndChangesNothing)
{
    Release release;
    BusyTracker busy;
    FakeDialogs dialogs;
    dialogs.answers = {0};
    const SigningKey stranger;
    Updater updater(
        release.setting(feedJson("0.305", "file:///Vintora-0.305.tar.gz", stranger.sign(release.archive)), busy),
        dialogs);
    awaitTask(updater.checkForUpdates());
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked[1].title, "Update Error!");
    EXPECT_THAT(dialogs.asked[1].message.toStdString(), testing::HasSubstr("improperly signed"));
    EXPECT_EQ(release.installed(), "0.304");
    processEventsUntil([] { return false; }, 20);
    EXPECT_TRUE(release.relaunched.isEmpty());
}

TEST(Updater, SaysUpToDateAndChecksNothingWithoutAFeed)
{
    Release release;
    BusyTracker busy;
    FakeDialogs dialogs;
    Updater updater(release.setting(feedJson("0.304", "file:///x.tar.gz", QByteArray(64, 'x')), busy), dialogs);
    awaitTask(updater.checkForUpdates());
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, "You’re up to date!");

    auto setting = release.setting({}, busy);
    setting.feedAddress.clear();
    Updater unconfigured(setting, dialogs);
    EXPECT_FALSE(unconfigured.canCheckForUpdates());
    appDefaults().setValue(Updater::feedOverrideKey, "file:///elsewhere/feed.json");
    EXPECT_TRUE(unconfigured.canCheckForUpdates());
    EXPECT_EQ(unconfigured.feedAddress(), "file:///elsewhere/feed.json");
    appDefaults().remove(Updater::feedOverrideKey);
}

TEST(Updater, ChecksByItselfOneIntervalAfterTheFirstLaunchNotAtIt)
{
    for (const QString& key : {Updater::lastCheckKey, Updater::firstLaunchKey, Updater::automaticKey})
        appDefaults().remove(key);
    Release release;
    BusyTracker busy;
    FakeDialogs dialogs;
    auto setting = release.setting(feedJson("0.305", "file:///x.tar.gz", QByteArray(64, 'x')), busy);
    setting.checkInterval = 300ms;
    {
        Updater updater(setting, dialogs);
        processEventsUntil([] { return false; }, 100);
        EXPECT_TRUE(dialogs.asked.isEmpty());
        ASSERT_TRUE(processEventsUntil([&] { return !dialogs.asked.isEmpty(); }));
        EXPECT_EQ(dialogs.asked[0].title, "A new version of Vintora is available!");
        EXPECT_TRUE(updater.lastCheckDate());
    }
    // Later launches count from the first one, not from their own start.
    appDefaults().remove(Updater::lastCheckKey);
    dialogs.asked.clear();
    Updater relaunched(setting, dialogs);
    ASSERT_TRUE(processEventsUntil([&] { return !dialogs.asked.isEmpty(); }, 100));
    appDefaults().remove(Updater::lastCheckKey);
    appDefaults().remove(Updater::firstLaunchKey);
}

TEST(Updater, WritesHowLongAgoItLastChecked)
{
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 0));
    EXPECT_EQ(lastCheckedText(std::nullopt, now), "Never checked");
    EXPECT_EQ(lastCheckedText(now.addSecs(-2 * 3600), now), "Last checked: 2 hours ago");
    EXPECT_EQ(lastCheckedText(now.addSecs(-60), now), "Last checked: 1 minute ago");
    EXPECT_EQ(lastCheckedText(now.addDays(-3), now), "Last checked: 3 days ago");
    EXPECT_EQ(lastCheckedText(now.addDays(-29), now), "Last checked: 4 weeks ago");
    EXPECT_EQ(lastCheckedText(now.addMonths(-2), now), "Last checked: 2 months ago");
    EXPECT_EQ(lastCheckedText(now.addMonths(-14), now), "Last checked: 1 year ago");
}
