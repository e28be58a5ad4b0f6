#include "VintoraCore/Help/CLIHelp.h"

#include "Kit/Matchers.h"
#include "Kit/Printing.h"

#include <gmock/gmock.h>

namespace {

struct Printed {
    std::optional<int> status;
    QString text;
};

Printed handled(const QStringList& arguments)
{
    QString text;
    QTextStream out(&text);
    const auto status = CLIHelp::handle(arguments, out);
    out.flush();
    return {status, text};
}

QString overview()
{
    QString text;
    QTextStream out(&text);
    CLIHelp::printOverview(out);
    out.flush();
    return text;
}

QString detail(const QString& name)
{
    const auto help = CLIHelp::entry(name);
    return help ? CLIHelp::text(*help) + u'\n' : QString();
}

} // namespace

TEST(CLIHelp, CatalogueHoldsSixGroupsOfThirtyFiveCommands)
{
    QStringList titles;
    QList<qsizetype> sizes;
    for (const auto& group : CLIHelp::groups()) {
        titles << group.title;
        sizes << group.commands.size();
    }
    EXPECT_EQ(titles, QStringList({"Hosts", "Apache and system", "Backups", "Offload to a drive", "Databases",
                                   "PHP environment"}));
    EXPECT_EQ(sizes, QList<qsizetype>({8, 6, 2, 9, 2, 8}));
    ASSERT_EQ(CLIHelp::all().size(), 35);
    EXPECT_EQ(CLIHelp::all().front().name, "list");
    EXPECT_EQ(CLIHelp::all().back().name, "template");
}

TEST(CLIHelp, EveryUsageLineStartsWithItsCommandAndOnlyImportHasTwoEntries)
{
    QStringList names;
    for (const CommandHelp& help : CLIHelp::all()) {
        SCOPED_TRACE(help.name.toStdString());
        ASSERT_FALSE(help.usage.isEmpty());
        for (const QString& line : help.usage)
            EXPECT_TRUE(line.startsWith("vnta " + help.name)) << line.toStdString();
        names << help.name;
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 34);
    EXPECT_EQ(CLIHelp::entries(u"import").size(), 2);
    EXPECT_EQ(CLIHelp::entry(u"import")->summary, "Take simple sites Apache already serves into Vintora.");
    EXPECT_FALSE(CLIHelp::entry(u"SSL")) << "names are matched exactly";
}

TEST(CLIHelp, OverviewListsEveryGroupInOneNameColumn)
{
    const QString text = overview();
    EXPECT_TRUE(text.startsWith("Usage: vnta <command> [arguments]\n"
                                "       vnta help <command>\n"
                                "       vnta <command> --help\n"
                                "\n"
                                "Hosts:\n"
                                "  list             List all hosts.\n"
                                "  stats            Show a table of hosts with sizes and offload status.\n"))
        << text.toStdString();
    EXPECT_THAT(text, ContainsText("\n  recover-offload  Re-link an orphaned offload folder.\n"));
    EXPECT_THAT(text, ContainsText("\n"
                                   "\n"
                                   "Databases:\n"
                                   "  dump             Dump a site's database, or every site's.\n"
                                   "  import           Replace a site's database with a .sql or .sql.gz file.\n"
                                   "\n"
                                   "PHP environment:\n"));
    EXPECT_TRUE(text.endsWith("  template         Set up a site from a template (WordPress, Drupal, Laravel, Joomla, "
                              "Symfony, ...).\n"
                              "\n"
                              "Run `vnta help <command>` for arguments, options and examples.\n"));
    EXPECT_EQ(text.count('\n'), 3 + 6 * 2 + 35 + 2);
}

TEST(CLIHelp, EntryTextShowsOnlyTheSectionsItHas)
{
    EXPECT_EQ(detail("ssl"), "vnta ssl: Enable or disable SSL for a host.\n"
                             "\n"
                             "Usage:\n"
                             "  vnta ssl <name> on|off\n"
                             "\n"
                             "  Turning SSL on generates a certificate with mkcert.\n"
                             "\n"
                             "Examples:\n"
                             "  vnta ssl mysite.test on\n");
    EXPECT_EQ(detail("open"), "vnta open: Open a host in the default browser.\n"
                              "\n"
                              "Usage:\n"
                              "  vnta open <name>\n");
    EXPECT_EQ(detail("info"), "vnta info: Show the vhost config block for a host.\n"
                              "\n"
                              "Usage:\n"
                              "  vnta info <name>\n"
                              "\n"
                              "Examples:\n"
                              "  vnta info mysite.test\n");
    EXPECT_EQ(detail("rename-folder"),
              "vnta rename-folder: Rename a drive folder with spaces that holds offloaded sites.\n"
              "\n"
              "Usage:\n"
              "  vnta rename-folder <folder> [<new-name>] [--yes] [--close-sessions]\n"
              "  vnta rename-folder --finish | --rollback\n"
              "\n"
              "  Renames the folder and updates vhosts, offload records, the drive database and site links. The "
              "sites are down until it finishes.\n"
              "  <new-name>        Defaults to the old name with each space replaced by a hyphen.\n"
              "  --yes             Do not ask for confirmation.\n"
              "  --close-sessions  Ask your own processes that use the folder to quit.\n"
              "  --finish, --rollback  Complete or undo a rename that was interrupted.\n"
              "\n"
              "Examples:\n"
              "  vnta rename-folder \"/Volumes/Big/sites offloaded\"\n");
}

TEST(CLIHelp, AnswersOnlyHelpRequests)
{
    const QString ssl = detail("ssl");
    const QString unknown = "Unknown command: frobnicate\n\n" + overview();
    struct Case {
        const char* name;
        QStringList arguments;
        std::optional<int> status;
        QString printed;
    };
    for (const auto& [name, arguments, status, printed] : {
             Case{"no command at all", {"vnta"}, std::nullopt, ""},
             Case{"an empty argument list", {}, std::nullopt, ""},
             Case{"an ordinary command", {"vnta", "ssl", "mysite.test", "on"}, std::nullopt, ""},
             Case{"help as a later word", {"vnta", "ssl", "help"}, std::nullopt, ""},
             Case{"help alone", {"vnta", "help"}, 0, overview()},
             Case{"--help alone", {"vnta", "--help"}, 0, overview()},
             Case{"-h alone", {"vnta", "-h"}, 0, overview()},
             Case{"help and a command", {"vnta", "help", "ssl"}, 0, ssl},
             Case{"words after the command are ignored", {"vnta", "help", "ssl", "on", "--bogus"}, 0, ssl},
             Case{"-h with a command", {"vnta", "-h", "ssl"}, 0, ssl},
             Case{"--help after the command", {"vnta", "ssl", "--help"}, 0, ssl},
             Case{"-h as an option's value", {"vnta", "ssl", "mysite.test", "on", "-h"}, 0, ssl},
             Case{"an unknown command after help", {"vnta", "help", "frobnicate"}, 1, unknown},
             Case{"an unknown command before -h", {"vnta", "frobnicate", "x", "-h"}, 1, unknown},
             Case{"a command in the wrong case", {"vnta", "help", "SSL"}, 1, "Unknown command: SSL\n\n" + overview()},
         }) {
        SCOPED_TRACE(name);
        const auto answer = handled(arguments);
        EXPECT_EQ(answer.status, status);
        EXPECT_EQ(answer.text, printed);
    }
}

TEST(CLIHelp, HelpForImportShowsTheSiteImportAndTheDatabaseImport)
{
    const auto both = CLIHelp::entries(u"import");
    ASSERT_EQ(both.size(), 2);
    const QString expected = CLIHelp::text(both[0]) + "\n\n" + CLIHelp::text(both[1]) + "\n";
    EXPECT_THAT(expected, ContainsText("vnta import <name> <file.sql|file.sql.gz>"));

    for (const QStringList& arguments : {QStringList{"vnta", "help", "import"}, QStringList{"vnta", "import", "-h"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const auto answer = handled(arguments);
        EXPECT_EQ(answer.status, 0);
        EXPECT_EQ(answer.text, expected);
    }
}

TEST(CLIHelp, PrintsToStandardOutputBeforeItReturns)
{
    testing::internal::CaptureStdout();
    const auto status = CLIHelp::handle({"vnta", "ssl", "--help"});
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(QString::fromStdString(printed), detail("ssl"));
}
