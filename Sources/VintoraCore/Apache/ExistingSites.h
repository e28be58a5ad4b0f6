#pragma once

#include "VintoraCore/Apache/ApacheConfigReading.h"
#include "VintoraCore/Records/AppConfiguration.h"
#include "VintoraCore/Records/Domain.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// A site that Apache serves outside Vintora's managed block, written by hand or left by another tool: one per
// ServerName, with where each of its virtual hosts was found and, when it cannot be taken over, why.
struct ExistingSite {
    struct Location {
        QString file;
        int line = 0; // of the opening tag, from 1
        bool operator==(const Location&) const = default;
    };

    // Lower case, without scheme and port; empty when its first block names none.
    QString name;
    QStringList aliases;
    // The first DocumentRoot of its blocks, unquoted.
    std::optional<QString> documentRoot;
    QStringList ports;
    QList<Location> locations;
    // Why it cannot become a managed site; nothing when it can.
    std::optional<QString> keptReason;
    // Every block is one of Apache's _default_ hosts.
    bool isFallback = false;
    // Some block hands .php files to PHP.
    bool needsPHP = false;

    bool operator==(const ExistingSite&) const = default;

    QString id() const;
    QStringList hostNames() const;
    bool sslEnabled() const { return ports.contains(QStringLiteral("443")); }
    QString displayName() const;
};

namespace ExistingSites {

// One <VirtualHost> block as read from a file: its lines trimmed, without comments.
struct Block {
    QString file;
    int line = 0;
    QStringList ports;
    QStringList lines;
    bool isFallback = false;
};

// The verdict on one block: why it cannot be taken over, and whether it needs PHP.
struct Review {
    std::optional<QString> reason;
    bool needsPHP = false;
    bool operator==(const Review&) const = default;
};

// Where the reading of the Apache that Vintora works with starts: Homebrew's httpd.conf when the configured vhosts
// file lies under it, else the vhosts file itself.
QString startFile(const AppConfiguration& config, const std::optional<QString>& prefix);
// The unmanaged sites of the Apache that Vintora works with: from httpd.conf for Homebrew's Apache, from the vhosts
// file and what it includes for the others. The several-accounts live list is never reported.
QList<ExistingSite> current(const AppConfiguration& config, const std::optional<QString>& prefix,
                            const ApacheBaseConfig::IncludedFiles& files = ApacheBaseConfig::IncludedFiles::live());
// The sites of `start` and what it includes, three levels deep, leaving out the blocks of the `skipping` files.
QList<ExistingSite> scan(const QString& start, const std::optional<QString>& prefix,
                         const ApacheBaseConfig::IncludedFiles& files, const QSet<QString>& skipping);
// The block's first ServerName as a site's name: lower case, without scheme and port.
std::optional<QString> serverName(const Block& block);
// The blocks grouped by server name into sites; placeholder example.com sites are left out.
QList<ExistingSite> sites(const QList<Block>& blocks);

// The message when one of `names` is served by one of `sites` (fallback sites aside).
std::optional<QString> clashProblem(const QStringList& names, const QList<ExistingSite>& sites);
// A note for a site of the every-account sites file.
std::optional<QString> everyAccountNote(const ExistingSite& site, const std::optional<QString>& prefix);
// The managed site that shares a host name with `site`.
std::optional<Domain> managedSite(const ExistingSite& site, const QList<Domain>& domains);

// The <VirtualHost> blocks of one file's lines, outside Vintora's managed block.
QList<Block> vhostBlocks(const QStringList& lines, const QString& file);
// The arguments of every top-level occurrence of `directive` (lower case) in the block, outside any section.
QStringList values(const QString& directive, const Block& block);
QString unquoted(const QString& text);
QString trimmedSlash(QString path);
// Passes a block only when every line is one that Vintora's own virtual host reproduces.
Review review(const Block& block);
bool isPHPHandler(const QStringList& words);
bool isPHPPattern(const QString& pattern);

} // namespace ExistingSites
