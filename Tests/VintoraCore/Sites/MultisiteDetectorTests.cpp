#include "VintoraCore/Sites/MultisiteDetector.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class MultisiteDetectorTest : public testing::Test {
protected:
    Domain site(const QString& name, const QString& folder) const { return Domain{.name = name, .path = folder}; }

    QString rootsFile() const { return m_home.file("multisite-roots.json"); }

    TemporaryFolder m_home;
    TemporaryFolder m_sites;
    MultisiteDetector m_detector{rootsFile()};
};

} // namespace

TEST_F(MultisiteDetectorTest, GroupsADrupalFolderReachedThroughALinkAndRemembersIt)
{
    m_sites.write("drupal/web/core/lib/Drupal.php", "<?php");
    const QString docroot = m_sites.file("drupal/web");
    QFile::link(docroot, m_sites.file("link"));
    const QList<Domain> sites{site("a.test", docroot + "/"), site("b.test", m_sites.file("link")),
                              site("c.test", m_sites.file("other"))};

    const auto groups = m_detector.groups(sites, {});
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].docroot, docroot);
    EXPECT_EQ(groups[0].domainIDs, (QList<QUuid>{sites[0].id, sites[1].id}));
    EXPECT_TRUE(groups[0].verifiedDrupal);
    EXPECT_EQ(groups[0].name(), "drupal");
    EXPECT_EQ(m_home.read("multisite-roots.json"), "[\"" + docroot.toUtf8().replace("/", "\\/") + "\"]");
}

TEST_F(MultisiteDetectorTest, KeepsSitesOfAnOrdinaryFolderApartAndForgetsIt)
{
    const QString folder = m_sites.file("plain");
    m_sites.write("plain/index.html", "hi");
    m_home.write("multisite-roots.json", "[\"" + folder.toUtf8() + "\"]");
    MultisiteDetector detector(rootsFile());
    EXPECT_TRUE(detector.groups({site("a.test", folder), site("b.test", folder)}, {}).isEmpty());
    EXPECT_EQ(m_home.read("multisite-roots.json"), "[]");
}

TEST_F(MultisiteDetectorTest, KeepsSitesOfAMissingFolderTogether)
{
    const QString away = "/Volumes/Gone/project/public";
    const QList<Domain> sites{site("a.test", away), site("b.test", away)};
    OffloadRecord record;
    record.groupName = "Shop group";

    auto groups = m_detector.groups(sites, {});
    ASSERT_EQ(groups.size(), 1);
    EXPECT_FALSE(groups[0].verifiedDrupal);
    EXPECT_EQ(groups[0].name(), "project");

    m_home.write("multisite-roots.json", "[\"\\/Volumes\\/Gone\\/project\\/public\"]");
    MultisiteDetector remembering(rootsFile());
    groups = remembering.groups(sites, {{"b.test", record}});
    ASSERT_EQ(groups.size(), 1);
    EXPECT_TRUE(groups[0].verifiedDrupal);
    EXPECT_EQ(groups[0].name(), "Shop group");
}

TEST_F(MultisiteDetectorTest, MovesRememberedFoldersAtOrBelowARenamedFolder)
{
    m_home.write("multisite-roots.json", R"(["\/Volumes\/A\/x","\/Volumes\/A\/x\/y","\/Volumes\/A\/xy"])");
    MultisiteDetector detector(rootsFile());
    detector.relocate("/Volumes/A/x/", "/Volumes/B/z");
    EXPECT_EQ(m_home.read("multisite-roots.json"), R"(["\/Volumes\/A\/xy","\/Volumes\/B\/z","\/Volumes\/B\/z\/y"])");
}

TEST(MultisiteDetector, NamesAProjectAfterTheFolderAboveItsWebRoot)
{
    for (const auto& [docroot, name] : {std::pair{"/Users/me/Sites/shop/PUBLIC", "shop"},
                                        std::pair{"/Users/me/Sites/shop", "shop"}, std::pair{"/web", "web"}}) {
        SCOPED_TRACE(docroot);
        EXPECT_EQ(MultisiteDetector::projectName(docroot), name);
    }
}
