// The site list read back from a vhosts file. Whatever the file holds, the sites that could be saved again come back
// from their own rendering as they went in, unless a second block of the file is read in place of theirs.
#include "FuzzInput.h"
#include "OutsideBlock.h"
#include "VintoraCore/Apache/SiteList.h"
#include "VintoraCore/Apache/VhostRenderer.h"

#include <algorithm>

namespace {

QList<Domain> writable(const QList<Domain>& sites)
{
    QList<Domain> kept;
    std::copy_if(sites.begin(), sites.end(), std::back_inserter(kept),
                 [](const Domain& site) { return Domain::isSafeName(site.name) && Domain::isSafePath(site.path); });
    return kept;
}

// What the vhosts file records of a site: not its id, and only the aliases that reach the file.
bool sameSites(const QList<Domain>& left, const QList<Domain>& right)
{
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](const Domain& a, const Domain& b) {
        return a.name == b.name && a.path == b.path && a.sslEnabled == b.sslEnabled
               && a.validAliases() == b.validAliases();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = FuzzInput::text(data, size);
    const QList<Domain> sites = writable(SiteList::parseDomains(text));

    const VhostRenderer renderer(VhostSettings{.sslCertPath = QStringLiteral("/etc/ssl/site.pem"),
                                               .sslKeyPath = QStringLiteral("/etc/ssl/site-key.pem"),
                                               .logRoot = QStringLiteral("/opt/homebrew/var/log/httpd"),
                                               .offlineFolder = QStringLiteral("/Users/a/.config/vintora/offline")});
    const QString rewritten = renderer.generateVhostsContent(text, sites);
    if (!keepsAnotherBlock(text))
        FuzzInput::require(sameSites(SiteList::parseDomains(rewritten), sites), "saved sites read back as saved");
    return 0;
}
