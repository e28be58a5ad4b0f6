#pragma once

#include "VintoraCore/Help/CommandHelp.h"

#include <QList>
#include <QStringList>
#include <QStringView>
#include <QTextStream>

#include <optional>

// The help of the command-line tool `vnta`: one fixed catalogue of its commands in groups, the overview the tool
// prints when it is started without a command, the text of one entry, and the answer to a help request. The tool
// and the app's help window both read it, so they never disagree. Everything here may be used from any thread.
//
// Each printing function has a form that writes to standard output and one that writes to `out`.
class CLIHelp {
public:
    CLIHelp() = delete;

    struct Group {
        QString title;
        QList<CommandHelp> commands;
    };

    // The groups in the order they are shown, each with its entries in order.
    static const QList<Group>& groups();
    // Every entry of every group, in that same order.
    static const QList<CommandHelp>& all();

    // The first entry named exactly `name`. Names are unique but for `import`, which is both a site import and a
    // database import: this finds the former, and `entries` finds both.
    static std::optional<CommandHelp> entry(QStringView name);
    static QList<CommandHelp> entries(QStringView name);

    // The entry's whole help: its name and summary, its usage lines, then its details and examples when it has
    // any, without a final line break.
    static QString text(const CommandHelp& help);

    static void printOverview();
    static void printOverview(QTextStream& out);
    // `text` of the entry and a line break.
    static void printDetail(const CommandHelp& help);
    static void printDetail(const CommandHelp& help, QTextStream& out);

    // Whether the tool's whole argument list, program path first, asks for help: "help", "--help" or "-h" as the
    // first argument, or "--help" or "-h" anywhere after a command word. When it does, this prints the answer and
    // returns the exit status: 0, or 1 for a command that has no entry. Otherwise it prints nothing and returns
    // nothing, and the tool goes on to run the command.
    static std::optional<int> handle(const QStringList& arguments);
    static std::optional<int> handle(const QStringList& arguments, QTextStream& out);
};
