#include "VintoraCore/Support/ConfigText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <climits>
#include <cstdlib>

namespace {

std::optional<QString> decodedUtf8(const QByteArray& bytes)
{
    // A byte-order mark stays in the text, so that writing the text back writes it again.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

ConfigText::NotEncodable::NotEncodable(Encoding encoding)
    : Error(QStringLiteral("The new content cannot be saved in this file's encoding (%1).").arg(displayName(encoding)),
            Written::nothing)
    , m_encoding(encoding)
{
}

ConfigText ConfigText::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.error() == QFileDevice::OpenError && !QFileInfo::exists(path))
            return {};
        throw Error(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    }
    // QFile opens a folder without complaint; reading it is what fails.
    if (QFileInfo(path).isDir())
        throw Error(QStringLiteral("Could not read %1: it is a folder").arg(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    return decode(bytes);
}

ConfigText ConfigText::decode(const QByteArray& bytes)
{
    if (auto text = decodedUtf8(bytes))
        return {std::move(*text), Encoding::utf8};
    return {QString::fromLatin1(bytes), Encoding::latin1};
}

QByteArray ConfigText::data(const QString& newText) const
{
    if (encoding == Encoding::utf8)
        return newText.toUtf8();
    for (const QChar character : newText) {
        if (character.unicode() > 0xFF)
            throw NotEncodable(encoding);
    }
    return newText.toLatin1();
}

QString displayName(ConfigText::Encoding encoding)
{
    switch (encoding) {
    case ConfigText::Encoding::utf8:
        return QStringLiteral("UTF-8");
    case ConfigText::Encoding::latin1:
        return QStringLiteral("Western (ISO Latin 1)");
    }
    return {};
}

std::optional<QString> readUtf8File(const QString& path)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> realPath(const QString& path)
{
    char* real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real)
        return std::nullopt;
    const QString result = QFile::decodeName(real);
    std::free(real);
    return result;
}
