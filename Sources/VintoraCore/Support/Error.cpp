#include "VintoraCore/Support/Error.h"

#include <cstdio>

Error::Error(QString message, Written written)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
    , m_written(written)
{
}

QString messageOf(const std::exception& failure)
{
    if (const auto* error = dynamic_cast<const Error*>(&failure))
        return error->message();
    return QString::fromUtf8(failure.what());
}

void printWarning(const QString& text)
{
    std::printf("Warning: %s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

void ignoringFailure(std::string_view why, const std::function<void()>& work)
{
    try {
        work();
    } catch (const Error& failure) {
        printWarning(QString::fromUtf8(why.data(), qsizetype(why.size())) + QStringLiteral(": ") + failure.message());
    }
}
