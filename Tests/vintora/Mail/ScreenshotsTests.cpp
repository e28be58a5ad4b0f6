#include "Kit/EventLoop.h"
#include "Kit/TemporaryFolder.h"
#include "vintora/Detail/OffloadSheets.h"
#include "vintora/Detail/OffloadedCard.h"
#include "vintora/Detail/RenameFolderSheet.h"
#include "vintora/Detail/SiteDetailPane.h"
#include "vintora/Detail/SiteHealthSheet.h"
#include "vintora/Detail/SiteInspector.h"
#include "vintora/Forms/SiteSheets.h"
#include "vintora/Kit/SiteSizes.h"
#include "vintora/Logs/LogPane.h"
#include "vintora/Mail/MailCatcherModel.h"
#include "vintora/Mail/MailPane.h"
#include "vintora/Models/SiteSizeStore.h"
#include "vintora/Status/ApacheFailureBanner.h"
#include "vintora/Theme/Look.h"
#include "vintora/Theme/TextScaleStore.h"
#include "vintora/Theme/ThemeStore.h"

#include <QApplication>
#include <QFile>
#include <QToolButton>

#include <gmock/gmock.h>

namespace {

const SiteEnvironment nginxEnvironment{.phpVersion = "8.3", .server = SiteEnvironment::Server::nginx};

SiteDetailPane::Services paneServices()
{
    return {.records = [] { return QMap<QString, OffloadRecord>{}; },
            .environment = [](const QString&) { return std::optional(nginxEnvironment); },
            .vhostConfig =
                [](const Domain& site) {
                    return QStringLiteral("<VirtualHost *:80>\n    ServerName ") + site.name
                           + QStringLiteral("\n    DocumentRoot \"") + site.path
                           + QStringLiteral("\"\n</VirtualHost>\n");
                },
            .vhostsPath = [] { return QStringLiteral("/opt/homebrew/etc/httpd/extra/httpd-vhosts.conf"); },
            .templates = [] { return QList<SiteTemplate>{}; },
            .supportsFPM = [] { return true; }};
}

PHPSectionServices phpServices()
{
    return {.supportsFPM = [] { return true; },
            .catalog = [] { return QList<PHPVersion>{{"8.2", "php@8.2"}, {"8.3", "php@8.3"}}; },
            .isInstalled = [](const QString&) { return false; },
            .apacheLacksPHP = [] { return false; },
            .server = {.nginxProblems =
                           [] {
                               return QStringList{QStringLiteral(
                                   "nginx is not installed. Run `vnta nginx install` or choose Set up nginx in the "
                                   "site's PHP options.")};
                           },
                       .openNginxSetup = [](QWidget*, std::function<void()>) {}}};
}

MailCatcherModel::Services mailServices()
{
    return {.isBinaryInstalled = [] { return false; },
            .isRunning = [] { return false; },
            .unreadCount = [] { return std::optional<int>(); },
            .deleteMailFromRemovedSites = [](const QSet<QString>&) { return QStringList{}; },
            .resyncPools = [] {},
            .catcherEnabled = [] { return false; },
            .storeEnabled = [](bool) {},
            .appIsActive = [] { return false; },
            .recipes = {}};
}

void expandAdvanced(QWidget& sheet)
{
    for (QToolButton* button : sheet.findChildren<QToolButton*>())
        if (button->text().contains(u"Advanced") && !button->isChecked())
            button->click();
}

} // namespace

// With VINTORA_SCREENSHOTS naming a folder, the detail pane with its banners, the site sheets, the offload preview,
// the log pane and the mail pane are drawn there in a light and a dark theme at the largest text size, for a person
// to look at.
TEST(Screenshots, DrawTheSitePanesAndSheetsLightAndDarkAtTheLargestText)
{
    const QString folder = qEnvironmentVariable("VINTORA_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "draws only into a folder: VINTORA_SCREENSHOTS=/tmp/shots ./test -R Screenshots";
    Look::shared().styleApplication();
    TemporaryFolder logs;
    QFile access(logs.file("access.log"));
    ASSERT_TRUE(access.open(QIODevice::WriteOnly));
    access.write("127.0.0.1 - - [28/Dec/2026:10:00:00 +0000] \"GET /index.php HTTP/1.1\" 200 512\n"
                 "127.0.0.1 - - [28/Dec/2026:10:00:01 +0000] \"GET /missing HTTP/1.1\" 404 196\n");
    access.close();
    const Domain site{.name = "shop.test",
                      .path = "/Users/ann/Sites/a folder that is gone/with a long name/public",
                      .sslEnabled = true,
                      .aliases = "www.shop.test"};
    SiteSizeStore sizes(unmeasuredSizes(logs.path(), logs.file("sizes.json")));
    MailCatcherModel mail(mailServices());

    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        ThemeStore::shared().setSelectedID(theme);
        TextScaleStore::shared().setScale(1.5);
        const auto save = [&](QWidget& widget, const QString& name) {
            widget.show();
            processEventsUntil([] { return false; }, 300);
            widget.grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name, theme));
        };

        SiteDetailPane pane(sizes, paneServices());
        pane.resize(900, 1000);
        pane.present(site, {site});
        pane.showConfigError({.message = QStringLiteral("AH00526: Syntax error on line 12 of "
                                                        "/opt/homebrew/etc/httpd/extra/httpd-vhosts.conf:"),
                              .fullOutput = QStringLiteral("AH00526: Syntax error\nInvalid command 'Foo'")});
        pane.setLogPane(
            new LogPane(site, {.apacheLogDir = logs.path(), .fpmRoot = logs.path(), .environment = [](const QString&) {
                                   return std::optional<SiteEnvironment>();
                               }}));
        pane.findChild<LogPane*>()->setExpanded(true);
        save(pane, QStringLiteral("detail"));

        QWidget window;
        window.resize(900, 800);
        EditSiteSheet edit(&window, {.original = site, .existing = {site}}, nginxEnvironment, phpServices());
        expandAdvanced(edit);
        save(edit, QStringLiteral("edit-site"));

        OffloadPreviewSheet preview(&window, site, OffloadMode::external, {site});
        save(preview, QStringLiteral("offload-preview"));

        OffloadProgressSheet progress(&window);
        progress.present(true, QStringLiteral("Copying files to the drive…"));
        save(progress, QStringLiteral("offload-progress"));

        const QString drive = QStringLiteral("/Volumes/My Drive/old sites");
        RenameFolderSheet rename(&window, {.folder = drive},
                                 {.preflight =
                                      [drive](const QString&, const QString& name) {
                                          return FolderRenamePlan{.from = drive,
                                                                  .to = QStringLiteral("/Volumes/My Drive/") + name,
                                                                  .sites = {QStringLiteral("shop.test")},
                                                                  .holders = {QStringLiteral("zsh (4211)")},
                                                                  .closableHolders = {QStringLiteral("zsh (4211)")}};
                                      },
                                  .rename = [](const FolderRenamePlan&, bool, const DriveFolderRename::Progress&) {},
                                  .resume = [](FolderRenameJournal::Direction, const DriveFolderRename::Progress&) {}});
        save(rename, QStringLiteral("rename-folder"));

        SiteHealthSheet health(&window,
                               {{.name = QStringLiteral("shop.test"), .path = site.path},
                                {.name = QStringLiteral("blog.test"), .path = QStringLiteral("/Users/ann/blog")}});
        save(health, QStringLiteral("missing-folders"));

        SiteInspector inspector;
        inspector.resize(320, 400);
        inspector.present({.original = site, .existing = {site}});
        save(inspector, QStringLiteral("inspector"));

        OffloadedCard card({.facts =
                                [](const OffloadRecord&) {
                                    return OffloadedFacts{.databaseRunning = true,
                                                          .offloadPaths = {QStringLiteral("/Volumes/My Drive/old "
                                                                                          "sites/shop.test")}};
                                },
                            .reconnect = [](const QString&) {}});
        card.resize(700, 180);
        card.present({.domainName = QStringLiteral("shop.test"),
                      .originalPath = site.path,
                      .offloadPath = QStringLiteral("/Volumes/My Drive/old sites/shop.test"),
                      .mode = OffloadMode::external});
        save(card, QStringLiteral("offloaded-card"));

        ApacheFailureBanner failure;
        failure.resize(900, 200);
        failure.present({.rawOutput = QStringLiteral("AH00526: Syntax error on line 80"),
                         .summary = QStringLiteral("AH00526: Syntax error on line 80 of httpd.conf"),
                         .hints = {QStringLiteral("A directive isn't recognised.")},
                         .affectedDomain = QStringLiteral("shop.test")},
                        true);
        save(failure, QStringLiteral("failure-banner"));

        MailPane mailPane(mail);
        mailPane.resize(700, 500);
        save(mailPane, QStringLiteral("mail"));
    }
    ThemeStore::shared().setSelectedID("system");
    TextScaleStore::shared().setScale(1.0);
}
