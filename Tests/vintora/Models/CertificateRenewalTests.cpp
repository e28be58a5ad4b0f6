#include "vintora/Models/CertificateRenewal.h"

#include "VintoraCore/Support/Error.h"
#include "vintora/Kit/AwaitTask.h"
#include "vintora/Kit/FakeDialogs.h"

#include <gmock/gmock.h>

TEST(CertificateRenewal, AFailureIsToldAndNeverPassedOverAsSuccess)
{
    FakeDialogs dialogs;
    QStringList generated;
    bool authority = false;
    std::optional<QString> failure;
    const auto renewal = [&] {
        return CertificateRenewal{
            .authorityInstalled = [&] { return authority; },
            .sites = [] { return QList<Domain>{{.name = "shop.test", .aliases = "www.shop.test"}}; },
            .generate =
                [&](const QStringList& names) {
                    if (failure)
                        throw Error(*failure);
                    generated = names;
                }};
    };

    awaitTask(regenerateCertificate(&dialogs, renewal()));
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, "Action Failed");
    EXPECT_EQ(dialogs.asked[0].message, "The local certificate authority is not installed. See Settings → SSL.");
    EXPECT_TRUE(generated.isEmpty());

    authority = true;
    failure = "mkcert is not installed. Run `brew install mkcert`, or turn SSL off for the site.";
    awaitTask(regenerateCertificate(&dialogs, renewal()));
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked[1].message, "The HTTPS certificate could not be updated: " + *failure);

    failure.reset();
    awaitTask(regenerateCertificate(&dialogs, renewal()));
    EXPECT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(generated, (QStringList{"shop.test", "www.shop.test"}));
}
