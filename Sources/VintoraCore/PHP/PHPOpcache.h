#pragma once

#include "VintoraCore/Support/CommandRunning.h"
#include "VintoraCore/Support/Error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Room in the opcache of every Homebrew PHP, which all the sites on that PHP share. One small ini file in each PHP's
// scan folder sets a size chosen from the machine's memory; a PHP whose opcache another ini file already sizes is
// left alone. PHP is asked afterwards whether it took the size, and any failure puts every file back.
class PHPOpcache {
public:
    inline static const QString fileName = QStringLiteral("zz-vintora-opcache.ini");

    struct State {
        enum class Kind {
            // Another ini file, `file`, sets one of our keys, and ours is not there.
            custom,
            // Our file is there as we would write it now.
            applied,
            // Our file is there and differs from that.
            outdated,
            // Nothing sets the keys: PHP's own size.
            notSet,
            // Nothing sets the keys, and opcache is not loaded.
            opcacheOff,
        };
        Kind kind = Kind::notSet;
        QString file;

        bool operator==(const State&) const = default;
        QString summary() const;
    };

    struct Version {
        // "8.4", as PHP itself says.
        QString version;
        // The PHP program that was asked.
        QString php;
        QString scanDir;
        // The size in effect; nothing when opcache is not loaded.
        std::optional<int> memoryMB;
        State state;

        bool operator==(const Version&) const = default;
    };

    class OpcacheError : public Error {
    public:
        static OpcacheError notWritable(const QString& folder);
        static OpcacheError rejected(const QString& version);
        static OpcacheError noPHP();

    private:
        explicit OpcacheError(QString message)
            : Error(std::move(message))
        {
        }
    };

    struct Setting {
        CommandRunning* runner = nullptr;
        std::optional<QString> prefix;
        quint64 physicalMemory = 0;
        QString agentsDir;
        // "gui/<uid>": the launchd domain of the PHP-FPM agents.
        QString agentDomain;
    };

    // Makes Apache, or whatever serves PHP, read PHP's settings again. It throws to say that it could not.
    using Restart = std::function<void()>;

    explicit PHPOpcache(Setting setting);

    // This machine's Homebrew, memory and agents, as they are when first asked for.
    static PHPOpcache& shared();

    // 256 below 8 GiB of memory, 512 below 16 GiB, else 1024.
    static int recommendedMB(quint64 physicalMemory);
    int recommendedMB() const { return recommendedMB(m_setting.physicalMemory); }
    // The file that sets `megabytes`.
    static QString fileText(int megabytes);

    // Every Homebrew PHP once (two that share a scan folder are one), newest version first; empty without Homebrew.
    QList<Version> versions() const;
    // Writes the file for every PHP that has PHP's default size or an outdated file, then restarts and kickstarts
    // their PHP-FPM agents. Returns the versions changed. Throws `OpcacheError`, or what `restart` throws, after
    // putting every file back.
    QStringList apply(const Restart& restart) const;
    // Deletes the file wherever it is; the same otherwise, and no PHP is no failure here.
    QStringList remove(const Restart& restart) const;

private:
    struct Probe {
        QString version;
        QString scanDir;
        std::optional<QString> iniPath;
        std::optional<int> memoryMB;
    };

    std::optional<Probe> probe(const QString& php) const;
    State stateOf(const Probe& probe) const;
    QStringList change(const QList<Version>& targets, const std::optional<QString>& text, const Restart& restart) const;

    Setting m_setting;
};
