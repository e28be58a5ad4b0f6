#include "VintoraCore/Apache/HostsFile.h"

#include "VintoraCore/Apache/ManagedBlock.h"

namespace HostsFile {

QString hostsBlock(const QList<Domain>& domains)
{
    QString block = ManagedBlock::startMarker + u'\n';
    for (const Domain& site : domains) {
        for (const QString& name : site.hostNames())
            block += QStringLiteral("127.0.0.1 %1\n::1 %1\n").arg(name);
    }
    return block + ManagedBlock::endMarker + u'\n';
}

QString generateHostsContent(const QString& currentContent, const QList<Domain>& domains)
{
    return withBlockAtEnd(currentContent, hostsBlock(domains));
}

QString generateNewsyslogConfig()
{
    // Signal 30 is SIGUSR1 on the Mac: Apache's graceful restart, which reopens the logs.
    return QStringLiteral(
        R"(# Managed by Vintora — do not edit by hand.
# Rotates per-domain Apache/PHP logs monthly, keeps 5 archives, gzip-compressed,
# then asks Apache to reopen its logs (SIGUSR1, graceful).
# logfilename                                  mode count size when   flags pid_file                             sig
/opt/homebrew/var/log/httpd/domains/*/*.log    644  5     *    $M1D0  GZB   /opt/homebrew/var/run/httpd/httpd.pid 30
/usr/local/var/log/httpd/domains/*/*.log       644  5     *    $M1D0  GZB   /usr/local/var/run/httpd/httpd.pid    30)");
}

} // namespace HostsFile
