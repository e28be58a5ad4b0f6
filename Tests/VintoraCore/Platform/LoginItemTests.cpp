#include "VintoraCore/Platform/LoginItem.h"

#include "HomeFolder.h"
#include "Kit/Printing.h"

#include <gmock/gmock.h>

namespace {

const QString helper = QStringLiteral("dev.ardentine.vintora.helper");

} // namespace

TEST(LoginItem, RegisteringEnablesAndUnregisteringTurnsOff)
{
    TemporaryHome home;
    const LoginItem item(helper);
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);

    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
}

TEST(LoginItem, StatesTheSystemSetAreKept)
{
    struct Case {
        const char* record;
        LoginItem::Status status;
        std::optional<QString> failure;
    };
    for (const auto& [record, status, failure] : {
             Case{"requires-approval\n", LoginItem::Status::requiresApproval, std::nullopt},
             Case{"not-found\n", LoginItem::Status::notFound, std::nullopt},
             Case{"fail Operation not permitted\n", LoginItem::Status::unknown, "Operation not permitted"},
             Case{"something else\n", LoginItem::Status::unknown, std::nullopt},
         }) {
        SCOPED_TRACE(record);
        TemporaryHome home;
        home.write(QStringLiteral("Library/LoginItems/") + helper, record);
        const LoginItem item(helper);

        EXPECT_EQ(item.status(), status);
        EXPECT_EQ(item.registerItem(), failure);
        if (status != LoginItem::Status::unknown)
            EXPECT_EQ(item.status(), status);
        if (failure)
            EXPECT_EQ(item.unregisterItem(), failure);
    }
}
