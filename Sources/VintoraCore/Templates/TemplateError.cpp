#include "VintoraCore/Templates/TemplateError.h"

TemplateError::TemplateError(Kind kind, const QString& message, QString subject, QString detail, QStringList problems,
                             TemplateReport report)
    : Error(message, kind == Kind::applyFailed ? Written::unknown : Written::nothing)
    , m_kind(kind)
    , m_subject(std::move(subject))
    , m_detail(std::move(detail))
    , m_problems(std::move(problems))
    , m_report(std::move(report))
{
}

bool TemplateError::operator==(const TemplateError& other) const
{
    return m_kind == other.m_kind && m_subject == other.m_subject && m_detail == other.m_detail
           && m_problems == other.m_problems && m_report == other.m_report;
}

TemplateError TemplateError::domainUnsafe(const QString& name)
{
    return {Kind::domainUnsafe,
            "The domain '" + name
                + "' contains characters that are not allowed. Use letters, digits, dots and hyphens.",
            name};
}

TemplateError TemplateError::pathUnsafe(const QString& path)
{
    return {Kind::pathUnsafe, "The site folder '" + path + "' is not an absolute path without control characters.",
            path};
}

TemplateError TemplateError::pathNotReal(const QString& path, const QString& resolved)
{
    return {Kind::pathNotReal,
            "The site folder '" + path + "' is or is inside a symlink and resolves to '" + resolved
                + "'. Use the real folder instead.",
            path, resolved};
}

TemplateError TemplateError::databaseHasTables(const QString& name)
{
    return {Kind::databaseHasTables,
            "The database '" + name
                + "' already exists. Choose a different database name so existing data is not touched.",
            name};
}

TemplateError TemplateError::phpVersionUnavailable(const QString& version)
{
    return {Kind::phpVersionUnavailable, "PHP " + version + " is not available. Pick a version from the PHP catalog.",
            version};
}

TemplateError TemplateError::nginxNotReady(const QStringList& problems)
{
    return {Kind::nginxNotReady,
            "Set up nginx first (Settings, Servers, or `vnta nginx install`): " + problems.join(u' '),
            {},
            {},
            problems};
}

TemplateError TemplateError::databaseNameInvalid(const QString& name)
{
    return {Kind::databaseNameInvalid,
            "'" + name + "' is not a valid database name. Use up to 64 letters, digits, underscores or dollar signs.",
            name};
}

TemplateError TemplateError::databaseNameNeedsPrefix(const QString& name, const QString& prefix)
{
    return {Kind::databaseNameNeedsPrefix,
            "This account can only use databases whose name starts with " + prefix + ". Rename '" + name
                + "', for example to " + prefix + name + ".",
            name, prefix};
}

TemplateError TemplateError::iniOverrideInvalid(const QString& key)
{
    return {Kind::iniOverrideInvalid, "The PHP setting '" + key + "' is not valid.", key};
}

TemplateError TemplateError::templateInvalid(const QStringList& problems)
{
    return {Kind::templateInvalid,
            "This template cannot be used: " + problems.join(QStringLiteral("; ")) + ".",
            {},
            {},
            problems};
}

TemplateError TemplateError::applyFailed(const QString& message, const TemplateReport& report)
{
    return {Kind::applyFailed, message, message, {}, {}, report};
}

TemplateError TemplateError::folderNotEmptyForScaffold()
{
    return {Kind::folderNotEmptyForScaffold,
            QStringLiteral("This template installs a fresh project, so the site folder must be empty. Pick an empty "
                           "folder or a template without a project installer."),
            {}};
}

TemplateError TemplateError::offloadedSite()
{
    return {Kind::offloadedSite,
            QStringLiteral("This site is offloaded to an external drive. Restore it before applying a template."),
            {}};
}

TemplateError TemplateError::nginxNeedsPHP()
{
    return {
        Kind::nginxNeedsPHP, QStringLiteral("nginx sites need PHP-FPM. Static sites without PHP stay on Apache."), {}};
}
