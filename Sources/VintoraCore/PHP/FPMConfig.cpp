#include "VintoraCore/PHP/FPMConfig.h"

#include "VintoraCore/Records/PoolName.h"
#include "VintoraCore/Support/LaunchAgents.h"
#include "VintoraCore/Support/Quoting.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool isLineBreak(QChar character)
{
    switch (character.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

QString safeComment(QString text)
{
    for (QChar& character : text) {
        if (isLineBreak(character))
            character = u' ';
    }
    return text;
}

bool isSafeKey(const QString& key)
{
    static const QRegularExpression plain(QStringLiteral(R"(\A[A-Za-z0-9._]+\z)"));
    return plain.match(key).hasMatch();
}

bool isSafeValue(const QString& value)
{
    return std::none_of(value.begin(), value.end(),
                        [](QChar character) { return isLineBreak(character) || character == u'\0'; });
}

// The value as it may stand between double quotes, without quotes of its own; nothing when it may not. PHP expands
// "${…}" inside double quotes, and an inner quote would end the value early.
std::optional<QString> unquotedValue(const QString& value)
{
    if (!isSafeValue(value) || value.contains(QStringLiteral("${")))
        return std::nullopt;
    QString bare = value;
    if (bare.size() > 1 && bare.startsWith(u'"') && bare.endsWith(u'"'))
        bare = bare.mid(1, bare.size() - 2);
    if (bare.contains(u'"'))
        return std::nullopt;
    return bare;
}

std::optional<QString> quotedValue(const QString& value)
{
    const auto bare = unquotedValue(value);
    return bare ? std::optional(u'"' + *bare + u'"') : std::nullopt;
}

// PHP evaluates constants only outside quotes, so a quoted "E_ALL" would be level 0 and silence every error. A level
// made only of E_ names, numbers and the bit operators is the one value written bare.
bool isErrorLevelExpression(const QString& key, const QString& value)
{
    static const QRegularExpression expression(
        QStringLiteral(R"(\A(?=.*[A-Z0-9])(?:E_[A-Z_]+(?![A-Z_0-9])|[0-9]|[ \t&|~^()])+\z)"));
    return key == u"error_reporting" && expression.match(value).hasMatch();
}

QStringList overrideLines(const FPMConfig::Pool& pool)
{
    QMap<QString, QString> overrides = pool.iniOverrides;
    if (pool.mysqlSocket) {
        overrides.insert(QStringLiteral("mysqli.default_socket"), *pool.mysqlSocket);
        overrides.insert(QStringLiteral("pdo_mysql.default_socket"), *pool.mysqlSocket);
    }
    QStringList lines;
    // QMap walks its keys in ascending order.
    for (auto entry = overrides.begin(); entry != overrides.end(); ++entry) {
        const auto bare = unquotedValue(entry.value());
        if (!isSafeKey(entry.key()) || !bare)
            continue;
        const QString value = isErrorLevelExpression(entry.key(), *bare) ? *bare : u'"' + *bare + u'"';
        lines.append(QStringLiteral("php_admin_value[%1] = %2").arg(entry.key(), value));
    }
    return lines;
}

} // namespace

QString FPMConfig::socketPath(const QString& site, const QString& runDir)
{
    return runDir + QStringLiteral("/fpm-") + poolName(site) + QStringLiteral(".sock");
}

QString FPMConfig::launchAgentLabel(const QString& version)
{
    return QStringLiteral("org.vintora.fpm.") + version;
}

QString FPMConfig::poolConfig(const Pool& pool)
{
    QString text = QStringLiteral(R"([%1]
; %2
listen = %3
listen.mode = 0666
pm = ondemand
pm.max_children = 8
pm.process_idle_timeout = 60s
catch_workers_output = yes
php_admin_value[error_log] = %4
php_admin_flag[log_errors] = on
)")
                       .arg(poolName(pool.site), safeComment(pool.site), pool.socket, pool.errorLog);
    for (const QString& line : overrideLines(pool))
        text += line + u'\n';
    if (const auto sendmail = pool.sendmailPath ? quotedValue(*pool.sendmailPath) : std::nullopt)
        text += QStringLiteral("php_admin_value[sendmail_path] = ") + *sendmail + u'\n';
    return text;
}

QString FPMConfig::masterConfig(const Master& master)
{
    return QStringLiteral(R"(; Vintora: PHP %1 master
[global]
pid = %2
error_log = %3
daemonize = no
include=%4/*.conf
)")
        .arg(safeComment(master.version), master.pidFile, master.errorLog, master.poolsDir);
}

QString FPMConfig::defaultPHPIni()
{
    return QStringLiteral(R"(memory_limit=256M
upload_max_filesize=64M
post_max_size=64M
max_execution_time=60
display_errors=On
error_reporting=E_ALL
date.timezone=UTC
)");
}

QString FPMConfig::launchAgentPlist(const Agent& agent)
{
    return agentPropertyList(
        {.label = launchAgentLabel(agent.version),
         .programArguments = {agent.fpmBinary, QStringLiteral("--nodaemonize"), QStringLiteral("--fpm-config"),
                              agent.masterConf, QStringLiteral("-c"), agent.phpIniDir},
         .logPath = agent.logPath});
}
