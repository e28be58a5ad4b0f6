#include "VintoraCore/Apache/ApacheTestConfig.h"

#include "VintoraCore/Apache/ApacheConfigReading.h"
#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/CommandFailed.h"
#include "VintoraCore/Support/ConfigText.h"

#include <QDir>
#include <QFile>
#include <QUuid>

ApacheTestConfig::ApacheTestConfig(const QString& confPath)
    : m_conf(confPath)
    , m_path(confPath)
{
    try {
        // Read as the user's file may be written: a stray Latin-1 byte in a comment must not hide the conversion.
        const ConfigText conf = ConfigText::read(confPath);
        if (!conf.text.contains(ApacheBaseConfig::accountsBegin))
            return;
        const QString copy = QDir::tempPath() + QStringLiteral("/vintora-httpd-")
                             + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".conf");
        writeAtomically(copy, conf.data(ApacheBaseConfig::withoutLiveVhosts(conf.text)));
        m_path = copy;
        m_temporary = true;
    } catch (const Error&) {
        // Testing the file itself is the fallback: at worst root's live sites make the test fail, which is reported.
        m_path = confPath;
    }
}

QString ApacheTestConfig::inOwnTerms(const QString& output) const
{
    return m_temporary ? QString(output).replace(m_path, m_conf) : output;
}

QString ApacheTestConfig::run(CommandRunning& runner, const QString& command) const
{
    try {
        return runner.run(command);
    } catch (const CommandFailed& failure) {
        if (!m_temporary)
            throw;
        throw CommandFailed(inOwnTerms(failure.detail()));
    }
}

QString ApacheTestConfig::release()
{
    m_temporary = false;
    return m_path;
}

ApacheTestConfig::~ApacheTestConfig()
{
    // A copy left behind in the temporary folder harms nothing; the system clears it.
    if (m_temporary)
        QFile::remove(m_path);
}

ApacheTestConfig::ApacheTestConfig(ApacheTestConfig&& other) noexcept
    : m_conf(std::move(other.m_conf))
    , m_path(std::move(other.m_path))
    , m_temporary(std::exchange(other.m_temporary, false))
{
}

std::optional<QString> ApacheTestConfig::homebrewConf(const QString& program)
{
    for (const char* root : {"/opt/homebrew", "/usr/local"}) {
        const QString prefix = QLatin1String(root);
        if (program.startsWith(prefix + QStringLiteral("/bin/"))
            || program.startsWith(prefix + QStringLiteral("/opt/httpd/bin/")))
            return prefix + QStringLiteral("/etc/httpd/httpd.conf");
    }
    return std::nullopt;
}
