#include "vintora/Models/SiteEditCheck.h"

#include "Kit/Sites.h"

#include <gmock/gmock.h>

namespace {

ExistingSite unmanagedHost(const QString& name)
{
    return {.name = name, .locations = {{.file = "/opt/homebrew/etc/httpd/extra/httpd-vhosts.conf", .line = 12}}};
}

// The edit of `shop.test` (aliases www.shop.test) among a blog that has an alias of its own.
SiteEditCheck shopEdit()
{
    const Domain shop = site("shop.test", {.aliases = "www.shop.test"});
    return {.original = shop,
            .existing = {site("blog.test", {.aliases = "news.test"}), shop},
            .unmanaged = {unmanagedHost("legacy.test"), unmanagedHost("www.shop.test")}};
}

} // namespace

TEST(SiteEditCheck, RefusesWhatWouldLoseOrHideASite)
{
    struct Case {
        const char* name;
        QString typedName;
        QString aliases;
        std::optional<QString> problem;
    };
    const QString clash = "legacy.test is already served by a site Vintora does not manage "
                          "(/opt/homebrew/etc/httpd/extra/httpd-vhosts.conf, line 12). Pick another name, or remove "
                          "that site from the file first.";
    for (const auto& [name, typedName, aliases, problem] : {
             Case{"unchanged", "shop.test", "www.shop.test", std::nullopt},
             Case{"another site's name", " Blog.Test", "", "A site named blog.test already exists."},
             Case{"an invalid name", "shop..test", "",
                  "'shop..test' is not a valid domain. Use letters, digits, dots and hyphens, for example "
                  "mysite.local."},
             Case{"another site's alias as name", "news.test", "", "'news.test' is already used by blog.test."},
             Case{"another site's alias", "shop.test", "news.test", "Alias 'news.test' is already used by blog.test."},
             Case{"an invalid alias", "shop.test", "bad_alias",
                  "Alias 'bad_alias' is not a valid domain. Use "
                  "letters, digits, dots and hyphens, separated by "
                  "spaces."},
             Case{"a new name an unmanaged host serves", "legacy.test", "", clash},
             Case{"a clash the site already had", "shop.test", "www.shop.test", std::nullopt},
             Case{"renamed, keeping its own aliases", "store.test", "www.shop.test", std::nullopt},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(shopEdit().problem(typedName, aliases), problem);
    }
}

TEST(SiteEditCheck, LeavesOutTheSiteByTheNameItHadNotItsId)
{
    SiteEditCheck check = shopEdit();
    // The list was read again while the sheet was open: every id is new.
    check.existing = {site("blog.test", {.aliases = "news.test"}), site("shop.test", {.aliases = "www.shop.test"})};
    EXPECT_EQ(check.problem("store.test", "www.shop.test"), std::nullopt);
}

TEST(SiteEditCheck, AnOffloadedSiteKeepsItsName)
{
    SiteEditCheck check = shopEdit();
    check.offloaded = true;
    EXPECT_EQ(check.problem("store.test", ""), "Restore this site from the external drive before renaming it.");
    EXPECT_EQ(check.problem("shop.test", "api.shop.test"), std::nullopt);
}

TEST(SiteEditCheck, HandsOverACleanSiteWithItsIdAndPin)
{
    SiteEditCheck check = shopEdit();
    check.original.pinned = true;
    const Domain renamed =
        check.edited(" Store.Test ", "Shop.Store.test, shop.store.test  store.test,,", "/x/site/", false);
    EXPECT_EQ(renamed, (Domain{.id = check.original.id,
                               .name = "store.test",
                               .path = "/x/site",
                               .sslEnabled = false,
                               .aliases = "shop.store.test",
                               .pinned = true}));
    EXPECT_EQ(check.edited("shop.test", " , ", "/x", true).aliases, "");
}
