#include "vintora/Models/PHPDraft.h"

#include <gmock/gmock.h>

namespace {

using Server = SiteEnvironment::Server;
using Mode = SiteEnvironment::Mode;

PHPDraft draft(const QString& version, QList<std::pair<QString, QString>> rows = {})
{
    PHPDraft made;
    made.version = version;
    for (const auto& [key, value] : rows)
        made.iniRows.append({.key = key, .value = value});
    return made;
}

} // namespace

TEST(PHPDraft, WithoutAVersionThereIsNothingToStore)
{
    PHPDraft busy = draft("", {{"memory_limit", "256M"}});
    busy.server = Server::nginx;
    busy.frontController = false;
    EXPECT_EQ(busy.environment(), std::nullopt);
}

TEST(PHPDraft, OverridesAreTrimmedOfBlanksAndTheLaterKeyWins)
{
    const auto env = draft("8.3", {{" \tmemory_limit ", "\t256M "},
                                   {"   ", "dropped"},
                                   {"upload_max_filesize", "8M"},
                                   {"upload_max_filesize", "64M"},
                                   {"error_log", "a\n"}})
                         .environment();
    ASSERT_TRUE(env);
    EXPECT_EQ(env->iniOverrides,
              (QMap<QString, QString>{{"memory_limit", "256M"}, {"upload_max_filesize", "64M"}, {"error_log", "a\n"}}));
    EXPECT_EQ(env->phpVersion, "8.3");
}

TEST(PHPDraft, StoredEnvironmentGivesRowsInKeyOrderWithNewIds)
{
    const SiteEnvironment stored{.phpVersion = "8.2", .mode = Mode::pro, .iniOverrides = {{"b", "2"}, {"a", "1"}}};
    const PHPDraft first(stored);
    const PHPDraft second(stored);
    ASSERT_EQ(first.iniRows.size(), 2);
    EXPECT_EQ(first.iniRows[0].key, "a");
    EXPECT_EQ(first.iniRows[1].key, "b");
    EXPECT_NE(first.iniRows[0].id, second.iniRows[0].id);
    EXPECT_EQ(first.base, stored);
    EXPECT_EQ(first.environment(), stored);
    EXPECT_EQ(PHPDraft(std::nullopt), PHPDraft());
}

TEST(PHPDraft, ModeFollowsTheServer)
{
    struct Case {
        const char* name;
        Server stored;
        Mode storedMode;
        Server chosen;
        bool overrides;
        Mode mode;
    };
    for (const auto& [name, stored, storedMode, chosen, overrides, mode] : {
             Case{"nginx is always pro", Server::apache, Mode::easy, Server::nginx, false, Mode::pro},
             Case{"leaving nginx without overrides", Server::nginx, Mode::pro, Server::apache, false, Mode::easy},
             Case{"leaving nginx with overrides", Server::nginx, Mode::pro, Server::apache, true, Mode::pro},
             Case{"staying on Apache", Server::apache, Mode::pro, Server::apache, false, Mode::pro},
         }) {
        SCOPED_TRACE(name);
        PHPDraft edited(SiteEnvironment{.phpVersion = "8.3", .mode = storedMode, .server = stored});
        edited.server = chosen;
        if (overrides)
            edited.iniRows.append({.key = "k", .value = "v"});
        EXPECT_EQ(edited.environment()->mode, mode);
    }
}
