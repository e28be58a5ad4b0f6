#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

// Where this Mac's web stack lives, and a few of the user's choices; stored as ~/.config/vintora/config.json.
struct AppConfiguration {
    QString vhostsPath;
    QString sslCertPath;
    QString sslKeyPath;
    QString apacheRestartCommand;
    QString mysqlDataPath;
    std::optional<bool> offloadedSiteLinks;
    std::optional<bool> setupWizardDoneFlag;
    std::optional<bool> accountSetupDoneFlag;
    std::optional<QString> defaultPHPVersion;
    std::optional<bool> mailCatcherEnabledFlag;

    bool operator==(const AppConfiguration&) const = default;

    // The flags as the programs read them: an absent flag has its default, and setting one always stores it.
    bool setupWizardDone() const { return setupWizardDoneFlag.value_or(false); }
    void setSetupWizardDone(bool done) { setupWizardDoneFlag = done; }
    bool accountSetupDone() const { return accountSetupDoneFlag.value_or(false); }
    void setAccountSetupDone(bool done) { accountSetupDoneFlag = done; }
    bool mailCatcherEnabled() const { return mailCatcherEnabledFlag.value_or(true); }
    void setMailCatcherEnabled(bool enabled) { mailCatcherEnabledFlag = enabled; }
    bool linkOffloadedSites() const { return offloadedSiteLinks.value_or(true); }
    void setLinkOffloadedSites(bool link) { offloadedSiteLinks = link; }

    bool usesSystemApache() const;

    // The Apache command line for `verb` ("stop", "start"...), made from the restart command by replacing its last
    // "restart"; nothing when it has none.
    std::optional<QString> apacheCommand(const QString& verb) const;

    static AppConfiguration defaultAppleSilicon();
    static AppConfiguration defaultIntel();
    static AppConfiguration defaultNative();
    static AppConfiguration defaultMAMP();
    static AppConfiguration defaultXAMPP();

    // The starting configuration for a Mac whose Homebrew is at `brewPrefix`, or, without one, whose kernel
    // reports `machine`.
    static AppConfiguration homebrewDefault(const std::optional<QString>& brewPrefix, const QString& machine);
    // This configuration moved to the Homebrew at `prefix`, when it points into the other Homebrew location and that
    // one is gone.
    AppConfiguration adaptedToHomebrew(const std::optional<QString>& prefix,
                                       const std::function<bool(const QString&)>& fileExists) const;

    // The JSON form: the five paths always, each flag only when present. Decoding needs the five paths as text and
    // each present flag of its type (null counts as absent); it throws `Error` saying what is wrong.
    QJsonObject toJson() const;
    static AppConfiguration fromJson(const QJsonObject& object);
};
