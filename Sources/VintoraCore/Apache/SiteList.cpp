#include "VintoraCore/Apache/SiteList.h"

#include "VintoraCore/Apache/ManagedBlock.h"
#include "VintoraCore/Support/ConfigText.h"

#include <QRegularExpression>

namespace SiteList {

namespace {

QRegularExpression pattern(const char* text)
{
    // \s as the user's files mean it: any white space, not only ASCII.
    return QRegularExpression(QString::fromLatin1(text), QRegularExpression::UseUnicodePropertiesOption);
}

} // namespace

QList<Domain> parseDomains(const QString& text)
{
    const auto block = ManagedBlock::find(text);
    if (!block)
        return {};
    const QString section = block->content(text).toString();
    if (section.isEmpty())
        return {};

    static const QRegularExpression httpBlock = pattern(R"((?s)<VirtualHost \*:80>.*?</VirtualHost>)");
    static const QRegularExpression serverName = pattern(R"(ServerName\s+([^\s]+))");
    static const QRegularExpression documentRoot = pattern(R"re(DocumentRoot\s+"([^"]+)")re");
    static const QRegularExpression aliasLine = pattern(R"((?m)^[ \t]*ServerAlias[ \t]+(.+)$)");
    static const QRegularExpression httpsBlock =
        pattern(R"((?s)<VirtualHost \*:443>.*?ServerName\s+([^\s]+).*?</VirtualHost>)");

    QSet<QString> httpsNames;
    for (const auto& match : httpsBlock.globalMatch(section))
        httpsNames.insert(match.captured(1));

    QList<Domain> sites;
    QSet<QString> seen;
    for (const auto& match : httpBlock.globalMatch(section)) {
        const QString vhost = match.captured();
        const auto name = serverName.match(vhost);
        const auto root = documentRoot.match(vhost);
        if (!name.hasMatch() || !root.hasMatch() || seen.contains(name.captured(1)))
            continue;
        QStringList aliases;
        for (const auto& alias : aliasLine.globalMatch(vhost))
            aliases.append(alias.captured(1));
        seen.insert(name.captured(1));
        sites.append(Domain{.name = name.captured(1),
                            .path = root.captured(1),
                            .sslEnabled = httpsNames.contains(name.captured(1)),
                            .aliases = Domain::aliasNames(aliases.join(u' '), name.captured(1)).join(u' ')});
    }
    return sites;
}

QList<Domain> readDomains(const QString& path, const QSet<QString>& pinnedNames)
{
    QString text;
    try {
        text = ConfigText::read(path).text;
    } catch (const Error&) {
        // The list is read everywhere, all the time: an unreadable file is shown as no sites, and the save road,
        // which must not write over it, reads it for itself.
        return {};
    }
    QList<Domain> sites = parseDomains(text);
    for (Domain& site : sites)
        site.pinned = pinnedNames.contains(Domain::normalizedName(site.name));
    return sites;
}

} // namespace SiteList
