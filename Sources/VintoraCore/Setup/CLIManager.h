#pragma once

#include "VintoraCore/Privileged/PrivilegedShell.h"
#include "VintoraCore/Support/Error.h"

#include <QObject>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// The link /usr/local/bin/vnta to the command-line tool inside the app, which makes `vnta` callable from any shell.
// It is made and removed behind the administrator prompt; the setup's one prompt makes it too, with `linkCommand`.
class CLIManager : public QObject {
    Q_OBJECT

public:
    struct Setting {
        QString linkPath = QStringLiteral("/usr/local/bin/vnta");
        // The tool beside the app's executable; nothing when the app has no executable location.
        std::function<std::optional<QString>()> bundledPath;
        AdministratorShell administrator;
    };

    static CLIManager& shared();
    explicit CLIManager(Setting setting);

    // An entry stands at the link path, as last checked: a dangling link and a plain file count.
    bool isInstalled() const;
    // Looks at the entry again, without following it, and announces a change.
    void checkInstallation();

    std::optional<QString> bundledPath() const { return m_setting.bundledPath(); }
    // Installed, but not a link whose stored destination is exactly `bundledPath`.
    bool isOutdated() const;

    // Links the tool behind the password dialog, then looks again. Throws "Bundled CLI tool not found." before any
    // dialog when the app holds no executable tool, and the dialog's failure (a cancel leaves everything as it was).
    void install();
    void uninstall();

    // "mkdir -p '<folder of link>'; ln -sfn '<target>' '<link>'".
    static QString linkCommand(const QString& target, const QString& link);

    // The file name of the tool in the app, "vnta", beside `executable`.
    static QString toolBeside(const QString& executable);

signals:
    void installedChanged(bool installed);

private:
    void runAsAdministrator(const QString& command);

    Setting m_setting;
    mutable std::mutex m_mutex;
    bool m_installed = false;
};
