#include "VintoraCore/Platform/Volumes.h"

#include <QSet>
#include <QXmlStreamReader>

namespace {

// The kernel writes a blank, tab, line feed or backslash in a path as a backslash and three octal digits.
QString unescaped(const QByteArray& field)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype at = 0; at < field.size(); ++at) {
        const auto octal = field.mid(at + 1, 3);
        bool ok = false;
        const int code = octal.toInt(&ok, 8);
        if (field[at] == '\\' && octal.size() == 3 && ok && code < 256) {
            bytes.append(char(code));
            at += 3;
        } else {
            bytes.append(field[at]);
        }
    }
    return QString::fromUtf8(bytes);
}

} // namespace

QList<MountedFileSystem> parseMountInfo(const QByteArray& mountInfo)
{
    // id parent major:minor root mount-point options [optional fields…] - type source super-options
    QList<MountedFileSystem> mounts;
    for (const auto& line : mountInfo.split('\n')) {
        const auto fields = line.split(' ');
        const auto separator = fields.indexOf("-");
        if (fields.size() < 5 || separator < 6 || separator + 2 >= fields.size())
            continue;
        mounts.append({.device = unescaped(fields[separator + 2]),
                       .mountPoint = unescaped(fields[4]),
                       .type = macFormatName(unescaped(fields[separator + 1]))});
    }
    return mounts;
}

QString macFormatName(const QString& linuxType)
{
    static const QSet<QString> ownershipKeeping{QStringLiteral("ext2"),  QStringLiteral("ext3"),
                                                QStringLiteral("ext4"),  QStringLiteral("xfs"),
                                                QStringLiteral("btrfs"), QStringLiteral("tmpfs")};
    if (ownershipKeeping.contains(linuxType))
        return QStringLiteral("apfs");
    if (linuxType == u"vfat" || linuxType == u"msdos")
        return QStringLiteral("msdos");
    if (linuxType == u"ntfs3" || linuxType == u"ntfs")
        return QStringLiteral("ntfs");
    return linuxType;
}

std::optional<VolumeFormat> formatFromDiskInfo(const QByteArray& plist)
{
    // Only the top dictionary's keys count; a value is the element that follows its key.
    QXmlStreamReader reader(plist);
    std::optional<QString> type;
    std::optional<bool> keepsOwners;
    int depth = 0;
    QString key;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (reader.tokenType() != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const auto element = reader.name();
        if (depth != 3) {
            key.clear();
            continue;
        }
        if (element == u"key") {
            key = reader.readElementText();
            --depth;
            continue;
        }
        if (key == u"FilesystemType" && element == u"string") {
            type = reader.readElementText();
            --depth;
        } else if (key == u"GlobalPermissionsEnabled" && (element == u"true" || element == u"false")) {
            keepsOwners = element == u"true";
        }
        key.clear();
    }
    if (reader.hasError() || !type || type->isEmpty())
        return std::nullopt;
    return VolumeFormat{.type = *type, .ignoresOwnership = !keepsOwners.value_or(true)};
}
