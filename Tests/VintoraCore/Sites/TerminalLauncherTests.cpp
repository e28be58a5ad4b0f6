#include "VintoraCore/Sites/TerminalLauncher.h"

#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(TerminalLauncher, OpensTheFolderThatHoldsTheProject)
{
    TemporaryFolder folder;
    folder.write("project/composer.json", "{}");
    QDir().mkpath(folder.file("project/Public"));
    QDir().mkpath(folder.file("project/src"));
    folder.write("own/public/composer.json", "{}");
    for (const auto& [docroot, expected] :
         {std::pair{"project/Public", "project"}, std::pair{"project/src", "project/src"},
          std::pair{"own/public", "own/public"}, std::pair{"project", "project"}}) {
        SCOPED_TRACE(docroot);
        EXPECT_EQ(TerminalLauncher::workingDirectory(folder.file(docroot)), folder.file(expected));
    }
}
