#include "VintoraCore/Accounts/AccountStartup.h"

#include "Kit/Printing.h"

#include <gtest/gtest.h>

using Outcome = AccountActivation::Outcome;

TEST(AccountStartup, CollectsEveryStepsMessagesInOrder)
{
    QStringList ran;
    const QStringList messages = AccountStartup::run(
        {.bootstrap =
             [&] {
                 ran << "bootstrap";
                 return std::optional<QString>("Setting up sites for several accounts failed: x");
             },
         .activate =
             [&] {
                 ran << "activate";
                 return Outcome::failed("Apache refused");
             },
         .databaseAccounts =
             [&] {
                 ran << "databases";
                 return QStringList{"No database account for bob: a", "No database account for carol: b"};
             }});
    EXPECT_EQ(ran, QStringList({"bootstrap", "activate", "databases"}));
    EXPECT_EQ(messages, QStringList({"Setting up sites for several accounts failed: x",
                                     "Your sites could not go live: Apache refused", "No database account for bob: a",
                                     "No database account for carol: b"}));
}

TEST(AccountStartup, OnlyAFailedActivationHasSomethingToSay)
{
    for (const Outcome& outcome : {Outcome::activated(), Outcome::alreadyActive(), Outcome::skipped()})
        EXPECT_TRUE(AccountStartup::run({.bootstrap = [] { return std::optional<QString>(); },
                                         .activate = [&] { return outcome; },
                                         .databaseAccounts = [] { return QStringList(); }})
                        .isEmpty());
}
