#include "vintora/Detail/OffloadedCard.h"

#include "Kit/EventLoop.h"
#include "Kit/Printing.h"
#include "VintoraCore/Support/Error.h"
#include "vintora/Forms/SpacedPathCaption.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>

#include <gmock/gmock.h>

#include <atomic>
#include <memory>

namespace {

OffloadRecord record(OffloadMode mode, std::optional<QString> database, std::optional<QString> instance)
{
    return {.domainName = "shop.test",
            .originalPath = "/Users/alice/Sites/shop",
            .offloadPath = "/Volumes/My Drive/Sites Archive/shop",
            .database = std::move(database),
            .mode = mode,
            .dbInstance = std::move(instance)};
}

QAbstractButton* button(const QWidget& card, const QString& text)
{
    for (QAbstractButton* each : card.findChildren<QAbstractButton*>())
        if (each->text() == text && !each->isHidden())
            return each;
    return nullptr;
}

bool shows(const QWidget& card, const QString& text)
{
    // A label of the card before is hidden at once and deleted later.
    for (const QLabel* each : card.findChildren<QLabel*>())
        if (each->text() == text && !each->isHidden())
            return true;
    return false;
}

} // namespace

TEST(OffloadedCard, TellsWhereTheSiteLivesAndHowItsDatabaseIs)
{
    struct Case {
        const char* name;
        OffloadRecord record;
        OffloadedFacts facts;
        QString driveStatus;
        ThemeToken tint;
        std::optional<QString> database;
        bool canReconnect;
    };
    for (const auto& [name, record, facts, driveStatus, tint, database, canReconnect] : {
             Case{"archived",
                  ::record(OffloadMode::archive, "shop", std::nullopt),
                  {.driveMissing = true},
                  "",
                  ThemeToken::accent,
                  "shop · Exported & dropped",
                  false},
             Case{"archive cut short before its folder was emptied",
                  ::record(OffloadMode::archive, "shop", std::nullopt),
                  {.archiveUnfinished = true},
                  "· Project folder never emptied; Restore Site keeps the Mac's copy",
                  ThemeToken::statusWarn,
                  "shop · Exported; the Mac's is kept where it was not dropped",
                  false},
             Case{"running on its drive",
                  ::record(OffloadMode::external, "shop", "0badf00d"),
                  {.databaseRunning = true},
                  "· Served from external drive",
                  ThemeToken::accent,
                  "shop · Server running",
                  true},
             Case{"drive away, no database",
                  ::record(OffloadMode::external, std::nullopt, std::nullopt),
                  {.driveMissing = true},
                  "· Drive not connected",
                  ThemeToken::statusWarn,
                  std::nullopt,
                  false},
             Case{"crashed",
                  ::record(OffloadMode::external, "shop", "0badf00d"),
                  {.crashReport = "InnoDB: corrupt"},
                  "· Served from external drive",
                  ThemeToken::statusWarn,
                  "shop · Server crashed on start (Reconnect Database retries)",
                  true},
             Case{"no server of its own is never stopped",
                  ::record(OffloadMode::external, "shop", std::nullopt),
                  {},
                  "· Served from external drive",
                  ThemeToken::accent,
                  "shop · Server stopped",
                  false},
         }) {
        SCOPED_TRACE(name);
        const OffloadedLook look = offloadedLook(record, facts);
        EXPECT_EQ(look.driveStatus, driveStatus);
        EXPECT_EQ(look.tint, tint);
        EXPECT_EQ(look.database, database);
        EXPECT_EQ(look.canReconnect, canReconnect);
    }
}

TEST(OffloadedCard, OffersARenameOnlyForADriveFolderThatHoldsOffloads)
{
    OffloadRecord grouped = record(OffloadMode::external, std::nullopt, std::nullopt);
    grouped.groupName = "shop";
    const OffloadedLook look = offloadedLook(grouped, {.groupSize = 3, .offloadPaths = {grouped.offloadPath}});
    EXPECT_EQ(look.group, "shop · 3 sites restore together");
    ASSERT_TRUE(look.nudge);
    EXPECT_TRUE(look.nudge->renamable);
    EXPECT_EQ(look.nudge->path, "/Volumes/My Drive/Sites Archive");

    OffloadRecord atRoot = grouped;
    atRoot.offloadPath = "/Volumes/My Drive/shop";
    const auto rootNudge = offloadedLook(atRoot, {.offloadPaths = {atRoot.offloadPath}}).nudge;
    ASSERT_TRUE(rootNudge);
    EXPECT_FALSE(rootNudge->renamable);
    EXPECT_EQ(mediumDate(QDateTime(QDate(2026, 3, 5), QTime(12, 0))), "Mar 5, 2026");
}

TEST(OffloadedCard, AReconnectStaysWithTheSiteItWasPressedFor)
{
    auto gate = std::make_shared<QSemaphore>();
    // No reconnect is left waiting when a check fails.
    const auto letGo = qScopeGuard([gate] { gate->release(2); });
    OffloadedCard card({.facts = [](const OffloadRecord&) { return OffloadedFacts{}; },
                        .reconnect =
                            [gate](const QString& site) {
                                gate->acquire();
                                throw Error("The drive database of " + site + " did not start.");
                            }});
    OffloadRecord shop = record(OffloadMode::external, "shop", "0badf00d");
    OffloadRecord blog = shop;
    blog.domainName = "blog.test";
    card.present(shop);
    button(card, "Reconnect DB")->click();
    ASSERT_NE(button(card, "Reconnecting…"), nullptr);
    EXPECT_FALSE(button(card, "Reconnecting…")->isEnabled());

    card.present(blog);
    ASSERT_NE(button(card, "Reconnect DB"), nullptr);
    EXPECT_TRUE(button(card, "Reconnect DB")->isEnabled());
    gate->release();
    EXPECT_FALSE(
        processEventsUntil([&] { return shows(card, "The drive database of shop.test did not start."); }, 300));

    button(card, "Reconnect DB")->click();
    gate->release();
    EXPECT_TRUE(processEventsUntil([&] { return shows(card, "The drive database of blog.test did not start."); }));
    EXPECT_TRUE(button(card, "Reconnect DB")->isEnabled());
}

// The look at the archive runs off the interface thread; what it finds shows once it is done, and only on the card of
// the site it was asked for. Listing an archive reads all of it: a record presented again is not looked at again.
TEST(OffloadedCard, AnUnfinishedArchiveIsNotCalledArchived)
{
    auto gate = std::make_shared<QSemaphore>();
    auto looks = std::make_shared<std::atomic<int>>(0);
    const auto letGo = qScopeGuard([gate] { gate->release(2); });
    OffloadedCard card({.facts = [](const OffloadRecord&) { return OffloadedFacts{}; },
                        .reconnect = [](const QString&) {},
                        .archiveUnfinished =
                            [gate, looks](const OffloadRecord& archive) {
                                ++*looks;
                                gate->acquire();
                                return archive.domainName == "shop.test";
                            }});
    OffloadRecord shop = record(OffloadMode::archive, "shop", std::nullopt);
    OffloadRecord blog = shop;
    blog.domainName = "blog.test";
    card.present(shop);
    EXPECT_TRUE(shows(card, "Archived"));
    gate->release();
    EXPECT_TRUE(processEventsUntil([&] { return shows(card, "Archive Unfinished"); }));
    card.present(shop);
    gate->release();
    EXPECT_FALSE(processEventsUntil([&] { return *looks > 1; }, 300));
    EXPECT_TRUE(shows(card, "Archive Unfinished"));

    card.present(blog);
    EXPECT_TRUE(shows(card, "Archived"));
    gate->release();
    EXPECT_FALSE(processEventsUntil([&] { return shows(card, "Archive Unfinished"); }, 300));
}

TEST(OffloadedCard, ShowsTheSpacedFolderWithItsSuggestionAndARenameOnlyWhereOneFixesIt)
{
    struct Case {
        const char* name;
        QString offloadPath;
        QString suggestion;
        std::optional<QString> renamed;
    };
    for (const auto& [name, offloadPath, suggestion, renamed] :
         {Case{"drive folder", "/Volumes/T7/Client Work/shop", "Suggested: /Volumes/T7/Client-Work",
               "/Volumes/T7/Client Work"},
          Case{"volume root", "/Volumes/My Drive/shop", "Suggested: /Volumes/My-Drive", std::nullopt}}) {
        SCOPED_TRACE(name);
        OffloadRecord offloaded = record(OffloadMode::external, std::nullopt, std::nullopt);
        offloaded.offloadPath = offloadPath;
        OffloadedCard card(
            {.facts = [&](const OffloadRecord&) { return OffloadedFacts{.offloadPaths = {offloadPath}}; },
             .reconnect = [](const QString&) {}});
        card.present(offloaded);
        card.show();

        QStringList texts;
        for (QLabel* label : card.findChildren<QLabel*>()) {
            if (label->isVisible())
                texts.append(label->text());
        }
        EXPECT_THAT(texts, testing::Contains("Folder path has spaces. Scripts and CLI tools can trip on them."));
        EXPECT_THAT(texts, testing::Contains(suggestion));

        QPushButton* rename = nullptr;
        for (QPushButton* button : card.findChildren<QPushButton*>()) {
            if (button->text() == u"Rename…" && button->isVisible())
                rename = button;
        }
        ASSERT_EQ(rename != nullptr, renamed.has_value());
        if (!rename)
            continue;
        QString asked;
        QObject::connect(&card, &OffloadedCard::renameFolderRequested, [&](const QString& folder) { asked = folder; });
        rename->click();
        EXPECT_EQ(asked, *renamed);
    }
}
