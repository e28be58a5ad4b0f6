#include "VintoraCore/PHP/PHPOpcache.h"

#include "Kit/FakeRunner.h"
#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"

#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>

using testing::ElementsAre;
using Kind = PHPOpcache::State::Kind;

namespace {

constexpr quint64 gibibyte = quint64(1) << 30;

struct FakePHP {
    QString version;
    QString scanDir;
    QString iniPath;
    bool opcacheLoaded = true;
    // Keeps its own size whatever our file says, as when another file wins.
    bool rejects = false;
};

// A Homebrew prefix whose PHP programs answer the probe as `php` says, reading our file from their scan folder.
struct Homebrew {
    TemporaryFolder folder;
    FakeRunner runner;
    QStringList restarts;

    QString scanDir(const QString& name) const { return folder.file("etc/" + name + "/conf.d"); }
    QString ours(const QString& name) const { return scanDir(name) + '/' + PHPOpcache::fileName; }

    void install(const QString& formula, const FakePHP& php, const QString& before = {})
    {
        const QString program = folder.write("brew/opt/" + formula + "/bin/php", "");
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        runner.on("'" + program + "' -d display_errors=0 -r ", [php, before](const QString&) {
            QString memory = php.opcacheLoaded ? QStringLiteral("128") : QString();
            QFile ours(php.scanDir + '/' + PHPOpcache::fileName);
            if (php.opcacheLoaded && !php.rejects && ours.open(QIODevice::ReadOnly))
                memory = QString::fromUtf8(ours.readAll()).section("memory_consumption=", 1).section('\n', 0, 0);
            return before + "\nVN1:" + php.version + "\nVN2:" + php.scanDir + "\nVN3:" + php.iniPath + "\nVN4:" + memory
                   + "\n";
        });
    }

    PHPOpcache opcache(quint64 memory = 12 * gibibyte)
    {
        return PHPOpcache({.runner = &runner,
                           .prefix = folder.file("brew"),
                           .physicalMemory = memory,
                           .agentsDir = folder.file("LaunchAgents"),
                           .agentDomain = "gui/501"});
    }

    PHPOpcache::Restart restart()
    {
        return [this] { restarts.append("apache"); };
    }
};

} // namespace

TEST(PHPOpcache, RecommendsASizeFromTheMemory)
{
    for (const auto& [memory, size] : {std::pair{8 * gibibyte - 1, 256}, std::pair{8 * gibibyte, 512},
                                       std::pair{16 * gibibyte - 1, 512}, std::pair{16 * gibibyte, 1024}})
        EXPECT_EQ(PHPOpcache::recommendedMB(memory), size) << memory;
    EXPECT_EQ(PHPOpcache::fileText(512), R"(; Written by Vintora: room in PHP's opcache for many sites.
; Undo with `vnta opcache remove`.
opcache.memory_consumption=512
opcache.max_accelerated_files=60000
opcache.interned_strings_buffer=32
)");
}

TEST(PHPOpcache, ListsEachInstalledPHPOnceNewestFirst)
{
    Homebrew brew;
    brew.install("php", {.version = "8.10", .scanDir = brew.scanDir("8.10")}, "PHP Warning: x\nVN1:9.9\n");
    brew.install("php@8.10", {.version = "8.10", .scanDir = brew.scanDir("8.10")});
    brew.install("php@8.9", {.version = "8.9", .scanDir = brew.scanDir("8.9"), .opcacheLoaded = false});
    brew.install("php@8.1", {.version = "8.1"});
    brew.folder.write("brew/opt/php@7.4/bin/php", "not executable");
    brew.folder.write("brew/opt/httpd/bin/php", "");

    const auto versions = brew.opcache().versions();
    ASSERT_EQ(versions.size(), 2);
    EXPECT_EQ(versions[0],
              (PHPOpcache::Version{
                  "8.10", brew.folder.file("brew/opt/php/bin/php"), brew.scanDir("8.10"), 128, {Kind::notSet, {}}}));
    EXPECT_EQ(versions[1].version, "8.9");
    EXPECT_EQ(versions[1].memoryMB, std::nullopt);
    EXPECT_EQ(versions[1].state.summary(), "opcache not loaded");
}

TEST(PHPOpcache, LeavesAPHPAloneWhoseOpcacheAnotherFileSizes)
{
    Homebrew brew;
    const QString ini = brew.folder.write("etc/php.ini", "[opcache]\n;opcache.memory_consumption=64\n");
    brew.install("php@8.3", {.version = "8.3", .scanDir = brew.scanDir("8.3"), .iniPath = ini});
    EXPECT_EQ(brew.opcache().versions().value(0).state.kind, Kind::notSet) << "a comment sets nothing";

    brew.folder.write("etc/php.ini", "[opcache]\n  opcache.memory_consumption = 512\n");
    const auto state = brew.opcache().versions().value(0).state;
    EXPECT_EQ(state, (PHPOpcache::State{Kind::custom, ini}));
    EXPECT_EQ(state.summary(), "set in php.ini, left alone");
    EXPECT_TRUE(brew.opcache().apply(brew.restart()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(brew.ours("8.3")));
    EXPECT_TRUE(brew.restarts.isEmpty()) << "nothing changed, so nothing restarts";

    brew.folder.write("etc/php.ini", "");
    brew.folder.write("etc/8.3/conf.d/10-opcache.ini", "zend_extension=opcache\nopcache.max_accelerated_files=1\n");
    EXPECT_EQ(brew.opcache().versions().value(0).state.summary(), "set in 10-opcache.ini, left alone");
}

TEST(PHPOpcache, AppliesRestartsAndRemoves)
{
    Homebrew brew;
    brew.install("php@8.3", {.version = "8.3", .scanDir = brew.scanDir("8.3")});
    brew.install("php@8.2", {.version = "8.2", .scanDir = brew.scanDir("8.2")});
    brew.folder.write("etc/8.2/conf.d/" + PHPOpcache::fileName, PHPOpcache::fileText(512).toUtf8() + "; mine\n");
    brew.folder.write("LaunchAgents/org.vintora.fpm.8.3.plist", "");
    brew.runner.failOn("kickstart", "not loaded");

    EXPECT_EQ(brew.opcache().versions().value(1).state.summary(),
              "enlarged by Vintora, differs from the recommended size");
    EXPECT_THAT(brew.opcache().apply(brew.restart()), ElementsAre("8.3", "8.2"));
    EXPECT_EQ(brew.folder.read("etc/8.2/conf.d/" + PHPOpcache::fileName), PHPOpcache::fileText(512).toUtf8());
    EXPECT_EQ(brew.restarts.size(), 1);
    EXPECT_THAT(brew.runner.commandsWith("launchctl"),
                ElementsAre("/bin/launchctl kickstart -k gui/501/org.vintora.fpm.8.3"));
    EXPECT_EQ(brew.opcache().versions().value(0).state.summary(), "enlarged by Vintora");

    EXPECT_TRUE(brew.opcache().apply(brew.restart()).isEmpty());
    EXPECT_THAT(brew.opcache().remove(brew.restart()), ElementsAre("8.3", "8.2"));
    EXPECT_FALSE(QFileInfo::exists(brew.ours("8.3")));
    EXPECT_FALSE(QFileInfo::exists(brew.ours("8.2")));
    EXPECT_EQ(brew.restarts.size(), 2);
}

TEST(PHPOpcache, AnyFailurePutsEveryFileBack)
{
    Homebrew brew;
    brew.install("php@8.3", {.version = "8.3", .scanDir = brew.scanDir("8.3")});
    brew.install("php@8.2", {.version = "8.2", .scanDir = brew.scanDir("8.2"), .rejects = true});
    brew.folder.write("etc/8.2/conf.d/" + PHPOpcache::fileName, "; old\n");
    EXPECT_THAT([&] { brew.opcache().apply(brew.restart()); },
                testing::ThrowsMessage<Error>(
                    testing::StrEq("PHP 8.2 did not accept the new opcache size; the change was undone.")));
    EXPECT_FALSE(QFileInfo::exists(brew.ours("8.3")));
    EXPECT_EQ(brew.folder.read("etc/8.2/conf.d/" + PHPOpcache::fileName), "; old\n");

    Homebrew failing;
    failing.install("php@8.3", {.version = "8.3", .scanDir = failing.scanDir("8.3")});
    EXPECT_THAT([&] { failing.opcache().apply([] { throw Error("Apache would not restart"); }); },
                testing::ThrowsMessage<Error>(testing::StrEq("Apache would not restart")));
    EXPECT_FALSE(QFileInfo::exists(failing.ours("8.3")));

    Homebrew blocked;
    blocked.install("php@8.3", {.version = "8.3", .scanDir = blocked.folder.file("etc/file/conf.d")});
    blocked.folder.write("etc/file", "a file where the folder would be");
    EXPECT_THAT(
        [&] { blocked.opcache().apply(blocked.restart()); },
        testing::ThrowsMessage<Error>(testing::StrEq(("Cannot write to " + blocked.folder.file("etc/file/conf.d")
                                                      + ". The account that owns Homebrew has to do this.")
                                                         .toStdString())));

    Homebrew none;
    EXPECT_THAT([&] { none.opcache().apply(none.restart()); },
                testing::ThrowsMessage<Error>(testing::StrEq("No Homebrew PHP found.")));
    EXPECT_TRUE(none.opcache().remove(none.restart()).isEmpty());
}
