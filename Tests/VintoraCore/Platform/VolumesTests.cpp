#include "VintoraCore/Platform/Volumes.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"

#include <gmock/gmock.h>

using testing::ElementsAre;

// Found by GoogleTest beside the type, so it cannot hide in an unnamed namespace.
void PrintTo(const MountedFileSystem& mount, std::ostream* out);
void PrintTo(const MountedFileSystem& mount, std::ostream* out)
{
    *out << mount.device.toStdString() << " on " << mount.mountPoint.toStdString() << " (" << mount.type.toStdString()
         << ")";
}

TEST(Volumes, ReadsLinuxsMountTable)
{
    const QByteArray table = "22 1 0:21 / / rw,relatime - overlay overlay rw,lowerdir=/a\n"
                             "40 22 7:1 / /Volumes/Work rw,relatime shared:12 master:3 - ext4 /dev/loop1 rw\n"
                             "41 22 0:50 / /Volumes/My\\040Drive\\134x rw - vfat /dev/loop2 rw\n"
                             "42 22 0:51 / /Volumes/Stick rw - exfat /dev/sdb1 rw\n"
                             "not a mount line\n"
                             "\n";

    EXPECT_THAT(parseMountInfo(table), ElementsAre(MountedFileSystem{"overlay", "/", "overlay"},
                                                   MountedFileSystem{"/dev/loop1", "/Volumes/Work", "apfs"},
                                                   MountedFileSystem{"/dev/loop2", "/Volumes/My Drive\\x", "msdos"},
                                                   MountedFileSystem{"/dev/sdb1", "/Volumes/Stick", "exfat"}));
}

TEST(Volumes, FormatOfTheVolumeThatHoldsAPath)
{
    TemporaryFolder folder;

    const auto format = volumeFormat(folder.write(QStringLiteral("site/index.php"), "<?php"));
    ASSERT_TRUE(format);
    EXPECT_FALSE(format->type.isEmpty());
    EXPECT_EQ(volumeFormat(folder.file(QStringLiteral("missing"))), std::nullopt);
}

TEST(Volumes, FileSystemsThatKeepOwnersCountAsTheMacsOwn)
{
    for (const auto& [linuxName, mac] : {std::pair{"ext4", "apfs"},
                                         {"xfs", "apfs"},
                                         {"tmpfs", "apfs"},
                                         {"vfat", "msdos"},
                                         {"ntfs3", "ntfs"},
                                         {"exfat", "exfat"},
                                         {"nfs4", "nfs4"}}) {
        SCOPED_TRACE(linuxName);
        EXPECT_EQ(macFormatName(QString::fromLatin1(linuxName)), QString::fromLatin1(mac));
    }
}

TEST(Volumes, FormatThatDiskutilReportsOfADrive)
{
    const auto info = [](const char* entries) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n") + entries
               + "</dict>\n</plist>\n";
    };
    const std::optional<VolumeFormat> none;
    for (const auto& [plist, expected] : std::initializer_list<std::pair<QByteArray, std::optional<VolumeFormat>>>{
             {info("<key>FilesystemType</key><string>apfs</string>"
                   "<key>GlobalPermissionsEnabled</key><true/>"),
              VolumeFormat{"apfs", false}},
             {info("<key>FilesystemType</key><string>msdos</string>"
                   "<key>GlobalPermissionsEnabled</key><false/>"),
              VolumeFormat{"msdos", true}},
             // A nested key of the same name is another dictionary's, and a missing switch keeps owners.
             {info("<key>Partitions</key><array><dict><key>GlobalPermissionsEnabled</key><false/></dict></array>"
                   "<key>FilesystemType</key><string>hfs</string>"),
              VolumeFormat{"hfs", false}},
             {info("<key>GlobalPermissionsEnabled</key><false/>"), none},
             {info("<key>FilesystemType</key><string></string>"), none},
             {"Could not find disk: /Volumes/Gone", none},
             {"", none}}) {
        SCOPED_TRACE(plist.toStdString());
        EXPECT_EQ(formatFromDiskInfo(plist), expected);
    }
}
