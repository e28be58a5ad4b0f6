#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class SetupWizardModel;

// Which follow-ups the wizard's opener offers; the settings open it with neither.
struct SetupFollowUps {
    bool createFirstSite = false;
    bool reviewExistingSites = false;
};

// What the setup wizard shows at one moment, top to bottom; an absent text is a hidden line.
struct SetupWizardLook {
    bool hostsNotice = false;
    std::optional<QString> intelWarning;
    bool picker = false;
    // The password prompts to expect, numbered in the order they come, and the background items notice.
    QStringList prompts;
    std::optional<QString> backgroundNotice;
    bool everythingSetUp = false;
    std::optional<QString> error;
    bool complete = false;
    std::optional<QString> importOffer;

    QString closeTitle;
    bool closeEnabled = true;
    bool checkAgain = false;
    bool checkAgainEnabled = true;
    std::optional<QString> startTitle;
    bool startEnabled = true;
    bool createFirstSite = false;
    bool restartNow = false;

    bool operator==(const SetupWizardLook&) const = default;
};

SetupWizardLook lookOf(const SetupWizardModel& model, SetupFollowUps followUps);

// "Apache already serves 1 simple site that Vintora can take over.", and the plural for every other count.
QString importOfferText(int count);

inline const QString hostsNoticeText = QStringLiteral(
    "Vintora converts your /etc/hosts file to its own format: from the first site you add or take over, its entries "
    "(127.0.0.1 and ::1) live in a block between # VINTORA BEGIN and # VINTORA END. Every other line stays as it is. "
    "A copy (/etc/hosts-bak-<date>) is saved before each change.");
