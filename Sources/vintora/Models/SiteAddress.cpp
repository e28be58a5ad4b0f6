#include "vintora/Models/SiteAddress.h"

#include "VintoraCore/Records/RecentLinks.h"
#include "VintoraCore/Support/Background.h"
#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/Opener.h"

std::optional<QUrl> siteAddress(const Domain& site)
{
    const QUrl url((site.sslEnabled ? QStringLiteral("https://") : QStringLiteral("http://")) + site.name,
                   QUrl::StrictMode);
    return url.isValid() && !site.name.isEmpty() ? std::optional(url) : std::nullopt;
}

void openSiteAddress(const Domain& site)
{
    const auto url = siteAddress(site);
    if (!url)
        return;
    background([url = *url] {
        RecentLinks::record(url);
        ignoringFailure("a browser that cannot start is not reported", [&] { Opener::shared().openURL(url); });
    });
}
