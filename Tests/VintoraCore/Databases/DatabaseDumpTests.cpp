/*
 * Runs DatabaseDump against a pretend MySQL server made of plain files and checks what imports,
 * dumps and drops leave on disk. A test fills a data folder and gives a site an .env naming its
 * database; DatabaseDump then builds shell commands, which the runner executes in a real bash with
 * `mysql` and `mysqldump` replaced by functions over that folder. The result is judged by the
 * files left there and in the dump folder, by the error text and by the commands recorded. Marker
 * files steer the pretend server and must exist before the dump they affect: `<db>.broken` makes
 * it fail, `<db>.cut` makes it end without its closing line. Fixtures are built inside the test,
 * or inside a loop round, so no database or dump carries over.
 */
#include "VintoraCore/Databases/DatabaseDump.h"

#include "Kit/FailureOf.h"
#include "Kit/FakeClock.h"
#include "Kit/FakeRunner.h"
#include "Kit/Matchers.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Support/CommandFailed.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

using testing::HasSubstr;

namespace {

// Runs each command with bash, after shell functions that play `mysql` and `mysqldump` over a folder: a database is
// a file `<db>.sql`, a dump prints it, a load replaces it. So gzip, pipefail and the files are real, and a test sees
// whether a database survived.
class ServerFolderRunner final : public CommandRunning {
public:
    // The folder is pasted between single quotes into the shell text, so its path must not contain
    // a single quote.
    explicit ServerFolderRunner(QString folder)
        : m_folder(std::move(folder))
    {
    }

    // May be called from two threads at once. The lock covers just the recording and the hook, not
    // the shell, or two commands could never overlap.
    QString run(const QString& command) override
    {
        {
            const std::lock_guard lock(m_mutex);
            // Recorded before the command runs, so a command that fails or is killed is still
            // found by commandsWith.
            m_commands.append(command);
            // The hook runs with the mutex held, so it must not call commandsWith, met or run on
            // this runner. It stays set and runs again before a later command that matches.
            if (m_before && command.contains(m_before->first))
                m_before->second();
        }
        // The empty text has to be ruled out, because QString::contains finds it in any command.
        // That is also why diesAfter({}) switches the dying off.
        const bool dies = !m_diesAfter.isEmpty() && command.contains(m_diesAfter);
        // Created after the lock above is released, since its constructor takes the same mutex. It
        // lives until run returns or throws, so the command counts as running for the whole life
        // of its shell.
        const Meeting meeting(*this, command);
        // Both functions take the last argument as the database: the `for last` loop ends with it
        // in `last`. In `mysql` the first matching case wins, so the load arm, marked by
        // --sandbox, comes after the statements. The schema_name arm cuts the name out of the
        // query, so `schema_name='shop'` gives shop, and prints 1 if shop.sql exists, else 0. A
        // load whose text contains BROKEN returns 1 before it writes; any other text becomes the
        // new content of the file.
        const QString prelude = QStringLiteral(R"sh(
DATA='%1'
mysqldump() { for last; do :; done; [ -f "$DATA/$last.broken" ] && { echo 'mysqldump: Got error 2013' >&2; return 2; }; cat "$DATA/$last.sql"; [ -f "$DATA/$last.cut" ] || echo '-- Dump completed on 2026-12-21  4:29:37'; }
mysql() {
  case "$*" in
    *--help*) echo '  --sandbox  Disallow commands that access the file system' ;;
    *"DROP DATABASE IF EXISTS"*) db="${*#*EXISTS \`}"; db="${db%%\`*}"; rm -f "$DATA/$db.sql" ;;
    *"CREATE DATABASE IF NOT EXISTS"*) db="${*#*EXISTS \`}"; db="${db%%\`*}"; [ -f "$DATA/$db.sql" ] || : > "$DATA/$db.sql" ;;
    *schema_name=*) db=$(printf '%s' "$*" | sed -e "s/.*schema_name='//" -e "s/'.*//"); [ -f "$DATA/$db.sql" ] && echo 1 || echo 0 ;;
    *--sandbox*) for last; do :; done; body="$(cat)"; case "$body" in *BROKEN*) echo 'ERROR 1064 (42000) at line 2' >&2; return 1 ;; esac; printf '%s\n' "$body" > "$DATA/$last.sql" ;;
  esac
}
)sh")
                                    .arg(m_folder);
        QProcess shell;
        // The functions come first in the same script, so a command that calls `mysql` or
        // `mysqldump` by its bare name gets them ahead of an installed program.
        shell.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), prelude + command});
        shell.waitForFinished(20000);
        const QString out = QString::fromUtf8(shell.readAllStandardOutput());
        const QString err = QString::fromUtf8(shell.readAllStandardError()).trimmed();
        // Tested before the exit code, so a matching command ends as killed even if it also
        // failed. Killed has no base class, so a handler for std::exception does not catch it.
        if (dies)
            throw Killed{};
        // The error output becomes the message, as in `mysqldump: Got error 2013`; standard output
        // is used only when there was none.
        if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
            throw CommandFailed(err.isEmpty() ? out : err);
        return out;
    }

    QStringList commandsWith(const QString& text) const
    {
        const std::lock_guard lock(m_mutex);
        return m_commands.filter(text);
    }

    // The program ends, as when killed, once a command with `text` has run: nothing after it runs, nor any clean-up.
    struct Killed {};
    // Set this only while no command is running, as run reads the text without the lock.
    void diesAfter(const QString& text) { m_diesAfter = text; }

    // Calls `work` just before a command with `text` runs.
    void before(const QString& text, std::function<void()> work) { m_before = {text, std::move(work)}; }

    // A command with `one` and a command with `other` each wait, at most ten seconds, until one of the other kind
    // is running too, so that they run at once if the caller runs them at once. Whether they ever did.
    void meet(const QString& one, const QString& other) { m_sides = {one, other}; }
    // Stays true once the two sides have overlapped, so it can be asked after both have ended.
    bool met() const
    {
        const std::lock_guard lock(m_mutex);
        return m_met;
    }

private:
    // A command of either side: counted as running from its start, while it waits for the other side, to its end.
    class Meeting {
    public:
        Meeting(ServerFolderRunner& runner, const QString& command)
            : m_runner(runner)
        {
            // An unset side is skipped, because an empty text would match any command. A command
            // that contains both texts counts for the second side.
            for (int side = 0; side < 2; ++side)
                if (!runner.m_sides[side].isEmpty() && command.contains(runner.m_sides[side]))
                    m_side = side;
            if (m_side < 0)
                return;
            // Counted before waiting: whichever side arrives second raises its own count, wakes
            // the first and finds its own condition already true.
            std::unique_lock lock(runner.m_mutex);
            ++runner.m_running[m_side];
            runner.m_changed.notify_all();
            // The wait gives up after ten seconds and lets the command go on, so a caller that
            // runs the two in turn gets a failed met() rather than a test that hangs.
            if (runner.m_changed.wait_for(lock, std::chrono::seconds(10),
                                          [&] { return runner.m_running[1 - m_side] > 0; }))
                runner.m_met = true;
        }
        // Also runs when run throws, so a failed or killed command does not stay counted. No one
        // is notified, since the waiters look only for a count that rises.
        ~Meeting()
        {
            if (m_side < 0)
                return;
            const std::lock_guard lock(m_runner.m_mutex);
            --m_runner.m_running[m_side];
        }
        // A copy would lower the count a second time.
        Meeting(const Meeting&) = delete;
        Meeting& operator=(const Meeting&) = delete;

    private:
        ServerFolderRunner& m_runner;
        // -1 for a command of neither side, which then neither waits nor is counted.
        int m_side = -1;
    };

    QString m_folder;
    QString m_diesAfter;
    std::optional<std::pair<QString, std::function<void()>>> m_before;
    std::array<QString, 2> m_sides;
    // Guards the recorded commands, the running counts and m_met; mutable so that the const
    // queries can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::array<int, 2> m_running{};
    bool m_met = false;
    QStringList m_commands;
};

struct DumpFixture {
    // Comes first because the members below build their paths from it, and it is destroyed last,
    // after the objects that use those paths.
    TemporaryFolder home;
    QString data = home.file(QStringLiteral("data"));
    ServerFolderRunner runner{data};
    // Kept apart from `runner`: it takes the commands of the drives alone, so a test can check
    // that none were sent without seeing the dump commands.
    FakeRunner drivesRunner;
    FakeClock clock;
    ExternalDatabase drives{{.runDirectory = home.file(QStringLiteral("run")),
                             .home = home.path(),
                             .runner = &drivesRunner,
                             .clock = &clock,
                             .toolFolders = {home.file(QStringLiteral("no-tools"))},
                             .launchdDomain = QStringLiteral("gui/501")}};
    MySQLClient client{{.runner = &runner,
                        .drives = &drives,
                        .localSocket = home.file(QStringLiteral("run/local.sock")),
                        .bootTime = [] { return std::optional<QDateTime>(); }}};
    // Read through the lambdas below at the time of the call, so a test can add or change records
    // after the fixture is built. The lambdas hold `this`, so a fixture must stay where it was
    // made.
    QMap<QString, OffloadRecord> records;
    DatabaseSniffer sniffer{
        {.records = [this] { return records; }, .mysqlDataPath = [this] { return data; }, .home = home.path()}};
    // The surroundings are the plainest possible: a site moves alone, a project is named after its
    // folder, and no site is held.
    DatabaseDump dumps{{.localRoot = home.file(QStringLiteral("Sites/db-dumps")),
                        .runner = &runner,
                        .client = &client,
                        .drives = &drives,
                        .sniffer = &sniffer,
                        .clock = &clock,
                        .surroundings = {
                            .records = [this] { return records; },
                            .membersToMove = [](const Domain& site) { return QList<Domain>{site}; },
                            .projectName = [](const QString& root) { return QFileInfo(root).fileName(); },
                            .requireNotHeld = [](const QString&) {},
                        }}};

    // The folder has to exist before the first command, or the shell could not create a database
    // file in it.
    DumpFixture() { QDir().mkpath(data); }

    // The returned Domain carries only a name and a folder; the database is named in the .env
    // alone. Calling it again with the same name replaces that .env.
    Domain site(const QString& name, const QString& database)
    {
        const QString folder = home.file(QStringLiteral("Sites/") + name);
        home.write(QStringLiteral("Sites/") + name + QStringLiteral("/.env"),
                   "DB_DATABASE=" + database.toUtf8() + '\n');
        return {.name = name, .path = folder};
    }

    // Writes the database as the server would hold it, without the closing line of a dump; the
    // `mysqldump` function adds that when it prints the file.
    void holds(const QString& database, const QByteArray& content) const
    {
        home.write(QStringLiteral("data/") + database + QStringLiteral(".sql"), content);
    }

    QByteArray content(const QString& database) const
    {
        return home.read(QStringLiteral("data/") + database + QStringLiteral(".sql"));
    }

    // gzip replaces the plain file with one of the same name plus .gz, so `new.SQL` comes back as
    // `new.SQL.gz`. With -f it overwrites an older result instead of asking.
    QString gzipped(const QString& name, const QByteArray& sql) const
    {
        const QString plain = home.write(name, sql);
        QProcess::execute(QStringLiteral("gzip"), {QStringLiteral("-f"), plain});
        return plain + QStringLiteral(".gz");
    }
};

} // namespace

TEST(DatabaseDump, ImportReplacesTheDatabaseAndKeepsASafetyDumpOfWhatWasThere)
{
    DumpFixture fixture;
    const Domain shop = fixture.site(QStringLiteral("shop.test"), QStringLiteral("shop"));
    fixture.holds(QStringLiteral("shop"), "CREATE TABLE old (a int);\n");

    // The extension is in capitals on purpose: the check of the file name must ignore case.
    const auto safety =
        fixture.dumps.importDump(shop, fixture.gzipped(QStringLiteral("new.SQL"), "CREATE TABLE fresh (a int);\n"));

    EXPECT_THAT(fixture.content(QStringLiteral("shop")).toStdString(), HasSubstr("fresh"));
    ASSERT_TRUE(safety);
    EXPECT_TRUE(QFileInfo(*safety).path().endsWith(u"/Sites/db-dumps/shop.test")) << safety->toStdString();
    // The dump root lies inside Sites; this rule makes an Apache that honours .htaccess files
    // refuse requests for what is in it.
    EXPECT_EQ(fixture.home.read(QStringLiteral("Sites/db-dumps/.htaccess")), "Require all denied\n");
}

TEST(DatabaseDump, AnImportRunAgainAfterOneCutOffInItsLoadNamesTheDumpOfWhatWasThereBefore)
{
    DumpFixture fixture;
    const Domain shop = fixture.site(QStringLiteral("shop.test"), QStringLiteral("shop"));
    fixture.holds(QStringLiteral("shop"), "CREATE TABLE precious (a int);\n");
    const QString file = fixture.home.write(QStringLiteral("new.sql"), "CREATE TABLE half (a int);\n");
    fixture.runner.diesAfter(QStringLiteral("--sandbox"));
    EXPECT_THROW(fixture.dumps.importDump(shop, file), ServerFolderRunner::Killed);
    fixture.runner.diesAfter({});
    // An import refused in between leaves that dump as the one of what was there.
    EXPECT_THAT(failureOf([&] {
                    fixture.dumps.importDump(shop, fixture.home.write(QStringLiteral("crm.sql"), "USE crm;\n"));
                }).toStdString(),
                HasSubstr("This file loads into the database 'crm'"));

    // The database may now hold the half-made import, so a dump taken at this point could not be
    // the answer. The dump written by the killed run must be returned, which its unpacked content
    // shows.
    const auto safety = fixture.dumps.importDump(shop, file);

    ASSERT_TRUE(safety);
    QProcess gunzip;
    gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), *safety});
    gunzip.waitForFinished();
    EXPECT_THAT(gunzip.readAllStandardOutput().toStdString(), HasSubstr("precious"));
    // One visible file in the folder means that the second run made no further dump.
    EXPECT_EQ(QDir(QFileInfo(*safety).path()).entryList(QDir::Files).size(), 1);
    // Settled: the next import dumps what is there now.
    EXPECT_NE(fixture.dumps.importDump(shop, file), safety);
}

// A safety dump that gzip finds damaged is no dump of what was there, however its last line reads.
TEST(DatabaseDump, AnImportRunAgainPassesOverADamagedDumpOfWhatWasThere)
{
    DumpFixture fixture;
    const Domain shop = fixture.site(QStringLiteral("shop.test"), QStringLiteral("shop"));
    // Thousands of different rows make the compressed file long, so that its middle byte lies in
    // the packed data and not in gzip's header or trailer.
    QByteArray rows;
    for (int row = 0; row < 20000; ++row)
        rows += "INSERT INTO precious VALUES (" + QByteArray::number(row) + ");\n";
    fixture.holds(QStringLiteral("shop"), rows);
    const QString file = fixture.home.write(QStringLiteral("new.sql"), "CREATE TABLE half (a int);\n");
    fixture.runner.diesAfter(QStringLiteral("--sandbox"));
    EXPECT_THROW(fixture.dumps.importDump(shop, file), ServerFolderRunner::Killed);
    fixture.runner.diesAfter({});
    const QString folder = fixture.home.file(QStringLiteral("Sites/db-dumps/shop.test"));
    const QStringList dumps = QDir(folder).entryList({QStringLiteral("*.sql.gz")}, QDir::Files);
    // Has to stop the test if it fails, as first() needs an entry.
    ASSERT_EQ(dumps.size(), 1);
    const QString damaged = folder + u'/' + dumps.first();
    QFile dump(damaged);
    ASSERT_TRUE(dump.open(QIODevice::ReadWrite));
    QByteArray bytes = dump.readAll();
    // Flips all eight bits of one byte. The size and name stay as they were, so only unpacking the
    // file can show the damage.
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0xff);
    dump.seek(0);
    dump.write(bytes);
    dump.close();

    EXPECT_NE(fixture.dumps.importDump(shop, file), damaged);
}

TEST(DatabaseDump, ImportThatCannotLoadPutsThePreviousDatabaseBack)
{
    for (const auto& [name, file] : {std::pair{"broken SQL", QByteArray("CREATE TABLE t (a int);\nBROKEN\n")},
                                     std::pair{"truncated gzip", QByteArray()}}) {
        SCOPED_TRACE(name);
        DumpFixture fixture;
        const Domain shop = fixture.site(QStringLiteral("shop.test"), QStringLiteral("shop"));
        fixture.holds(QStringLiteral("shop"), "CREATE TABLE precious (a int);\n");
        QString path;
        // Empty content marks the gzip case. The 4000 equal letters pack into a short file, and
        // half of it ends in the middle of the stream. The `mysql` function accepts whatever text
        // gets through, so here the failure has to come from gzip and not from the load.
        if (file.isEmpty()) {
            path = fixture.gzipped(QStringLiteral("cut.sql"), QByteArray(4000, 'x'));
            QFile cut(path);
            ASSERT_TRUE(cut.resize(cut.size() / 2));
        } else {
            path = fixture.home.write(QStringLiteral("broken.sql"), file);
        }

        EXPECT_THAT(failureOf([&] { fixture.dumps.importDump(shop, path); }).toStdString(),
                    HasSubstr("Dump failed: Import failed, previous database restored: "));
        // The load may already have replaced the content by the time it fails, so this shows that
        // the safety dump was loaded again.
        EXPECT_THAT(fixture.content(QStringLiteral("shop")).toStdString(), HasSubstr("precious"));
    }
}

TEST(DatabaseDump, RefusesImportsThatWouldReachAnotherDatabaseBeforeTouchingAnything)
{
    struct Case {
        const char* name;
        QString database;
        QByteArray file;
        const char* message;
        // Puts down the marker for `shop` whatever `database` says, so it has an effect only in a
        // case that uses that name.
        bool dumpFails = false;
    };
    // Such a dump switches databases itself, so its tables would land in crm even though the load
    // names shop.
    const QByteArray foreign = "CREATE DATABASE `crm`;\nUSE `crm`;\nCREATE TABLE t (a int);\n";
    const char* loadsElsewhere =
        "Dump failed: This file loads into the database 'crm', not 'shop'. Nothing was changed.";
    // The second case has two reasons to fail, the foreign file and the failing dump, and must
    // still report the first. The third spells the name `MySQL` to show that the server's own
    // names are matched without regard to case.
    for (const Case& test :
         {Case{"a dump made with --databases", QStringLiteral("shop"), foreign, loadsElsewhere},
          Case{"the same, of a database that cannot be dumped", QStringLiteral("shop"), foreign, loadsElsewhere, true},
          Case{"the server's own database", QStringLiteral("MySQL"), "CREATE TABLE t (a int);\n",
               "Dump failed: 'MySQL' is one of the database server's own databases."}}) {
        SCOPED_TRACE(test.name);
        DumpFixture fixture;
        const Domain shop = fixture.site(QStringLiteral("shop.test"), test.database);
        fixture.holds(test.database, "CREATE TABLE precious (a int);\n");
        if (test.dumpFails)
            fixture.home.write(QStringLiteral("data/shop.broken"), "");

        EXPECT_EQ(failureOf([&] {
                      fixture.dumps.importDump(shop, fixture.home.write(QStringLiteral("in.sql"), test.file));
                  }).toStdString(),
                  test.message);
        EXPECT_THAT(fixture.content(test.database).toStdString(), HasSubstr("precious"));
        EXPECT_TRUE(fixture.runner.commandsWith(QStringLiteral("DROP")).isEmpty());
        // The folder itself must be absent too, not merely empty.
        EXPECT_FALSE(QFileInfo::exists(fixture.dumps.localDirectory(shop))) << "a safety dump of an import not made";
    }
}

// The file to import is read for another database's USE while what it replaces is dumped, not after.
TEST(DatabaseDump, ReadsTheImportFileWhileItDumpsWhatItReplaces)
{
    DumpFixture fixture;
    const Domain shop = fixture.site(QStringLiteral("shop.test"), QStringLiteral("shop"));
    fixture.holds(QStringLiteral("shop"), "CREATE TABLE old (a int);\n");
    // The first text picks out the command that writes the dump, the second the search for USE
    // lines in the import file. Run in turn, the first would wait its ten seconds alone and met()
    // would stay false.
    fixture.runner.meet(QStringLiteral("| tee "), QStringLiteral("grep -a -i -E '^[[:space:]]*USE"));

    EXPECT_TRUE(
        fixture.dumps.importDump(shop, fixture.home.write(QStringLiteral("new.sql"), "CREATE TABLE t (a int);\n")));
    EXPECT_TRUE(fixture.runner.met());
    EXPECT_THAT(fixture.content(QStringLiteral("shop")).toStdString(), HasSubstr("CREATE TABLE t"));
}

TEST(DatabaseDump, ChecksTheImportFileBeforeAnythingElse)
{
    // No database file is made. The first file has content but the wrong extension, the second the
    // right extension but no content, so each refusal has a single cause.
    DumpFixture fixture;
    const Domain shop = fixture.site(QStringLiteral("shop.test"), QStringLiteral("shop"));
    EXPECT_EQ(failureOf([&] { fixture.dumps.importDump(shop, fixture.home.write(QStringLiteral("dump.txt"), "x")); }),
              u"Dump failed: Choose a .sql or .sql.gz file.");
    EXPECT_EQ(failureOf([&] { fixture.dumps.importDump(shop, fixture.home.write(QStringLiteral("dump.sql"), "")); }),
              u"Dump failed: dump.sql is missing or empty.");
}

TEST(DatabaseDump, ACompressedFileOfNothingIsNoDumpToImport)
{
    DumpFixture fixture;
    const Domain shop = fixture.site(QStringLiteral("shop.test"), QStringLiteral("shop"));
    fixture.holds(QStringLiteral("shop"), "CREATE TABLE precious (a int);\n");

    // gzip writes a header and a trailer even for no input, so the file on disk is not empty. Only
    // what it unpacks to can tell, and that has to be looked at before anything is dropped.
    EXPECT_EQ(failureOf([&] { fixture.dumps.importDump(shop, fixture.gzipped(QStringLiteral("nothing.sql"), "")); }),
              u"Dump failed: nothing.sql.gz is missing or empty.");
    EXPECT_THAT(fixture.content(QStringLiteral("shop")).toStdString(), HasSubstr("precious"));
    EXPECT_TRUE(fixture.runner.commandsWith(QStringLiteral("DROP")).isEmpty());

    // A file that is no gzip file at all goes on to its load, which fails and puts the database back.
    EXPECT_THAT(failureOf([&] {
                    fixture.dumps.importDump(shop, fixture.home.write(QStringLiteral("zip.sql.gz"), "PK\3\4 no dump"));
                }).toStdString(),
                HasSubstr("Import failed, previous database restored"));
    EXPECT_THAT(fixture.content(QStringLiteral("shop")).toStdString(), HasSubstr("precious"));
}

TEST(DatabaseDump, ADumpWithoutContentIsRemovedAndNeverCountsAsGood)
{
    DumpFixture fixture;
    const Domain shop = fixture.site(QStringLiteral("shop.test"), QStringLiteral("shop"));
    fixture.holds(QStringLiteral("shop"), "");
    // With no content and no closing line the dump command succeeds and prints nothing. No exit
    // code gives it away, so the result itself must be checked.
    fixture.home.write(QStringLiteral("data/shop.cut"), "");

    EXPECT_EQ(failureOf([&] { fixture.dumps.dumpAndDrop(shop, QStringLiteral("shop")); }),
              u"Dump failed: The dump file is empty.");
    // dumpAndDrop may drop only after the dump has passed its checks, so the database must still
    // be there.
    EXPECT_TRUE(QFileInfo::exists(fixture.home.file(QStringLiteral("data/shop.sql"))));
    EXPECT_TRUE(QDir(fixture.dumps.localDirectory(shop)).entryList(QDir::Files).isEmpty());
}

TEST(DatabaseDump, AFailedDumpLeavesNoFileAndDropsNothing)
{
    DumpFixture fixture;
    const Domain shop = fixture.site(QStringLiteral("shop.test"), QStringLiteral("shop"));
    fixture.holds(QStringLiteral("shop"), "CREATE TABLE t (a int);\n");
    // Makes `mysqldump` return 2 and print to its error output, which is the text expected in the
    // message.
    fixture.home.write(QStringLiteral("data/shop.broken"), "");

    EXPECT_EQ(failureOf([&] { fixture.dumps.dumpAndDrop(shop, QStringLiteral("shop")); }),
              u"Dump failed: Command failed: mysqldump: Got error 2013");
    EXPECT_TRUE(QFileInfo::exists(fixture.home.file(QStringLiteral("data/shop.sql"))));
    EXPECT_TRUE(QDir(fixture.dumps.localDirectory(shop)).entryList(QDir::Files).isEmpty());
}

TEST(DatabaseDump, ADumpCutShortNeverTakesADumpsName)
{
    // The dump program stops early but gzip closes its file cleanly; then the same, with the program itself ended
    // straight after the dump command, before any check or clean-up.
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "cut short");
        DumpFixture fixture;
        const Domain shop = fixture.site(QStringLiteral("shop.test"), QStringLiteral("shop"));
        fixture.holds(QStringLiteral("shop"), "CREATE TABLE t (a int);\n");
        fixture.home.write(QStringLiteral("data/shop.cut"), "");
        const QString folder = fixture.dumps.localDirectory(shop);
        // Lists the folder anew at each call. Names that start with a dot are left out, so an
        // unfinished file under a hidden name does not count as a dump.
        const auto dumps = [&] { return QDir(folder).entryList({QStringLiteral("*.sql.gz")}, QDir::Files); };

        if (killed) {
            // The command that writes the file runs to its end, then Killed stops the steps that
            // would check the result.
            fixture.runner.diesAfter(QStringLiteral("| tee "));
            EXPECT_THROW(fixture.dumps.dumpAndDrop(shop, QStringLiteral("shop")), ServerFolderRunner::Killed);
            EXPECT_EQ(dumps(), QStringList());
            fixture.runner.diesAfter({});
        } else {
            EXPECT_EQ(failureOf([&] { fixture.dumps.dumpAndDrop(shop, QStringLiteral("shop")); }),
                      u"Dump failed: The dump file is cut short.");
            // Here the program lives on to clean up, so not even a hidden file may remain. After a
            // kill, only the visible dump names are checked.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
        EXPECT_TRUE(QFileInfo::exists(fixture.home.file(QStringLiteral("data/shop.sql"))));
        // The database is still cut short, so dumping all sites must report a failure and leave no
        // folder behind.
        const auto all = fixture.dumps.dumpAll({shop}, [](const QString&) {});
        EXPECT_TRUE(all.outcomes.value(0).failed);
        EXPECT_FALSE(QFileInfo::exists(all.folder));

        // A whole dump afterwards gets a name of its own, whatever the earlier run left.
        QFile::remove(fixture.home.file(QStringLiteral("data/shop.cut")));
        const QString file = fixture.dumps.dump(shop);
        EXPECT_EQ(dumps(), QStringList{QFileInfo(file).fileName()});
        // gzip turns empty piped input into 20 bytes, so a size above zero alone would prove
        // nothing.
        EXPECT_TRUE(QFileInfo(file).size() > 20);
    }
}

// tee passes the whole dump on to its check when it cannot write the file; only its failure tells.
TEST(DatabaseDump, ADumpThatCannotBeWrittenNeverTakesADumpsName)
{
    DumpFixture fixture;
    const Domain shop = fixture.site(QStringLiteral("shop.test"), QStringLiteral("shop"));
    fixture.holds(QStringLiteral("shop"), "CREATE TABLE t (a int);\n");
    const QDir folder(fixture.dumps.localDirectory(shop));
    // Swaps the unfinished file for a folder of the same name just before the command runs, so tee
    // cannot open it. This relies on the hidden `.partial` file being there before that command
    // starts; without one the loop does nothing and the dump succeeds.
    fixture.runner.before(QStringLiteral("| tee "), [&] {
        for (const QString& partial : folder.entryList({QStringLiteral(".*.partial")}, QDir::Files | QDir::Hidden)) {
            QFile::remove(folder.filePath(partial));
            folder.mkdir(partial);
        }
    });

    EXPECT_THAT(failureOf([&] { fixture.dumps.dumpAndDrop(shop, QStringLiteral("shop")); }).toStdString(),
                HasSubstr("Dump failed: Command failed: tee: "));
    EXPECT_TRUE(QFileInfo::exists(fixture.home.file(QStringLiteral("data/shop.sql"))));
    EXPECT_EQ(folder.entryList({QStringLiteral("*.sql.gz")}, QDir::Files), QStringList());
}

TEST(DatabaseDump, TwoDumpsInOneSecondKeepBothFiles)
{
    DumpFixture fixture;
    const Domain shop = fixture.site(QStringLiteral("shop.test"), QStringLiteral("shop"));
    fixture.holds(QStringLiteral("shop"), "CREATE TABLE t (a int);\n");

    const QString first = fixture.dumps.dump(shop);
    const QString second = fixture.dumps.dump(shop);

    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo(first).size() > 20 && QFileInfo(second).size() > 20);
    // The second name still contains the whole usual name, so whatever sets the two apart stands
    // outside the database name and the time.
    EXPECT_THAT(second.toStdString(), HasSubstr("shop_20261221_042937.sql.gz"));
}

TEST(DatabaseDump, DumpAllSharesOneFilePerDatabaseAndSaysWhyASiteWasSkipped)
{
    DumpFixture fixture;
    fixture.holds(QStringLiteral("shop"), "CREATE TABLE t (a int);\n");
    fixture.holds(QStringLiteral("gone"), "CREATE TABLE t (a int);\n");
    fixture.home.write(QStringLiteral("data/gone.broken"), "");
    // Four situations in one run: the first two sites share a database, the third has no folder
    // and so no .env, and the fourth has a database whose dump fails.
    const QList<Domain> sites{fixture.site(QStringLiteral("a.test"), QStringLiteral("shop")),
                              fixture.site(QStringLiteral("b.test"), QStringLiteral("shop")),
                              {.name = QStringLiteral("c.test"), .path = fixture.home.file(QStringLiteral("none"))},
                              fixture.site(QStringLiteral("d.test"), QStringLiteral("gone"))};
    QStringList progress;

    const auto run = fixture.dumps.dumpAll(sites, [&](const QString& line) { progress.append(line); });

    // The total counts all sites given, including those that will be skipped. The line ends in the
    // single character U+2026, not in three dots.
    EXPECT_EQ(progress.first(), QStringLiteral("Dumping a.test (1/4)") + QChar(0x2026));
    ASSERT_EQ(run.outcomes.size(), 4);
    // The second site gets the path of the first one's file, and its note says why there is no
    // dump of its own.
    EXPECT_EQ(run.outcomes[0].file, run.outcomes[1].file);
    EXPECT_EQ(run.outcomes[1].note, u"shares a database dumped above");
    EXPECT_EQ(run.outcomes[2].note, u"no database");
    // Having no database is a reason to skip a site, not a failure; only the site whose dump broke
    // counts as failed and has no file.
    EXPECT_FALSE(run.outcomes[2].failed);
    EXPECT_TRUE(run.outcomes[3].failed);
    EXPECT_FALSE(run.outcomes[3].file);
    EXPECT_TRUE(QFileInfo(run.folder).isDir());
}

TEST(DatabaseDump, DumpAllThatWritesNoDumpLeavesNoFolder)
{
    DumpFixture fixture;
    fixture.holds(QStringLiteral("gone"), "CREATE TABLE t (a int);\n");
    fixture.home.write(QStringLiteral("data/gone.broken"), "");
    // One site fails and the other is skipped, so neither leaves a file that would justify the
    // folder.
    const QList<Domain> sites{fixture.site(QStringLiteral("d.test"), QStringLiteral("gone")),
                              {.name = QStringLiteral("c.test"), .path = fixture.home.file(QStringLiteral("none"))}};

    const auto run = fixture.dumps.dumpAll(sites, [](const QString&) {});

    ASSERT_TRUE(run.outcomes[0].failed);
    EXPECT_FALSE(QFileInfo::exists(run.folder));
}

TEST(DatabaseDump, KeepsADatabaseThatAnotherSiteMayStillUse)
{
    DumpFixture fixture;
    fixture.holds(QStringLiteral("shop"), "x");
    const Domain shop = fixture.site(QStringLiteral("shop.test"), QStringLiteral("shop"));
    const Domain other = fixture.site(QStringLiteral("other.test"), QStringLiteral("Shop"));
    const Domain remote = fixture.site(QStringLiteral("remote.test"), QStringLiteral("shop"));
    // Replaces the .env that site() wrote: the database name is the same, but the host is another
    // machine.
    fixture.home.write(QStringLiteral("Sites/remote.test/.env"), "DB_DATABASE=shop\nDB_HOST=192.168.1.20\n");

    EXPECT_EQ(fixture.dumps.removableDatabase(shop, {shop}), u"shop");
    EXPECT_FALSE(fixture.dumps.removableDatabase(shop, {shop, other})) << "names differ only in case";
    EXPECT_FALSE(fixture.dumps.removableDatabase(remote, {remote}));
    // Two sites on one folder read the same .env, so the database is still in use by the second
    // even though its name differs.
    EXPECT_FALSE(fixture.dumps.removableDatabase(shop, {shop, {.name = QStringLiteral("x"), .path = shop.path}}));
    fixture.home.write(QStringLiteral("Sites/shop.test/.env"), "DB_DATABASE=mysql\n");
    EXPECT_FALSE(fixture.dumps.removableDatabase(shop, {shop}));
}

TEST(DatabaseDump, ArchivedAndDisconnectedSitesAreNotDumped)
{
    DumpFixture fixture;
    const Domain shop = fixture.site(QStringLiteral("shop.test"), QStringLiteral("shop"));
    // The folder named here is never created, which is how the drive appears disconnected. The
    // mode is left at its default, which is not archive.
    OffloadRecord record{.domainName = shop.name,
                         .offloadPath = fixture.home.file(QStringLiteral("Volumes/Gone/shop")),
                         .database = QStringLiteral("shop"),
                         .dbInstance = QStringLiteral("0a1b2c3d")};
    fixture.records.insert(shop.name, record);
    EXPECT_EQ(failureOf([&] { fixture.dumps.dump(shop); }).toStdString(),
              "The drive is not connected: " + record.offloadPath.toStdString());
    EXPECT_TRUE(fixture.drivesRunner.commands().isEmpty()) << "its server is not started";

    // The map holds its own copy, so the changed record has to be inserted again. The path is
    // still missing, yet the message must now speak of the archive.
    record.mode = OffloadMode::archive;
    fixture.records.insert(shop.name, record);
    EXPECT_THAT(failureOf([&] { fixture.dumps.dump(shop); }).toStdString(), HasSubstr("is archived"));
}

TEST(DatabaseDump, MovesDumpFoldersWithoutOverwritingAndGuardsTheLocalRoot)
{
    DumpFixture fixture;
    fixture.home.write(QStringLiteral("drive/database-dumps/shop.sql.gz"), "new");
    fixture.home.write(QStringLiteral("Sites/db-dumps/shop/shop.sql.gz"), "old");
    fixture.home.write(QStringLiteral("Sites/db-dumps/shop/1-shop.sql.gz"), "older");

    fixture.dumps.restoreDriveDumps(fixture.home.file(QStringLiteral("drive/database-dumps")), QStringLiteral("shop"));

    // Both `shop.sql.gz` and `1-shop.sql.gz` are taken, so the moved file gets the next free
    // number, 2.
    EXPECT_EQ(fixture.home.read(QStringLiteral("Sites/db-dumps/shop/2-shop.sql.gz")), "new");
    EXPECT_EQ(fixture.home.read(QStringLiteral("Sites/db-dumps/shop/shop.sql.gz")), "old");
    // Once its file has moved, the source folder goes as well.
    EXPECT_FALSE(QFileInfo::exists(fixture.home.file(QStringLiteral("drive/database-dumps"))));
    EXPECT_TRUE(QFileInfo::exists(fixture.home.file(QStringLiteral("Sites/db-dumps/.htaccess"))));
}

TEST(DatabaseDump, TellsLocalHosts)
{
    // No host at all counts as local, as do other spellings of localhost and a port after the
    // name. The bare IPv6 loopback has colons that do not start a port.
    for (const char* host : {"", "::1", "localhost", "LocalHost:3306", "127.0.0.1:8889"})
        EXPECT_TRUE(DatabaseDump::isLocalHost(QString::fromUtf8(host))) << host;
    for (const char* host : {"[::1]", "192.168.1.20", "db.example"})
        EXPECT_FALSE(DatabaseDump::isLocalHost(QString::fromUtf8(host))) << host;
}
