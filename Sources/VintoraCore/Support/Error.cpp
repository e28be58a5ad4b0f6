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

void ignoringFailure(std::string_view why, const std::function<void()>& work)
{
    try {
        work();
    } catch (const Error& failure) {
        std::printf("Warning: %.*s: %s\n", int(why.size()), why.data(), failure.what());
        std::fflush(stdout);
    }
}
