#include "VintoraCore/PHP/SpacedPath.h"

#include "VintoraCore/Records/Domain.h"

namespace {

// The components as the path names them, the leading "/" one of its own.
QStringList componentsOf(const QString& path)
{
    QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    if (path.startsWith(u'/'))
        components.prepend(QStringLiteral("/"));
    return components;
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

bool isForbiddenInName(char32_t scalar)
{
    switch (scalar) {
    case U' ':
    case U'/':
    case U'"':
    case U'\'':
    case U'\\':
        return true;
    default:
        return QChar::isSpace(scalar) || QChar::category(scalar) == QChar::Other_Control;
    }
}

} // namespace

std::optional<SpacedPathNudge> SpacedPath::nudge(const QString& path, const QStringList& offloadPaths)
{
    const QString normalized = Domain::normalizedPath(path);
    if (!normalized.contains(u' '))
        return std::nullopt;

    const QStringList components = componentsOf(normalized);
    const bool volumeRoot = components.size() == 3 && components[1] == u"Volumes";
    const bool holdsOffloadFolder = std::any_of(offloadPaths.begin(), offloadPaths.end(), [&](const QString& offload) {
        return parentOf(Domain::normalizedPath(offload)) == normalized;
    });
    const bool renamable =
        !volumeRoot && !components.isEmpty() && components.last().contains(u' ') && holdsOffloadFolder;

    QString suggestion = normalized;
    suggestion.replace(u' ', u'-');
    return SpacedPathNudge{normalized, suggestion, renamable};
}

std::optional<QString> SpacedPath::newNameProblem(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return QStringLiteral("Enter a folder name.");
    const auto scalars = name.toUcs4();
    if (std::any_of(scalars.begin(), scalars.end(), isForbiddenInName))
        return QStringLiteral("The name cannot contain spaces, slashes, quotes, backslashes or control characters.");
    return std::nullopt;
}

std::optional<QString> SpacedPath::rebase(const QString& stored, const QString& from, const QString& to)
{
    const QString old = Domain::normalizedPath(from);
    if (stored != old && !stored.startsWith(old + u'/'))
        return std::nullopt;
    return Domain::normalizedPath(to) + stored.mid(old.size());
}
