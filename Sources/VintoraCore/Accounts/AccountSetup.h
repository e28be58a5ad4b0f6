#pragma once

#include "VintoraCore/Privileged/PrivilegedAccess.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

// What this account still lacks before Vintora works for it, as a short checklist for the per-account setup sheet,
// and whether the first-run setup wizard should be offered. Every account needs administrator access of its own
// and the menu-bar helper at login; when another account owns Homebrew, installing tools needs that account.
struct AccountSetup {
    // Approve administrator access for this account. `helperInstalled`: the root helper is on this Mac already and
    // only this account's approval is missing.
    struct Approve {
        bool helperInstalled = false;
        bool operator==(const Approve&) const = default;
    };
    // Homebrew belongs to `owner`, whose help is needed to install or update tools.
    struct AskAdminToInstall {
        QString owner;
        bool operator==(const AskAdminToInstall&) const = default;
    };
    // Start the menu-bar helper at login.
    struct DriveHelper {
        bool operator==(const DriveHelper&) const = default;
    };
    using Item = std::variant<Approve, AskAdminToInstall, DriveHelper>;

    // What the checklist is made from.
    struct Facts {
        PrivilegedAccess::Status privilege = PrivilegedAccess::Status::notInstalled;
        // The menu-bar helper is inside the app bundle, and its login item is enabled.
        bool helperBundled = false;
        bool helperEnabled = false;
        std::optional<QString> homebrewOwner;
        QString currentUser;
        bool hasSites = false;
    };

    // In the order they are shown.
    QList<Item> items;
    bool runWizard = false;

    // One sheet at a time: every checklist is the same one to the sheet that shows it.
    static constexpr int id = 0;

    bool operator==(const AccountSetup&) const = default;

    // Shown where the approval covers every account.
    static inline const QString everyAccountRemovalHint =
        QStringLiteral("Approved for every account on this Mac. Only Remove for Everyone turns it off.");

    static AccountSetup decide(const Facts& facts);
    // The checklist of the running account. Asks the root helper for its state, so it blocks for a moment; keep it
    // off the main thread.
    static AccountSetup current(bool helperBundled, bool helperEnabled, bool hasSites);
};
