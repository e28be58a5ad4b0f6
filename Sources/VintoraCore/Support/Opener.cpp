#include "VintoraCore/Support/Opener.h"

#include "VintoraCore/Support/Error.h"
#include "VintoraCore/Support/Quoting.h"

namespace {

const QString open = QStringLiteral("/usr/bin/open ");

// `open` reads an argument that starts with "-" as an option, whatever the quoting.
const QString& checkedPath(const QString& path)
{
    if (!path.startsWith(u'/'))
        throw Error(QStringLiteral("Only an absolute path can be opened: %1").arg(path), Error::Written::nothing);
    return path;
}

} // namespace

Opener::Opener(CommandRunning& runner)
    : m_runner(runner)
{
}

Opener& Opener::shared()
{
    static Opener opener(ShellRunner::shared());
    return opener;
}

void Opener::openURL(const QUrl& url) const
{
    // Without a scheme, `open` would take the text for a file name, or an option.
    if (!url.isValid() || url.scheme().isEmpty())
        throw Error(QStringLiteral("Not a link that can be opened: %1").arg(url.toString()), Error::Written::nothing);
    m_runner.run(open + shellQuoted(url.toString(QUrl::FullyEncoded)));
}

void Opener::openFolder(const QString& folder) const
{
    m_runner.run(open + shellQuoted(checkedPath(folder)));
}

void Opener::reveal(const QString& path) const
{
    m_runner.run(open + QStringLiteral("-R ") + shellQuoted(checkedPath(path)));
}

void Opener::openWith(const QString& bundleIdentifier, const QString& path) const
{
    m_runner.run(open + QStringLiteral("-b ") + shellQuoted(bundleIdentifier) + u' ' + shellQuoted(checkedPath(path)));
}
