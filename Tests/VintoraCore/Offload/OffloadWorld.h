#pragma once

#include "Kit/FailureOf.h"
#include "Kit/FakeClock.h"
#include "Kit/Sites.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Databases/ExternalDatabase.h"
#include "VintoraCore/Offload/OffloadManager.h"
#include "VintoraCore/Offload/OffloadProcedure.h"
#include "VintoraCore/Offload/RestoreProcedure.h"
#include "VintoraCore/Records/MovingSites.h"
#include "VintoraCore/Support/CommandFailed.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

// Runs each command with bash, as the login shell would, and fails the first one that contains a planted pattern.
class BashRunner final : public CommandRunning {
public:
    QSet<QString> failing;
    QStringList commands;

    QString run(const QString& command) override
    {
        commands.append(command);
        for (const QString& pattern : failing) {
            if (command.contains(pattern))
                throw CommandFailed(QStringLiteral("planted failure of ") + pattern);
        }
        QProcess shell;
        shell.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), command});
        shell.waitForFinished(-1);
        const QString output = QString::fromUtf8(shell.readAllStandardOutput());
        if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
            const QString error = QString::fromUtf8(shell.readAllStandardError()).trimmed();
            throw CommandFailed(error.isEmpty() ? output.trimmed() : error);
        }
        return output;
    }
};

// Database servers kept as folders, so that they outlive a killed run: one folder per server ("local" or the drive
// server's id), one file per database holding its table count. Any step can be made to fail by its name, such as
// "drop:shop" or "import:shop".
class FolderDatabases final : public OffloadDatabases {
public:
    FolderDatabases(QString root, BashRunner& runner)
        : m_root(std::move(root))
        , m_runner(runner)
    {
    }

    QMap<QString, QString> names;
    QMap<QString, QString> hosts;
    QSet<QString> failing;
    // Databases whose imports and copies lose their last row, as a load cut short by the server would: the table
    // count stays.
    QSet<QString> lossy;

    QString folder(const Instance& instance) const
    {
        return m_root + u'/' + instance.value_or(QStringLiteral("local"));
    }
    QString file(const QString& name, const Instance& instance) const { return folder(instance) + u'/' + name; }

    void create(const QString& name, qint64 tables, const Instance& instance = {}) const
    {
        QDir().mkpath(folder(instance));
        QFile out(file(name, instance));
        out.open(QIODevice::WriteOnly);
        out.write(QByteArray::number(tables));
    }

    std::optional<QString> databaseName(const Domain& site) override
    {
        if (!names.contains(site.name))
            return std::nullopt;
        return names[site.name];
    }
    std::optional<QString> databaseHost(const Domain& site) override
    {
        if (!hosts.contains(site.name))
            return std::nullopt;
        return hosts[site.name];
    }
    qint64 databaseBytes(const Domain&) override { return 1000; }
    QString dumpCommand(const QString& name) override
    {
        fail("dump:" + name);
        return QStringLiteral("cat '%1'").arg(file(name, {}));
    }
    QString driveServerID(const QString& destination) override { return ExternalDatabase::instanceID(destination); }
    void startDriveServer(const QString& id, const QString&) override
    {
        fail("start");
        QDir().mkpath(folder(id));
    }
    void resumeDriveServer(const QString& id, const QString&) override
    {
        fail("start");
        QDir().mkpath(folder(id));
    }
    void retireDriveServer(const QString& id) override { retired.append(id); }
    void copyToMain(const QString& name, const QString& id) override
    {
        fail("copy:" + name);
        QDir().mkpath(folder({}));
        QFile::remove(file(name, {}));
        QFile::copy(file(name, id), file(name, {}));
        loseLastRow(name, {});
    }
    QStringList retired;

    bool databaseExists(const QString& name, const Instance& instance) override
    {
        return QFileInfo::exists(file(name, instance));
    }
    qint64 tableCount(const QString& name, const Instance& instance) override
    {
        fail("count:" + name);
        return tables(name, instance);
    }
    // The whole file stands for every table's checksum, so that a row written (`write`) changes it.
    QMap<QString, QString> tableChecksums(const QString& name, const Instance& instance) override
    {
        fail("checksum:" + name);
        QFile in(file(name, instance));
        if (!in.open(QIODevice::ReadOnly))
            return {};
        return {{"all", QString::fromUtf8(in.readAll())}};
    }
    // A row as the site writes it: the table count stays.
    void write(const QString& name, const QString& row, const Instance& instance = {}) const
    {
        QFile out(file(name, instance));
        out.open(QIODevice::Append);
        out.write("\n" + row.toUtf8());
    }
    // What the server holds, without the planted failures.
    qint64 tables(const QString& name, const Instance& instance) const
    {
        QFile in(file(name, instance));
        return in.open(QIODevice::ReadOnly) ? in.readLine().trimmed().toLongLong() : 0;
    }
    void importDump(const QString& name, const QString& dump, const Instance& instance) override
    {
        fail("import:" + name);
        QDir().mkpath(folder(instance));
        m_runner.run(QStringLiteral("gzip -dc '%1' > '%2'").arg(dump, file(name, instance)));
        loseLastRow(name, instance);
    }
    void dropDatabase(const QString& name, const Instance& instance) override
    {
        fail("drop:" + name);
        QFile::remove(file(name, instance));
    }

private:
    void loseLastRow(const QString& name, const Instance& instance) const
    {
        if (!lossy.contains(name))
            return;
        QFile data(file(name, instance));
        data.open(QIODevice::ReadWrite);
        QList<QByteArray> lines = data.readAll().split('\n');
        if (lines.size() > 1)
            lines.removeLast();
        data.resize(0);
        data.write(lines.join('\n'));
    }

    void fail(const QString& step) const
    {
        if (failing.contains(step))
            throw CommandFailed(QStringLiteral("planted failure of ") + step);
    }

    QString m_root;
    BashRunner& m_runner;
};

// One entry per file, folder and link below `folder`: its kind, mode and content or target. Empty for a folder that
// is not there or is itself a link.
inline QMap<QString, QString> treeOf(const QString& folder)
{
    QMap<QString, QString> tree;
    if (QFileInfo(folder).isSymLink() || !QFileInfo(folder).isDir())
        return tree;
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QFileInfo info(path);
        const QString mode = QString::number(int(info.permissions()), 16);
        QString entry;
        if (info.isSymLink()) {
            entry = "link "
                    + QFile::decodeName(std::filesystem::read_symlink(QFile::encodeName(path).toStdString()).c_str());
        } else if (info.isDir()) {
            entry = "folder " + mode;
        } else {
            QFile in(path);
            in.open(QIODevice::ReadOnly);
            entry = "file " + mode + " " + QString::fromUtf8(in.readAll());
        }
        tree.insert(path.mid(folder.size()), entry);
    }
    return tree;
}

// Runs `work` in a process of its own, as one run of vnta that a kill may end; whether a signal ended it, as it does
// once a watch below kills it.
inline bool killedIn(const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status);
}

// A watch for `OffloadWorld::offload` and `restore` that kills the run as the progress line `line` appears.
inline std::function<void(OffloadManager&)> killAt(const QString& line)
{
    return [line](OffloadManager& manager) {
        QObject::connect(&manager, &OffloadManager::progressChanged, [line](const QString& now) {
            if (now == line)
                ::raise(SIGKILL);
        });
    };
}

// The same for the progress line numbered `step`, from 1.
inline std::function<void(OffloadManager&)> killAtStep(int step)
{
    return [step](OffloadManager& manager) {
        auto seen = std::make_shared<int>(0);
        QObject::connect(&manager, &OffloadManager::progressChanged, [step, seen] {
            if (++*seen == step)
                ::raise(SIGKILL);
        });
    };
}

// A Mac with one site, shop.test, served from ~/Sites/shop/public with its database "shop", and a drive at
// /Volumes/T7, all inside one temporary folder.
struct OffloadWorld {
    TemporaryFolder folder;
    QString home = folder.file("Users/me");
    QString project = home + "/Sites/shop";
    QString drive = folder.file("Volumes/T7");
    QString recordsFile = folder.file("offload-states.json");
    QString sitesFile = folder.file("sites");
    BashRunner runner;
    FolderDatabases databases{folder.file("servers"), runner};
    OffloadRecordStore store;
    BusyTracker busy;
    FakeClock clock;
    std::optional<qint64> freeBytes;
    // A flush of a path that ends so fails as a drive pulled out would.
    QString failingFlush;
    QSet<QString> failingSaves;
    int poolResyncs = 0;
    // Whether each save, in order, rendered shop.test held by the moving notice, and whether it was one that changed
    // only how the sites are served.
    QList<bool> heldAtSaves;
    QList<bool> servingAtSaves;
    // Called once each save went through, as a kill right after it would be.
    std::function<void()> afterSave;

    OffloadWorld()
    {
        folder.write("Users/me/Sites/shop/public/index.php", "<?php echo 'shop';");
        folder.write("Users/me/Sites/shop/src/app.php", "<?php // app");
        folder.write("Users/me/Sites/shop/.env", "DB_DATABASE=shop");
        QFile::setPermissions(project + "/src/app.php", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::link("src", project + "/lib");
        folder.write("Users/me/Sites/db-dumps/shop.test/shop-old.sql", "-- old dump");
        QDir().mkpath(drive);
        saveSites({site("shop.test", project + "/public")});
        databases.names.insert("shop.test", "shop");
        databases.create("shop", 12);
    }

    QList<Domain> sites() const
    {
        QList<Domain> list;
        QFile in(sitesFile);
        in.open(QIODevice::ReadOnly);
        for (const QString& line : QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(u'\t');
            list.append(site(fields[0], fields[1]));
        }
        return list;
    }

    void saveSites(const QList<Domain>& list, bool serving = false)
    {
        for (const Domain& domain : list) {
            if (failingSaves.contains(domain.path))
                throw Error(QStringLiteral("Apache did not restart"));
        }
        QStringList lines;
        for (const Domain& domain : list)
            lines.append(domain.name + u'\t' + domain.path);
        folder.write("sites", lines.join(u'\n').toUtf8());
        heldAtSaves.append(held());
        servingAtSaves.append(serving);
        if (afterSave)
            afterSave();
    }

    // Whether the pages say that shop.test is held.
    bool held() const { return MovingSites::read(folder.file("offline")).contains("shop.test"); }

    std::unique_ptr<OffloadManager> manager()
    {
        return std::make_unique<OffloadManager>(OffloadManager::Setting{
            .recordsFile = recordsFile,
            .offlineFolder = folder.file("offline"),
            .store = &store,
            .busy = &busy,
            .clock = &clock,
            .journal = FolderRenameJournalStore(folder.file("folder-rename.json")),
        });
    }

    OffloadSurroundings surroundings()
    {
        return {
            .sites = [this] { return sites(); },
            .saveSites = [this](const QList<Domain>& list) { saveSites(list); },
            .saveServing = [this](const QList<Domain>& list) { saveSites(list, true); },
            .resyncPools = [this] { ++poolResyncs; },
            .projectName = [](const QString& root) { return QFileInfo(QFileInfo(root).path()).fileName(); },
            .localDumpFolder = [this](const Domain& domain) { return home + "/Sites/db-dumps/" + domain.name; },
            .restoreDumps =
                [this](const QString& from, const QString& label) {
                    const QString into = home + "/Sites/db-dumps/" + label;
                    QDir().mkpath(into);
                    for (const QString& name : QDir(from).entryList(QDir::Files))
                        QFile::rename(from + u'/' + name, into + u'/' + name);
                    QDir().rmdir(from);
                },
            .pinMemory = [](const QString&, const QString&, const QString&) {},
            .linkSites = [] { return true; },
            .freeBytes = [this](const QString&) { return freeBytes; },
            .checkVolume = [](const QString&) {},
            .flushToDisk =
                [this](const QString& path) {
                    if (!failingFlush.isEmpty() && path.endsWith(failingFlush))
                        throw Error("Could not write " + path + " to the disk: Input/output error");
                    OffloadTransfer::flushToDisk(path);
                },
            .clock = &clock,
            .home = home,
            .lockFile = folder.file("drive-ops.lock"),
            .sitesLockFile = folder.file("sites.lock"),
        };
    }

    // Offloads shop.test with a manager of its own, as one run of vnta would.
    void offload(OffloadMode mode, const std::function<void(OffloadManager&)>& watch = {})
    {
        auto owner = manager();
        if (watch)
            watch(*owner);
        OffloadProcedure(*owner, databases, runner, surroundings()).offload(sites().first(), drive, mode);
    }

    void restore(const std::function<void(OffloadManager&)>& watch = {})
    {
        auto owner = manager();
        if (watch)
            watch(*owner);
        RestoreProcedure(*owner, databases, runner, surroundings()).restore(site("shop.test", QString()));
    }

    QString offloadFolder() const { return drive + "/shop.test"; }
};
