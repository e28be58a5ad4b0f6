#include "vintora/Kit/Finding.h"
#include "vintora/Settings/CommandHelpWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gmock/gmock.h>

namespace {

const QList<CLIHelp::Group> catalogue{
    {"Sites",
     {{.name = "add", .usage = {"vnta add <site> <folder>"}, .summary = "Add a site."},
      {.name = "import", .usage = {"vnta import"}, .summary = "Take over the sites Apache serves."}}},
    {"Databases",
     {{.name = "import",
       .usage = {"vnta import <database> <file>"},
       .summary = "Load a dump into a database.",
       .examples = {"vnta import shop ~/Dumps/shop.sql.gz"}}}},
};

QStringList titles(const QList<CLIHelp::Group>& groups)
{
    QStringList names;
    for (const auto& group : groups)
        for (const auto& help : group.commands)
            names.append(group.title + "/" + help.name);
    return names;
}

} // namespace

TEST(CommandHelpCatalog, FindsByNameSummaryOrWholeTextInAnyCase)
{
    for (const auto& [query, found] : {
             std::pair{QString("  \t"), QStringList{"Sites/add", "Sites/import", "Databases/import"}},
             std::pair{QString("IMPORT"), QStringList{"Sites/import", "Databases/import"}},
             std::pair{QString("dumps/shop"), QStringList{"Databases/import"}},
             std::pair{QString("nothing like it"), QStringList{}},
         }) {
        SCOPED_TRACE(query.toStdString());
        EXPECT_EQ(titles(filteredHelp(catalogue, query)), found);
    }
    EXPECT_TRUE(filteredHelp(catalogue, "add\n").isEmpty());
}

TEST(CommandHelpWindow, ShowsTheChosenRowsOwnEntryAndKeepsItThroughASearch)
{
    CommandHelpWindow window(catalogue);
    EXPECT_EQ(window.selection(), (CommandHelpKey{"Sites", "add"}));
    EXPECT_TRUE(window.shownText().startsWith("vnta add: Add a site."));

    auto* list = window.findChild<QTreeView*>();
    const QModelIndex databaseImport = list->model()->index(0, 0, list->model()->index(1, 0));
    list->setCurrentIndex(databaseImport);
    EXPECT_EQ(window.selection(), (CommandHelpKey{"Databases", "import"}));
    EXPECT_TRUE(window.shownText().startsWith("vnta import: Load a dump into a database."));

    window.findChild<QLineEdit*>()->setText("nothing like it");
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_TRUE(window.shownText().startsWith("vnta import: Load a dump"));

    QApplication::clipboard()->setText("old");
    QPushButton* copy = buttonTitled(window, "Copy");
    ASSERT_TRUE(copy);
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), window.shownText());
}

TEST(CommandHelpWindow, TheArrowKeysChooseTheCommandShown)
{
    CommandHelpWindow window(catalogue);
    window.show();
    auto* list = window.findChild<QTreeView*>();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(window.selection(), (CommandHelpKey{"Sites", "import"}));
    EXPECT_TRUE(window.shownText().startsWith("vnta import: Take over the sites Apache serves."));
}
