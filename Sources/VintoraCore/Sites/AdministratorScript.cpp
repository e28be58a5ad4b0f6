#include "VintoraCore/Sites/AdministratorScript.h"

#include "VintoraCore/Support/Backups.h"
#include "VintoraCore/Support/Quoting.h"

QString AdministratorScript::backupCommand(const QString& path, const QDateTime& moment)
{
    const QString copies = path + QStringLiteral("-bak-");
    return QStringLiteral("cp %1 %2; ls -1dt %3* 2>/dev/null | tail -n +6 | "
                          "while IFS= read -r old; do rm -f -- \"$old\"; done")
        .arg(shellQuoted(path), shellQuoted(copies + backupStamp(moment)), shellQuoted(copies));
}

QString AdministratorScript::installFileCommand(const QByteArray& content, const QString& path, const QString& owner)
{
    return QStringLiteral("{ new=$(/usr/bin/mktemp %1) && printf %s '%2' | /usr/bin/base64 -D > \"$new\" "
                          "&& /usr/sbin/chown %3 \"$new\" && /bin/chmod 644 \"$new\" "
                          "&& /bin/mv -fh \"$new\" %4; } || exit 1")
        .arg(shellQuoted(path + QStringLiteral(".vnta.XXXXXX")), QString::fromLatin1(content.toBase64()), owner,
             shellQuoted(path));
}

QString AdministratorScript::installFileCommand(const QString& text, const QString& path, const QString& owner,
                                                ConfigText::Encoding encoding)
{
    QByteArray content;
    try {
        content = ConfigText{{}, encoding}.data(text);
    } catch (const ConfigText::NotEncodable&) {
        // The file is ours and read back as UTF-8 when it is not Latin-1, so nothing is lost by writing it so.
        content = text.toUtf8();
    }
    return installFileCommand(content, path, owner);
}

QString AdministratorScript::wrappedRestart(const QString& command)
{
    // The output is printed as one quoted word: unquoted, the shell would expand wildcards in Apache's messages and
    // run their lines together.
    return QStringLiteral("_vnta_out=$( { %1 ; } 2>&1 ) || printf '%s\\n' \"%2$_vnta_out\"")
        .arg(command, QLatin1String(restartFailureMarker));
}

std::optional<QString> AdministratorScript::restartFailure(const QString& scriptOutput)
{
    const qsizetype marker = scriptOutput.indexOf(QLatin1String(restartFailureMarker));
    if (marker < 0)
        return std::nullopt;
    const QString output = scriptOutput.mid(marker + qsizetype(qstrlen(restartFailureMarker))).trimmed();
    return output.isEmpty() ? QStringLiteral("no output") : output;
}
