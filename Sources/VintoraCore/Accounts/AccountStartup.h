#pragma once

#include "VintoraCore/Accounts/AccountActivation.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The short start-up sequence of several-accounts mode that a front end runs once: finish or perform the
// conversion, make this account's sites live, then bring the per-account database users up to date. What the user
// should read is collected, not thrown: one step's failure never stops the next.
namespace AccountStartup {

// The conversion of the live `AccountConversion`.
std::optional<QString> liveBootstrap();
// The sync of this Mac's database accounts through the live database server.
QStringList liveDatabaseAccounts();

struct Steps {
    // The conversion of this Mac, when it is due; a message for the user, or nothing.
    std::function<std::optional<QString>()> bootstrap = liveBootstrap;
    // The activation, with the trigger of the program that starts.
    std::function<AccountActivation::Outcome()> activate;
    // The sync of this Mac's database accounts: one message for each account left without one.
    std::function<QStringList()> databaseAccounts = liveDatabaseAccounts;
};

// Runs the three steps one after the other and returns the messages to show, in order; empty when all went well.
// Blocks while the steps work.
QStringList run(const Steps& steps);

} // namespace AccountStartup
