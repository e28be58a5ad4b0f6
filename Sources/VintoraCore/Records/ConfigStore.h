#pragma once

#include "VintoraCore/Records/AppConfiguration.h"
#include "VintoraCore/Support/Clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// The one live copy of the app configuration in this process, over ~/.config/vintora/config.json, which the
// three programs share. It hands out copies, and announces each change and each save.
//
// Another program may have written the file since we read it, so a change is merged into the file as it is now:
// only the fields that the change touches are replaced, and the file is replaced atomically. A file that does not
// decode is kept aside as "config.json-bak-<stamp>" before anything replaces it.
class ConfigStore : public QObject {
    Q_OBJECT

public:
    struct Setting {
        QString file;
        // The Homebrew that is present, and the kernel's machine name: they choose the defaults.
        std::optional<QString> brewPrefix;
        QString machine;
        std::function<bool(const QString& path)> fileExists;
        Clock* clock = &Clock::system();
    };

    static ConfigStore& shared();

    // Starts from the defaults of this Mac, then loads the file.
    explicit ConfigStore(Setting setting);

    AppConfiguration config() const;
    // Stores the fields of `config` that differ from the copy held now, and saves. Throws `Error` with "Failed to
    // save config: " and the reason when the file cannot be written; the change is then held in memory only.
    void setConfig(const AppConfiguration& config);
    // The same, for a change made to a copy of the current configuration.
    void update(const std::function<void(AppConfiguration&)>& change);

    // Reads the file again, migrated and fitted to the Homebrew that is present, and writes it back. A file that
    // cannot be read or decoded leaves the configuration as it is, and says so on standard output.
    void load();

    // Safe from any thread.
    bool mailCatcherEnabledSnapshot() const;
    // ~/.config/vintora/ssl, beside the file; not created here.
    QString sslDirectory() const;

signals:
    void changed(const AppConfiguration& config);
    // The file was written with a change of the configuration; the automatic backup follows this.
    void saved();

private:
    // The configuration in the file; nothing when there is none, and an `Error` when it does not decode.
    std::optional<AppConfiguration> readFile() const;
    // Keeps a file that does not decode before it is replaced; throws `Error` when it cannot.
    void keepUndecodableFile() const;
    void write(const AppConfiguration& config) const;

    const Setting m_setting;
    mutable std::mutex m_mutex;
    AppConfiguration m_config;
};
