// The database that a site's own files name: wp-config.php, Drupal's settings and sites.php, Joomla's
// configuration.php and a dotenv file. Whatever they hold, the name never leads outside the data folder.
#include "FuzzInput.h"
#include "VintoraCore/Databases/DatabaseSniffer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QStringList siteFiles{QStringLiteral("wp-config.php"), QStringLiteral("sites/default/settings.php"),
                            QStringLiteral("configuration.php"), QStringLiteral(".env"),
                            QStringLiteral("sites/sites.php")};

// The site's files hold the parts of the input in the order above; a file without a part is absent.
void writeSite(const QString& root, const QStringList& parts)
{
    for (qsizetype index = 0; index < siteFiles.size(); ++index) {
        const QString path = root + u'/' + siteFiles[index];
        if (index >= parts.size()) {
            QFile::remove(path);
            continue;
        }
        QFile file(path);
        FuzzInput::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the site's file can be written");
        file.write(parts[index].toUtf8());
    }
}

bool isOneFolderName(const QString& folder)
{
    return !folder.isEmpty() && std::all_of(folder.begin(), folder.end(), [](QChar character) {
        return character.unicode() >= 0x80 || character == u'@' || character == u'_' || character.isLetterOrNumber();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QTemporaryDir folder;
    static const QString root = folder.path() + QStringLiteral("/site");
    static const bool made = QDir().mkpath(root + QStringLiteral("/sites/default"))
                             && QDir().mkpath(folder.path() + QStringLiteral("/data"));
    FuzzInput::require(made, "the site's folders can be made");
    writeSite(root, FuzzInput::parts(FuzzInput::text(data, size)));

    const DatabaseSniffer sniffer({.records = [] { return QMap<QString, OffloadRecord>(); },
                                   .mysqlDataPath = [] { return folder.path() + QStringLiteral("/data"); },
                                   .home = folder.path()});
    const Domain site{.name = QStringLiteral("shop.test"), .path = root};
    if (const auto name = sniffer.getDatabaseName(site); name && !name->isEmpty())
        FuzzInput::require(isOneFolderName(DatabaseSniffer::dataFolderName(*name)), "a database is one folder");
    sniffer.detectDatabaseHost(site);
    sniffer.getDatabaseSize(site);
    return 0;
}
