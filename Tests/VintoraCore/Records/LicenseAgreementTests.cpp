#include "VintoraCore/Records/LicenseAgreement.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"

#include <QTimeZone>

#include <gtest/gtest.h>

TEST(LicenseAgreement, TakesTheFirstUnindentedVersionLine)
{
    for (const auto& [name, text, version] : {
             std::tuple{"trailing blanks", "Terms\n\nVersion 2.1  \n", std::optional<QString>("2.1")},
             std::tuple{"two version lines", "Version 3\r\nVersion 4\n", std::optional<QString>("3")},
             std::tuple{"empty version", "Version \n", std::optional<QString>("")},
             std::tuple{"indented only", "Terms\n  Version 5\n", std::optional<QString>()},
         }) {
        SCOPED_TRACE(name);
        const auto agreement = LicenseAgreement::fromText(QString::fromUtf8(text));
        EXPECT_EQ(agreement ? std::optional(agreement->version) : std::nullopt, version);
    }
}

TEST(LicenseAcceptanceStore, AsksAgainForNewTermsAndUnreadableRecords)
{
    TemporaryFolder home;
    const LicenseAcceptanceStore store(home.file(".config/vintora/license-agreement.json"));
    const auto terms = LicenseAgreement::fromText(QStringLiteral("Version 2.1\n"));
    EXPECT_TRUE(store.needsAcceptance(terms));
    EXPECT_FALSE(store.needsAcceptance(std::nullopt));

    const QDateTime at(QDate(2026, 1, 31), QTime(9, 15, 0, 700), QTimeZone::utc());
    store.accept(*terms, at, QStringLiteral("0.304"));
    EXPECT_FALSE(store.needsAcceptance(terms));
    EXPECT_TRUE(store.needsAcceptance(LicenseAgreement::fromText(QStringLiteral("Version 2.2\n"))));
    const auto accepted = store.acceptance();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->acceptedAt, at.addMSecs(-700));
    EXPECT_EQ(accepted->appVersion, "0.304");
    EXPECT_EQ(home.read(".config/vintora/license-agreement.json"),
              "{\n    \"acceptedAt\": \"2026-01-31T09:15:00Z\",\n    \"appVersion\": \"0.304\",\n    \"version\": "
              "\"2.1\"\n}\n");

    home.write(".config/vintora/license-agreement.json", R"({"version":"2.1","acceptedAt":5,"appVersion":"1"})");
    EXPECT_EQ(store.acceptance(), std::nullopt);
    EXPECT_TRUE(store.needsAcceptance(terms));
}
