#include "VintoraCore/Apache/ApacheModules.h"

#include "Kit/FakeRunner.h"
#include "Kit/Matchers.h"
#include "Kit/Printing.h"
#include "Kit/TemporaryFolder.h"
#include "VintoraCore/Apache/ApacheConfBackup.h"

#include <gmock/gmock.h>

using namespace ApacheModules;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

namespace {

const QString proxyOff = "#LoadModule proxy_module lib/httpd/modules/mod_proxy.so\n";
const QString fcgiOff = "#LoadModule proxy_fcgi_module lib/httpd/modules/mod_proxy_fcgi.so\n";
const QString loaded = "Loaded Modules:\n core_module (static)\n proxy_module (shared)\n proxy_fcgi_module (shared)\n";

ModuleError::Kind failureOf(const std::function<void()>& work, QString* message = nullptr)
{
    try {
        work();
    } catch (const ModuleError& failure) {
        if (message)
            *message = failure.message();
        return failure.kind();
    }
    ADD_FAILURE() << "no ModuleError";
    return ModuleError::Kind::configMissing;
}

// Answers `httpd -M` from a list, one reply per call; an empty reply is a failed query.
FakeRunner::Reply queries(QStringList replies)
{
    auto left = std::make_shared<QStringList>(std::move(replies));
    return [left](const QString&) {
        const QString reply = left->isEmpty() ? QString() : left->takeFirst();
        if (reply.isEmpty())
            throw Error("Command failed: httpd: could not open configuration");
        return reply;
    };
}

} // namespace

TEST(ApacheModules, AddingLoadLines)
{
    struct Case {
        const char* name;
        QString text;
        QStringList missing;
        QString result;
    };
    for (const auto& [name, text, missing, result] : {
             Case{"disabled lines are enabled in place", "A\n" + proxyOff + fcgiOff + "B\n", requiredModules,
                  "A\nLoadModule proxy_module lib/httpd/modules/mod_proxy.so\n"
                  "LoadModule proxy_fcgi_module lib/httpd/modules/mod_proxy_fcgi.so\nB\n"},
             Case{"indent and blank after the hash go",
                  "    # LoadModule proxy_module lib/httpd/modules/mod_proxy.so\r\n",
                  {"proxy_module"},
                  "LoadModule proxy_module lib/httpd/modules/mod_proxy.so\r\n"},
             Case{"two hashes are a comment",
                  "##LoadModule proxy_module x.so",
                  {"proxy_module"},
                  "##LoadModule proxy_module x.so\nLoadModule proxy_module lib/httpd/modules/mod_proxy.so\n"},
             Case{"a live line in any case counts",
                  "loadmodule proxy_module x.so\n",
                  {"proxy_module"},
                  "loadmodule proxy_module x.so\n"},
             Case{"names are exact",
                  "LoadModule Proxy_Module x.so\n",
                  {"proxy_module"},
                  "LoadModule Proxy_Module x.so\nLoadModule proxy_module lib/httpd/modules/mod_proxy.so\n"},
             Case{"appended in order", "A", nginxProxyModules,
                  "A\nLoadModule proxy_module lib/httpd/modules/mod_proxy.so\n"
                  "LoadModule proxy_fcgi_module lib/httpd/modules/mod_proxy_fcgi.so\n"
                  "LoadModule proxy_http_module lib/httpd/modules/mod_proxy_http.so\n"},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(addingLoadModules(text, "/opt/homebrew", missing), result);
    }
    EXPECT_THAT(modulesInConfig("LoadModule proxy_module x.so\n" + fcgiOff, requiredModules),
                UnorderedElementsAre("proxy_module"));
}

TEST(ApacheModules, ConfiguredUser)
{
    struct Case {
        QString text;
        std::optional<QString> user;
    };
    for (const auto& [text, user] : {
             Case{"User _www\nUser \"dev\"\n", "dev"},
             Case{"USER 'dev'", "dev"},
             Case{"Listen 80\r\nUser dev\r\nGroup staff\r\n", "dev"},
             Case{"# User dev", std::nullopt},
             Case{"User", std::nullopt},
         }) {
        EXPECT_EQ(configuredUser(text), user) << text.toStdString();
    }
}

TEST(ApacheModules, LoadsAPHPModule)
{
    for (const auto& [text, loads] : {
             std::pair{"LoadModule rewrite_module x.so\n\tloadmodule  php_module /opt/php/libphp.so\n", true},
             std::pair{"LoadModule php7_module libphp7.so\r\n", true},
             std::pair{"#LoadModule php_module libphp.so\n", false},
             std::pair{"LoadModule php_module\n", false},
             std::pair{"LoadModule mod_php libphp.so\n", false},
         }) {
        EXPECT_EQ(loadsPHPModule(text), loads) << text;
    }
}

TEST(ApacheModules, QueriesTheModulesOfTheProgramsConfiguration)
{
    TemporaryFolder folder;
    folder.write("etc/httpd/httpd.conf", "Listen 80\n");
    FakeRunner runner;
    runner.on(" -M", loaded);
    const ModuleQuery query = queryModules(folder.file("bin/httpd"), runner);
    ASSERT_TRUE(query.loaded);
    EXPECT_THAT(*query.loaded, UnorderedElementsAre("core_module", "proxy_module", "proxy_fcgi_module"));
    EXPECT_THAT(runner.commands(), ElementsAre("'" + folder.file("bin/httpd") + "' -M 2>&1"));

    FakeRunner failing;
    failing.failOn(" -M", "no httpd");
    EXPECT_EQ(loadedModules(folder.file("bin/httpd"), failing), std::nullopt);
    EXPECT_THAT(queryModules(folder.file("bin/httpd"), failing).failure, ContainsText("no httpd"));
}

TEST(ApacheModules, EnsuringTheModules)
{
    TemporaryFolder folder;
    const QString conf = folder.file("etc/httpd/httpd.conf");
    const QString off = "Listen 80\n" + proxyOff + fcgiOff;

    {
        SCOPED_TRACE("httpd -M cannot run, and the file loads them itself");
        const QString on = "LoadModule proxy_module x.so\nLoadModule proxy_fcgi_module y.so\n";
        folder.write("etc/httpd/httpd.conf", on.toUtf8());
        FakeRunner runner;
        runner.failOn(" -M", "broken");
        ensureFCGI(folder.path(), runner, requiredModules);
        EXPECT_EQ(folder.read("etc/httpd/httpd.conf"), on.toUtf8());
        EXPECT_THAT(runner.commandsWith(" -t "), IsEmpty());
    }
    {
        SCOPED_TRACE("enabled, tested and loaded");
        folder.write("etc/httpd/httpd.conf", off.toUtf8());
        FakeRunner runner;
        runner.on(" -M", queries({"Loaded Modules:\n core_module (static)\n", loaded}));
        ensureFCGI(folder.path(), runner, requiredModules);
        EXPECT_EQ(folder.read("etc/httpd/httpd.conf"), addingLoadModules(off, {}, requiredModules).toUtf8());
        EXPECT_THAT(runner.commandsWith(" -t -f "),
                    ElementsAre("'" + folder.file("bin/httpd") + "' -t -f '" + conf + "' 2>&1"));
        EXPECT_EQ(ApacheConfBackup::backups(conf).size(), 1);
    }
    {
        SCOPED_TRACE("the test fails: the old text is back");
        folder.write("etc/httpd/httpd.conf", off.toUtf8());
        FakeRunner runner;
        runner.on(" -M", "Loaded Modules:\n").failOn(" -t ", "AH00526: Syntax error on line 2");
        QString message;
        EXPECT_EQ(failureOf([&] { ensureFCGI(folder.path(), runner, requiredModules); }, &message),
                  ModuleError::Kind::configTestFailed);
        EXPECT_THAT(message, ContainsText("(the previous httpd.conf was restored): Command failed: AH00526"));
        EXPECT_EQ(folder.read("etc/httpd/httpd.conf"), off.toUtf8());
    }
    {
        SCOPED_TRACE("the second query fails: the edit is undone");
        folder.write("etc/httpd/httpd.conf", off.toUtf8());
        FakeRunner runner;
        runner.on(" -M", queries({"", ""}));
        QString message;
        EXPECT_EQ(failureOf([&] { ensureFCGI(folder.path(), runner, requiredModules); }, &message),
                  ModuleError::Kind::moduleQueryFailed);
        EXPECT_THAT(message, ContainsText("(httpd -M failed, the previous httpd.conf was restored): "));
        EXPECT_EQ(folder.read("etc/httpd/httpd.conf"), off.toUtf8());
    }
    {
        SCOPED_TRACE("the file has the lines but Apache does not load them: nothing to undo");
        const QString on = "LoadModule proxy_module x.so\nLoadModule proxy_fcgi_module y.so\n";
        folder.write("etc/httpd/httpd.conf", on.toUtf8());
        FakeRunner runner;
        runner.on(" -M", queries({"Loaded Modules:\n", ""}));
        QString message;
        EXPECT_EQ(failureOf([&] { ensureFCGI(folder.path(), runner, requiredModules); }, &message),
                  ModuleError::Kind::moduleQueryFailed);
        EXPECT_THAT(message, ContainsText("(httpd -M failed): Command failed"));
        FakeRunner partly;
        partly.on(" -M", "Loaded Modules:\n proxy_module (shared)\n");
        EXPECT_EQ(failureOf([&] { ensureFCGI(folder.path(), partly, requiredModules); }, &message),
                  ModuleError::Kind::modulesNotLoaded);
        EXPECT_EQ(message, "Apache still does not load proxy_fcgi_module, which PHP-FPM sites need.");
        EXPECT_EQ(folder.read("etc/httpd/httpd.conf"), on.toUtf8());
    }
    {
        SCOPED_TRACE("no file, or not UTF-8");
        FakeRunner runner;
        EXPECT_EQ(failureOf([&] { ensureFCGI(folder.file("nowhere"), runner, requiredModules); }),
                  ModuleError::Kind::configMissing);
        folder.write("etc/httpd/httpd.conf", "# caf\xE9\n");
        EXPECT_EQ(failureOf([&] { ensureFCGI(folder.path(), runner, requiredModules); }),
                  ModuleError::Kind::configUnreadable);
        EXPECT_THAT(runner.commands(), IsEmpty());
    }
}
