#include "VintoraCore/Setup/ShellProfile.h"

#include "VintoraCore/Support/AtomicFile.h"
#include "VintoraCore/Support/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// The profile's text; empty when there is none. Throws `Error` when it cannot be read or is not UTF-8.
QString profileText(const QString& file)
{
    if (!QFileInfo::exists(file))
        return {};
    QFile profile(file);
    if (!profile.open(QIODevice::ReadOnly))
        throw Error("Could not read " + file + ": " + profile.errorString(), Error::Written::nothing);
    const QByteArray bytes = profile.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw Error(file + " is not UTF-8 text, so Vintora leaves it as it is. Add Homebrew to it yourself.",
                    Error::Written::nothing);
    return text;
}

// A profile that is a link stays one, however many links lead to the file: that file is the one rewritten, and it
// keeps its mode. A dangling link is followed one step, so the file it names is made.
QString fileBehind(const QString& profile)
{
    const QFileInfo link(profile);
    if (!link.isSymLink())
        return profile;
    const QString resolved = link.canonicalFilePath();
    return resolved.isEmpty() ? link.symLinkTarget() : resolved;
}

} // namespace

namespace ShellProfile {

QString path(const QString& home)
{
    return home + QStringLiteral("/.zprofile");
}

bool hasBrewShellenv(const QString& home)
{
    try {
        return profileText(path(home)).contains(QStringLiteral("brew shellenv"));
    } catch (const Error&) {
        return false;
    }
}

void ensureBrewShellenv(const QString& prefix, const QString& home)
{
    QString text = profileText(path(home));
    if (text.contains(QStringLiteral("brew shellenv")))
        return;
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += u'\n';
    text += "\n# Homebrew (added by Vintora)\neval \"$(" + prefix + "/bin/brew shellenv)\"\n";

    writeAtomically(fileBehind(path(home)), text.toUtf8());
}

} // namespace ShellProfile
